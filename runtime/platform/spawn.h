// Starting another program with an argument vector, never through a command
// interpreter, its standard input, output and error on /dev/null (what it
// says would land in the middle of the screen).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zq {

// Starts `program` with argv in directory `dir` (the current one when
// empty), looking it up on PATH when `search_path` is set. The process id,
// or -1 when it could not be started; the caller waits for it.
pid_t spawn_quietly(const std::string& program, const std::vector<std::string>& argv, const std::string& dir,
                    bool search_path);

}  // namespace zq
