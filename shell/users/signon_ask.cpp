/*
 * Asks for a user or a code in form windows and hands the answer back to sign-on. Codes come in
 * key by key through code_typed, which wipes what it holds when the entry is abandoned; after a
 * true return the caller has to wipe the buffer.
 */
#include "shell/users/signon_ask.h"

#include "shell/core/forms.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"

namespace zq {

namespace {

constexpr int kMsgCodeWindow = 342;
// The list under the heading of message 340.
constexpr FormListPlace kUserList{3, 5, 2, 4, nullptr};

// A code typed in the window of message 342 under the panel given.
bool code_in_window(const PanelCall& call, std::string& typed) {
  OpenWindow w(form_window_open(kMsgCodeWindow));
  form(call);
  return code_typed(typed);
}

}  // namespace

bool code_typed(std::string& typed) {
  UnseenKeys unseen;  // never recorded
  typed.clear();
  for (;;) {
    int k = ui_key();
    if (k < 0 || k == kKeyEsc || k == kKeyCancel) {
      code_wipe(typed);
      return false;
    }
    if (k == kKeyEnter || k == kKeyAccept || k == kKeyLineFeed) return true;
    if (k == kKeyBs) {
      if (!typed.empty()) typed.pop_back();
      continue;
    }
    // A seventeenth character fails this test and falls through to the beep; the code stays as
    // typed.
    if (k >= 32 && k <= 255 && static_cast<int>(typed.size()) < kCodeMax) {
      typed += static_cast<char>(k);
      continue;
    }
    alarm_beep();
  }
}

bool sign_on_choose_user(const std::vector<std::string>& names, int& selected) {
  form(kPanelSignOnList);
  // Leaving with another key than Enter, or with a selection outside the names, counts as leaving
  // the list, so the caller may index with selected.
  return form_list(kUserList, names, &selected, {}) == kKeyEnter && selected >= 0 &&
         selected < static_cast<int>(names.size());
}

bool sign_on_ask_code(std::string& typed) { return code_in_window(kPanelCodeAsk, typed); }

bool sign_on_choose_code(CodeHash& out) {
  for (;;) {
    std::string first, second;
    if (!code_in_window(kPanelCodeChoose, first)) return false;
    if (first.empty()) {
      code_wipe(first);
      continue;
    }
    // An abandoned second entry is already wiped by code_typed, so only the first is left to wipe.
    if (!code_in_window(kPanelCodeAgain, second)) {
      code_wipe(first);
      return false;
    }
    // Compared as typed, case included, although the hash ignores case.
    bool same = first == second;
    bool made = same && code_hash_make(first, out);
    code_wipe(first);
    code_wipe(second);
    if (made) return true;
    form_window(kPanelCodesDiffer);
  }
}

void sign_on_say_wrong() { form_window(kPanelCodeWrong); }
void sign_on_say_nobody() { form_window(kPanelNobodySignsOn); }
void sign_on_say_left() { form_window(kPanelSignOnLeft); }

}  // namespace zq
