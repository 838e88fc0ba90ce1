// The interview's key-to-action table.
#include "interview/input/actions.h"

#include "shell/input/keys.h"

namespace zq {

namespace {

// Finds a key in a fixed table by linear search and gives the number of its command. Since 0 means
// no command, no row may use 0 as its action.
struct KeyAction {
  int key;
  int action;
  bool restrictable;  // no action while restricted
};

constexpr KeyAction kActions[] = {
    {kKeyCancel, 14, false},        {kKeyBackMarked, 9, false},  {kKeyForwardMarked, 16, false},
    {kKeyDialAction, 1, false},     {kKeyBackOne, 8, false},     {kKeyEndCode1, 7, true},
    {kKeyEndCode2, 10, true},       {kKeyEndItem, 10, true},     {kKeyListForm, 12, false},
    {kKeyJump, 13, false},          {kKeyEditAnswer, 11, false}, {kKeyForward, 15, false},
    {kKeyLoopSeparator, 17, false}, {kKeySpawnTrace, 18, false},
};

}  // namespace

int key_action(int key, bool restricted) {
  // The first row with the key decides, so a key belongs in one row. kKeyEndCode1 gives 7, or 0
  // when restricted.
  for (const KeyAction& a : kActions)
    if (a.key == key) return a.restrictable && restricted ? 0 : a.action;
  return 0;
}

bool key_action_confirms(int key) { return key == kKeyLoopSeparator; }

}  // namespace zq
