// The user register's part of the program: sign-on and the register for
// the shell, and the BINDERY module.
#pragma once

namespace zq {

void users_install();

}  // namespace zq
