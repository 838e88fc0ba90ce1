// A temporary installation with networking on for the user register's
// tests, with cheap code hashes, and helpers that make users and groups.
#pragma once

#include <sys/stat.h>

#include <string>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "shell/users/bnd.h"
#include "shell/users/codes.h"
#include "shell/users/tables.h"
#include "tests/support/station_fixture.h"

namespace zq::test {

class Register : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    capture_output();
    // The library's least cost: the tests make many hashes.
    code_params().passes = 1;
    code_params().memory_kib = 8;
  }

  static std::string rights_of(std::initializer_list<int> modules) {
    std::string set(16, '\0');
    for (int m : modules) set_group(set, m, true);
    return set;
  }

  static BndUserEntry user(uint16_t number, const std::string& text, std::initializer_list<int> groups,
                           const char* code = nullptr) {
    BndUserEntry u;
    u.number = number;
    u.text = text;
    for (int g : groups) set_group(u.groups, g, true);
    if (code) u.has_new_code = code_hash_make(code, u.new_code);
    return u;
  }

  // Writes both lists as given and marks the change.
  static void write_register(const BndTables& t) {
    bnd_open();
    bnd_wait();
    tables_write_groups(t);
    tables_write_users(t);
    register_changed();
    bnd_signal();
  }

  std::string file() const { return read_file(dir_ + "/DEFAULT.BND"); }
};

}  // namespace zq::test
