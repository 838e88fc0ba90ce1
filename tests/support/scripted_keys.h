// Keys typed by a test on the headless screen: the key map's reader takes
// them in turn (-1 once they are used up), and each read keeps the screen
// as it stood while the key was waited for.
//
//   event_loop_state().keymap_get_key = scripted_key;
//   scripted_keys().insert(scripted_keys().end(), {'1', kKeyEnter});
//   ... scripted_screens().front() holds the first screen waited on
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/screen/backend.h"

namespace zq::test {

inline std::deque<int>& scripted_keys() {
  static std::deque<int> k;
  return k;
}
inline std::vector<std::string>& scripted_screens() {
  static std::vector<std::string> s;
  return s;
}
inline int scripted_key(int) {
  scripted_screens().push_back(screen_text());
  if (scripted_keys().empty()) return -1;
  int k = scripted_keys().front();
  scripted_keys().pop_front();
  return k;
}

}  // namespace zq::test
