// A directory made the installation for a scope, as the program's P keyword
// makes it: the layers write files only inside the installation, so a test
// that reads or writes another installation's files through them (a copy
// of the demo run by a child process) does so inside this scope.
#pragma once

#include <string>

#include "runtime/core/rtconfig.h"

namespace zq::test {

class InstallationScope {
 public:
  // dir: the installation directory, or a file in it.
  explicit InstallationScope(const std::string& dir) : saved_(rt_config().config_dir) {
    size_t slash = dir.rfind('/');
    rt_config().config_dir = slash == std::string::npos || slash + 1 == dir.size() ? dir : dir.substr(0, slash + 1);
  }
  ~InstallationScope() { rt_config().config_dir = saved_; }
  InstallationScope(const InstallationScope&) = delete;
  InstallationScope& operator=(const InstallationScope&) = delete;

 private:
  std::string saved_;
};

}  // namespace zq::test
