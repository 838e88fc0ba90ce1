// A copy of the demo installation for tests of the shell core in the test
// process: the configuration directory set to it, the network off, run-time
// errors thrown, and every state reset before and after.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/msgfile.h"
#include "runtime/files/paths.h"
#include "shell/core/chooser.h"
#include "shell/core/hooks.h"
#include "shell/core/jobs.h"
#include "shell/core/menu.h"
#include "shell/core/modules.h"
#include "shell/core/neighbours.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "tests/support/error_of.h"
#include "tests/support/reset_all.h"
#include "tests/support/temp_dir.h"

namespace zq {

class ShellInstall : public ::testing::Test, protected test::ErrorNumbers {
 protected:
  void SetUp() override {
    dir.copy_demo();
    test::reset_all_state();
    rt_config().config_dir = dir.path();
    rt_config().network = false;
    errors_state().throw_for_tests = true;
    startup_state().menu_dir = startup_state().station_dir = dir.path();
  }
  void TearDown() override { test::reset_all_state(); }
  // The four layers loaded as at start-up (station 0, user TESTER), the
  // settings applied and the job names derived.
  void load_install() {
    settings_load_layer("DEFAULT", kLayerInstall);
    settings_load_layer("ZQ0", kLayerStation);
    settings_apply(0);
    job_names_derive();
    settings_load_layer("TESTER", kLayerUser);
    settings_load_layer(job_state().job_name, kLayerJob);
    settings_apply(3);
  }
  // Runs a module's entry with an argument string, as the dispatcher would
  // (no rights, no journal); the entry's result.
  static int run_module(int m, const std::string& argument) {
    chooser_state().argument = vec_copy(argument);
    dispatcher_state().result = 1;
    dispatcher_state().current_module = m;
    ModuleCall call = module_call(m);
    return module_entry(m)->run(call);
  }

  test::TempDir dir;
};

// One record of a settings file.
struct SettingRec {
  int number;
  int type;            // 1 flag, 2 number, 3 text
  int32_t value;
  std::string text;
  SettingRec(int n, int t, int32_t v = 0, std::string s = {}) : number(n), type(t), value(v), text(std::move(s)) {}
};

// A settings file made by hand: the header (numbering version as given) and
// a record for every setting from 1 to 320, those listed filled in.
inline std::string settings_file(std::initializer_list<SettingRec> recs, int version = 1) {
  std::string f(128 * 321, '\0');
  std::memcpy(f.data(), "\xFFZQC", 4);
  f[9] = 4;
  f[11] = static_cast<char>(version);
  for (const SettingRec& r : recs) {
    char* p = f.data() + 128 * r.number;
    p[0] = static_cast<char>(r.type);
    if (r.type == 3) {
      std::memcpy(p + 2, r.text.data(), std::min<size_t>(r.text.size(), 126));
    } else {
      for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<char>(static_cast<uint32_t>(r.value) >> (8 * i));
    }
  }
  return f;
}

}  // namespace zq
