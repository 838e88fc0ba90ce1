// What sign-on asks of the user: the list of users, the personal code
// (typed unseen) and a new code at the first sign-on; with a screen in
// windows, without one as lines of the standard input.
#pragma once

#include <string>
#include <vector>

#include "shell/users/codes.h"

namespace zq {

// The user chosen from the list; false when the list is left.
bool sign_on_choose_user(const std::vector<std::string>& names, int& selected);
// The code typed: nothing of it is shown. False when abandoned.
bool sign_on_ask_code(std::string& typed);
// A new code, typed twice alike, as its hash; false when abandoned.
bool sign_on_choose_code(CodeHash& out);
// A code typed unseen in the current window (Backspace takes the last
// character back, Enter accepts, Esc abandons, too long a code beeps).
bool code_typed(std::string& typed);

void sign_on_say_wrong();
// Nobody signed on (the list or the code was left): the program ends.
void sign_on_say_left();
void sign_on_say_nobody();

}  // namespace zq
