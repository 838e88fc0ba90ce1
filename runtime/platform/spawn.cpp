/*
 * Builds the argument array and the child's file actions, then starts the program with this
 * process's environment.
 */
#include "runtime/platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace zq {

pid_t spawn_quietly(const std::string& program, const std::vector<std::string>& argv, const std::string& dir,
                    bool search_path) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which stay unchanged until the call returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  // Actions run in the order added, so output is already on /dev/null when error is made its copy.
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&quiet, dir.c_str());
  pid_t pid = 0;
  int r = search_path ? posix_spawnp(&pid, program.c_str(), &quiet, nullptr, args.data(), environ)
                      : posix_spawn(&pid, program.c_str(), &quiet, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  return r == 0 ? pid : -1;
}

}  // namespace zq
