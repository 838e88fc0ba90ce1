// WINSET's two editors: the window of a section moved and sized on the
// screen with the arrow keys (and its title, text mode and item width
// asked), and the section's entries listed, added, changed and deleted.
#include <algorithm>
#include <string>
#include <vector>

#include "shell/core/forms.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"
#include "shell/input/keys.h"
#include "shell/input/listbox.h"
#include "shell/modules/winset.h"
#include "shell/panels/engine.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr int kMsgModeWindow = 2766, kMsgHeadings = 2414, kMsgNewEntry = 3970;
constexpr int kModeDone = 1, kModeBrowse = 2, kModeMove = 3, kModeGrow = 4, kModeShrink = 5, kModeLayout = 6;
constexpr int kLeastRows = 5, kLeastColumns = 15, kLastRow = 24, kLastColumn = 79;
constexpr int kWindowColours = 3;

// The window being edited: its interior, its frame and what it lists.
struct Shape {
  IwsWindow w;
  int columns = 1;
  int width = 1;  // the item width as typed or read: written back while it gives these columns
  std::vector<std::string> items;
  int margin() const { return iws_framed(w) ? 1 : 0; }
};

StringVector item_text(int index, const void* items) {
  return vec_copy((*static_cast<const std::vector<std::string>*>(items))[static_cast<size_t>(index)]);
}

// A one-line text on a row of the current window, its key names shown as
// the key map binds them.
void hint_line(int row, const PanelCall& call) {
  std::string text = expand_key_refs_text(panel_message(call.msg));
  if (!text.empty() && text[0] == '\x0B') text.erase(0, 1);
  locate(row, 0);
  window_write(text.data(), static_cast<int>(std::min<size_t>(text.size(), 80)));
}

// The window on the screen, and the two hint rows. The hints stand at the
// bottom of the screen; a window moved or grown onto those rows (the
// interview may put it there) sends them to the top, so that the keys stay
// in view (only a window of nearly the screen's height covers them).
class Preview {
 public:
  explicit Preview(const Shape& s) : shape_(s) {}
  ~Preview() { list_window_free(list_); }
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;

  void show(int mode) {
    window_.close();
    hint_.close();
    static const PanelCall* const kHints[] = {&kPanelWinsetBrowse, &kPanelWinsetMove, &kPanelWinsetGrow,
                                              &kPanelWinsetShrink};
    const IwsWindow& w = shape_.w;
    int outer_top = w.top - shape_.margin(), outer_bottom = w.bottom + shape_.margin();
    int hint_top = outer_bottom >= kLastRow - 1 && outer_top > 1 ? 0 : kLastRow - 1;
    hint_ = OpenWindow(window_open(hint_top, 0, hint_top + 1, kLastColumn, kWinPlain, kWindowColours, 0));
    hint_line(0, *kHints[mode - kModeBrowse]);
    hint_line(1, kPanelWinsetKeys);
    int type = !iws_framed(w) ? kWinPlain : (w.frame & 7) == 1 ? kWinDouble : kWinSingle;
    bool titled = type != kWinPlain && static_cast<int>(w.title.size()) + 2 <= w.right - w.left + 1;
    window_ = OpenWindow(window_open(w.top, w.left, w.bottom, w.right, type, kWindowColours, titled ? vec_copy(w.title) : 0));
    form(kPanelWinsetInside);
    list_window_free(list_);
    list_ = ListWindow{};
    list_.text = item_text;
    list_.items = &shape_.items;
    list_.count = static_cast<int>(shape_.items.size());
    list_.no_search = true;
    if (window_height(window_.get()) < 2 || list_.count == 0) return;
    list_window_init(list_, 1, 0, 0, 0, shape_.columns);
    list_window_keys(0, list_);
  }

  ListWindow& list() { return list_; }

 private:
  const Shape& shape_;
  OpenWindow hint_, window_;
  ListWindow list_;
};

bool ends_mode(int k) { return k == kKeyEnter || k == kKeyEsc || k == kKeyAccept || k == kKeyCancel; }

// One arrow key of modes 3 to 5; false when the window cannot go that way.
bool reshape(IwsWindow& w, int mode, int key, int margin) {
  int top = w.top - margin, left = w.left - margin, bottom = w.bottom + margin, right = w.right + margin;
  int dr = key == kKeyUp ? -1 : key == kKeyDown ? 1 : 0, dc = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0;
  if (dr == 0 && dc == 0) return false;
  if (mode == kModeMove) {
    if (top + dr < 0 || bottom + dr > kLastRow || left + dc < 0 || right + dc > kLastColumn) return false;
    w.top += dr, w.bottom += dr, w.left += dc, w.right += dc;
    return true;
  }
  int rows = w.bottom - w.top + 1, cols = w.right - w.left + 1;
  if (mode == kModeGrow) {
    if (dr < 0 && top > 0) return --w.top, true;
    if (dr > 0 && bottom < kLastRow) return ++w.bottom, true;
    if (dc < 0 && left > 0) return --w.left, true;
    if (dc > 0 && right < kLastColumn) return ++w.right, true;
    return false;
  }
  if (dr < 0 && rows > kLeastRows) return --w.bottom, true;
  if (dr > 0 && rows > kLeastRows) return ++w.top, true;
  if (dc < 0 && cols > kLeastColumns) return --w.right, true;
  if (dc > 0 && cols > kLeastColumns) return ++w.left, true;
  return false;
}

// One mode's keys: false when no more keys can come.
bool run_mode(Shape& s, int mode) {
  Preview p(s);
  p.show(mode);
  for (;;) {
    int k = mode == kModeBrowse && p.list().count > 0 ? get_key_list(0, p.list()) : get_key(0);
    if (k < 0) return false;
    if (mode == kModeBrowse ? (k == kKeyEnter || k == kKeyCancel || k == kKeyEsc) : ends_mode(k)) return true;
    if (mode == kModeBrowse) {
      if (p.list().count > 0) list_window_keys(k, p.list());
    } else if (reshape(s.w, mode, k, s.margin())) {
      p.show(mode);
    } else {
      alarm_beep();
    }
  }
}

int item_columns(const IwsWindow& w) { return std::max(1, (w.right - w.left) / std::max(1, iws_item_width(w))); }

// Title, text mode and item width, shown as they stand; an item width
// wider than the window is refused and asked again.
void ask_layout(Shape& s) {
  StrVar title(vec_copy(s.w.title));
  int16_t text_mode = iws_text_mode(s.w) ? 1 : 0, width = static_cast<int16_t>(s.width);
  int inside = std::max(1, s.w.right - s.w.left);
  for (;;) {
    OpenWindow w(form_dialog_open());
    if (form(kPanelWinsetLayout, {title, text_mode, width}) == 0) return;
    if (width <= inside) break;
    StrVar typed(vec_copy(std::to_string(width))), room(vec_copy(std::to_string(inside)));
    form_window(kPanelWinsetWidthRefused, {typed, room});
  }
  s.w.title = std::string(title.view());
  s.width = std::max<int>(width, 1);
  s.columns = std::max(1, inside / s.width);
  s.w.layout = (s.w.layout & 0xFF) | (text_mode ? 0x100 : 0);
}

int next_mode(const Shape& s) {
  Preview p(s);
  p.show(kModeBrowse);
  OpenWindow w(form_window_open(kMsgModeWindow));
  int r = form(kPanelWinsetMode);
  return r == 0 ? kModeBrowse : r;
}

// The definition written back: the layout's width from the columns.
std::string definition(const Shape& s) {
  IwsWindow w = s.w;
  int inside = std::max(1, w.right - w.left);
  int width = inside / std::max(1, s.width) == s.columns ? s.width : inside / s.columns;
  w.layout = width | (iws_text_mode(s.w) ? 0x100 : 0);
  return iws_window_line(w);
}

// The listed entries of a section: their line indexes.
std::vector<size_t> entry_lines(const IwsFile& file, const IwsSection& s) {
  std::vector<size_t> out;
  for (size_t i = s.first + 1; i + 1 < s.end; ++i)
    if (!iws_unlisted(file.lines[i])) out.push_back(i);
  return out;
}

bool fits_screen(const Shape& s) {
  int m = s.margin();
  return s.w.top - m >= 0 && s.w.left - m >= 0 && s.w.bottom + m <= kLastRow && s.w.right + m <= kLastColumn &&
         s.w.top <= s.w.bottom && s.w.left <= s.w.right;
}

}  // namespace

bool winset_window(int section, IwsFile& file, const std::string& name) {
  IwsSection sec = iws_sections(file)[static_cast<size_t>(section - 1)];
  Shape s;
  iws_window_parse(file.lines[sec.first], s.w);
  if (!fits_screen(s)) {
    StrVar f(vec_copy(name)), w(vec_copy("the window does not fit the screen of 80 columns and 25 rows"));
    int16_t line = static_cast<int16_t>(file.first_line + sec.first);
    form_window(kPanelWinsetBadLine, {f, line, w});
    return false;
  }
  if (!ui_screen()) {
    form_window(kPanelWinsetNeedsScreen);
    return false;
  }
  // The window is shown on a clear screen, as on the interview's: whatever
  // the shell showed before would only stand in the way.
  OpenWindow backdrop(window_open(0, 0, kLastRow, kLastColumn, kWinPlain, kWindowColours, 0));
  s.columns = item_columns(s.w);
  s.width = std::max(1, iws_item_width(s.w));
  for (size_t i : entry_lines(file, sec)) {
    IwsEntry e;
    s.items.push_back(iws_text_mode(s.w) && iws_entry_parse(file.lines[i], e) ? e.text : file.lines[i]);
  }
  for (int mode = kModeBrowse; mode != kModeDone;) {
    if (mode == kModeLayout) {
      ask_layout(s);
      mode = kModeBrowse;
    }
    if (mode >= kModeBrowse && mode <= kModeShrink && !run_mode(s, mode)) return false;
    mode = next_mode(s);
  }
  file.lines[sec.first] = definition(s);
  return true;
}

namespace {

// The heading of a section's entries: part section - 1 of the headings,
// part 1 for sections 1 and 2.
std::string entries_heading(int section) {
  std::string all = msg_line(kMsgHeadings, 0);
  int part = std::max(section - 1, 1);
  size_t at = 0;
  for (int k = 1; k < part && at != std::string::npos; ++k) {
    at = all.find(';', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return std::string();
  return all.substr(at, all.find(';', at) - at);
}

// Asks for an entry until its number may stand in the section: false when
// the question was cancelled.
bool ask_entry(IwsEntry& e, int section) {
  StrVar number(vec_copy(e.number < 0 ? std::string() : std::to_string(e.number))),
      second(vec_copy(e.second < 0 ? std::string() : std::to_string(e.second))), text(vec_copy(e.text));
  for (;;) {
    int r;
    {
      OpenWindow dialog(form_dialog_open());
      r = form(kPanelWinsetEntry, {number, second, text});
    }
    if (r == 0) return false;
    IwsEntry typed;
    std::string line = std::string(number.view()) + (second.view().empty() ? "" : "/" + std::string(second.view()));
    if (iws_entry_parse(line, typed) && iws_entry_allowed(section, typed.number)) {
      e.number = typed.number;
      e.second = typed.second;
      e.text = std::string(text.view());
      return true;
    }
    StrVar shown(vec_copy(line));
    int16_t sec = static_cast<int16_t>(section);
    form_window(kPanelWinsetEntryRefused, {shown, sec});
  }
}

void delete_entry(IwsFile& file, size_t line, size_t listed) {
  if (listed <= 1) {
    alarm_beep();
    form_window(kPanelWinsetLastEntry);
    return;
  }
  StrVar shown(vec_copy(file.lines[line]));
  if (form_window(kPanelWinsetDelete, {shown}) == 1) file.lines.erase(file.lines.begin() + static_cast<long>(line));
}

void add_entry(IwsFile& file, const IwsSection& sec, int section) {
  if (file.lines.size() >= static_cast<size_t>(kIwsMostLines)) {
    int16_t most = kIwsMostLines;
    form_window(kPanelWinsetFull, {most});
    return;
  }
  IwsEntry e;
  e.number = -1;
  if (ask_entry(e, section)) file.lines.insert(file.lines.begin() + static_cast<long>(sec.end - 1), iws_entry_line(e));
}

}  // namespace

bool winset_entries(IwsFile& file, int section, const std::string& name) {
  int selected = 0;
  for (;;) {
    IwsSection sec = iws_sections(file)[static_cast<size_t>(section - 1)];
    std::vector<size_t> lines = entry_lines(file, sec);
    std::vector<std::string> shown;
    for (size_t i : lines) shown.push_back(file.lines[i]);
    shown.push_back(msg_line(kMsgNewEntry, 0));
    StrVar heading(vec_copy(entries_heading(section))), f(vec_copy(name));
    if (ui_screen()) window_cls();
    form(kPanelWinsetEntries, {heading, f});
    int r = form_pick(shown, &selected, kPickDelete);
    if (r == 0 || selected < 0 || static_cast<size_t>(selected) > lines.size()) return true;
    size_t at = static_cast<size_t>(selected);
    if (r == kKeyDel) {
      if (at < lines.size()) delete_entry(file, lines[at], lines.size());
    } else if (at == lines.size()) {
      add_entry(file, sec, section);
    } else if (IwsEntry e; iws_entry_parse(file.lines[lines[at]], e) && ask_entry(e, section)) {
      file.lines[lines[at]] = iws_entry_line(e);
    }
  }
}

}  // namespace zq
