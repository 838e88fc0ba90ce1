// Pick lists of the editor (a framed list window over the text), and the
// numbered texts: their pick list (at the right of the screen, as tall as
// the texts but not past the text area), and the command that types the
// text picked at the cursor.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/strings/vstore.h"
#include "shell/editor/edit_module.h"
#include "shell/editor/editor_detail.h"
#include "shell/input/listbox.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

constexpr int kRightColumn = 77;

StringVector text_item(int index, const void* items) {
  return vec_copy((*static_cast<const std::vector<std::string>*>(items))[static_cast<size_t>(index)]);
}

// The number of a numbered text: its text up to the first blank.
std::string number_of(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

std::string without_marks(std::string_view text, char mark) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == mark) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

void list_in_window(ListWindow& l, StringVector (*text)(int, const void*), const void* items, int count, int current,
                    int height) {
  l.text = text;
  l.items = items;
  l.count = count;
  l.no_search = true;
  l.current = current;
  list_window_setup(l, 1, 1, -(height - 2), 0, 1, 2);
  list_window_keys(0, l);
}

int pick_in_list(const std::vector<std::string>& items, int current, int left, int bottom) {
  int chosen = -1;
  {
    OpenWindow w(window_open(1, left, bottom, 79, kWinPlain, 3, 0));
    ListWindow l;
    list_in_window(l, text_item, &items, static_cast<int>(items.size()), current, bottom);
    for (;;) {
      int k = get_key_list(0, l);
      if (k == kKeyEnter || k == kKeyAccept) {
        chosen = l.current;
        break;
      }
      if (k < 0 || k == kKeyEsc || k == kKeyCancel) break;
      list_window_keys(k, l);
    }
    list_window_free(l);
  }
  redraw_window();
  return chosen >= 0 && chosen < static_cast<int>(items.size()) ? chosen : -1;
}

std::string text_pick(const std::string& number, int part) {
  const std::vector<std::string>& texts = numbered_texts().lines;
  if (texts.empty()) {
    alarm();
    return "";
  }
  size_t longest = 0;
  int current = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    longest = std::max(longest, texts[i].size());
    if (!number.empty() && number_of(texts[i]) == number) current = static_cast<int>(i);
  }
  int left = longest >= 78 ? 0 : kRightColumn - static_cast<int>(longest);
  int chosen = pick_in_list(texts, current, left, std::min(text_height(), static_cast<int>(texts.size()) + 2));
  if (chosen < 0) return "";
  const std::string& t = texts[static_cast<size_t>(chosen)];
  if (part == 1) return number_of(t);
  size_t blank = t.find(' ');
  return blank == std::string::npos ? std::string() : t.substr(blank + 1);
}

void insert_text_command() {
  std::string text = text_pick("", 2);
  // Typed at the cursor as if the user typed it, so that the line's fields
  // take it as they take keys.
  editor_state().pending_keys.insert(0, text);
}

}  // namespace zq::editor_detail
