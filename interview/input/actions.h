// The interview's key-to-action table: the logical keys that give the walker
// a command (back-up, jumps, edits, end codes) and the number of each
// command, stored in the answer as a zero byte and the number. The keys
// come from the key map (data/keys/ZQSYSVAR.txt, context 24 of the map).
#pragma once

namespace zq {

// The action of an interview key, 0 none. restricted: the review word is
// set (or the question's '&' letter holds under a cleared stack), so the
// end keys give no action. The declaration the walker's drivers see is in
// interview/input/answer_input.h.
int key_action(int key, bool restricted);

// The key that asks message 1944 before it gives its action.
bool key_action_confirms(int key);

}  // namespace zq
