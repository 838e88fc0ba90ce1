#include "shell/core/program.h"

#include <cstdio>

namespace zq {

int program_main(int, char**) {
  std::puts("zq");
  return 0;
}

}  // namespace zq
