// The benchmarks that run on the demo's job start from a copy of the demo
// installation in a new temporary directory, made this process's
// installation with its settings applied and its job names derived.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/core/rtconfig.h"
#include "shell/core/jobs.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"

namespace zq::bench {

// The copy's directory, ending in '/', under `where` when it is given,
// else under TMPDIR (else /tmp), so that a large run can put its files in
// memory (/dev/shm); the process ends with status 1 when no temporary
// directory can be made.
inline std::string demo_installation(const std::string& name, const std::string& where = {}) {
  const char* base = std::getenv("TMPDIR");
  std::string under = !where.empty() ? where : base && *base ? base : "/tmp";
  std::string tmpl = under + "/zq-bench-" + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::exit(1);
  std::string dir = tmpl + "/";
  std::filesystem::copy(std::string(ZQ_DEMO_DIR), dir, std::filesystem::copy_options::recursive);
  rt_config().config_dir = dir;
  rt_config().network = false;
  settings_load_layer("DEFAULT", kLayerInstall);
  settings_apply(0);
  job_names_derive();
  return dir;
}

}  // namespace zq::bench
