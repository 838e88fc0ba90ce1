// The object blocks of the current specification: the list of the blocks in
// the text (and a new one), the template picked for a new block and its
// object named, and the object dialog that shows the template's objects
// with their values, edits them (a list through its value list) and, when
// accepted, makes the block again in place of the old one.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/editor/editor_detail.h"
#include "shell/editor/objects.h"
#include "shell/input/eventloop.h"
#include "shell/input/keymap.h"
#include "shell/input/listbox.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq::editor_detail {

namespace {

namespace fs = std::filesystem;

constexpr int kTemplatesMost = 100;
constexpr int kBlocksMost = 8000;
// Lines of the one-line prompts' labels.
constexpr int kNameLabel = 21, kValueLabel = 22, kSelectionLabel = 23, kDescriptionLabel = 24;
constexpr int kSelectionsMost = 300;
constexpr int kCodeLabel = 25;
constexpr int kMsgValueSettings = 301;   // the value settings' lines: the code, then the options
constexpr char kSetMarker = static_cast<char>(0xFB);   // a check mark in code page 437
constexpr int kMsgObjectTexts = 6312;              // the dialogs' own texts, one a line

struct BlockEntry {
  std::string tpl, value;
  uint16_t line = 0;
};

std::string dialog_text(int line) { return msg_line(kMsgObjectTexts, line); }

// The dialogs' lines of keys (lines of the key-help message).
constexpr int kKeysBlockList = 0, kKeysObjectDialog = 1, kKeysValueList = 3, kKeysTemplatePick = 4,
              kKeysValueSettings = 5, kKeysTextValue = 6, kKeysCodeValue = 7;

// The opening marker lines of the blocks in the buffer, by line.
std::vector<BlockEntry> blocks_of(EditBuffer& b) {
  std::vector<BlockEntry> out;
  uint16_t line = 0;
  std::string scratch;
  edbuf_walk(b, [&](uint32_t r, bool end) {
    ++line;
    if (end || out.size() >= static_cast<size_t>(kBlocksMost)) return;
    std::string_view text = r == b.record ? std::string_view(b.text) : edbuf_line_view(b, r, scratch);
    MarkerLine m;
    if (marker_line_parse(text, b.width, m) && m.letter == 'O' && m.bracket == '[') out.push_back({m.name, m.value, line});
  });
  return out;
}

std::string object_of(const std::string& value) { return value.substr(0, value.find('=')); }

StringVector item_text(int index, const void* items) {
  const auto& v = *static_cast<const std::vector<std::string>*>(items);
  return vec_copy(index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<size_t>(index)] : "");
}

// A list in a framed window: the key that ended it (Enter, 513, 514, the
// insert or the delete key) with the item under the cursor in `current`;
// `moved` runs when the cursor moves to another item.
template <class Moved>
int list_keys(const std::vector<std::string>& items, int& current, int top, int left, int bottom, Moved moved,
              bool edits) {
  OpenWindow w(window_open(top, left, bottom, 79, kWinPlain, 3, 0));
  ListWindow l;
  l.text = item_text;
  l.items = &items;
  l.count = static_cast<int>(items.size());
  l.no_search = true;
  l.current = std::clamp(current, 0, std::max(0, l.count - 1));
  // The list's own frame around its rows.
  list_window_setup(l, 1, 1, -(bottom - top - 1), 0, 1, 2);
  list_window_keys(0, l);
  int shown = l.current;
  moved(shown);
  int k = 0;
  for (;;) {
    k = get_key_list(0, l);
    if (k < 0 || k == kKeyEnter || k == kKeyAccept || k == kKeyCancel || k == kKeyEsc) break;
    if (edits && (k == kKeyMark || k == kKeyDelete || k == kKeyDel || k == kKeySave || k == kKeyImport ||
                  k == kKeyRenumber))
      break;
    list_window_keys(k, l);
    if (l.current != shown) moved(shown = l.current);
  }
  current = l.current;
  list_window_free(l);
  return k;
}

void tell(const PanelCall& call, PanelVars vars) { form_window(call, vars); }

// ---- The template pick ----

struct TemplateFile {
  std::string name, description;
};

std::vector<TemplateFile> templates() {
  std::vector<TemplateFile> out;
  std::error_code ec;
  fs::path dir(qualify_path_text("X", -1));
  for (const fs::directory_entry& e : fs::directory_iterator(dir.parent_path(), ec)) {
    std::string file = e.path().filename().string();
    if (file.size() < 5 || !e.is_regular_file(ec)) continue;
    std::string ext = file.substr(file.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    if (ext != ".OJL") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    out.push_back({file.substr(0, file.size() - 4), first});
  }
  std::sort(out.begin(), out.end(), [](const TemplateFile& a, const TemplateFile& b) { return a.name < b.name; });
  if (out.size() > static_cast<size_t>(kTemplatesMost)) out.resize(kTemplatesMost);
  return out;
}

bool plain_name(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c); });
}

bool same_nocase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

// The object's name for a new block: letters and digits, no other block's.
bool new_object_name(const std::vector<BlockEntry>& blocks, std::string& name) {
  for (;;) {
    name.clear();
    if (!prompt_line(name, kNameLabel, false)) return false;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return false;
    StrVar shown(vec_copy(name));
    if (!plain_name(name)) {
      tell(kPanelObjectNamePlain, {shown});
      continue;
    }
    bool taken = std::any_of(blocks.begin(), blocks.end(), [&](const BlockEntry& e) { return same_nocase(object_of(e.value), name); });
    if (!taken) return true;
    tell(kPanelObjectNameTaken, {shown});
  }
}

// The template and the object name of a new block ("" when cancelled).
bool template_pick(const std::vector<BlockEntry>& blocks, std::string& tpl, std::string& name) {
  std::vector<TemplateFile> files = templates();
  if (files.empty()) {
    tell(kPanelObjectNoTemplates, {});
    return false;
  }
  std::vector<std::string> items;
  for (const TemplateFile& f : files) {
    std::string n = f.name;
    n.resize(std::max<size_t>(n.size() + 1, 9), ' ');
    items.push_back(n + f.description);
  }
  KeyHelp keys(kKeysTemplatePick);
  int current = 0;
  for (;;) {
    {
      OpenWindow shown(window_open(17, 1, 21, 78, kWinSingle, 3, vec_copy(dialog_text(1))));
      auto preview = [&](int k) {
        CurrentWindow in(shown.get());
        window_cls();
        ObjectTemplate t;
        if (!template_open(t, files[static_cast<size_t>(k)].name)) return;
        for (size_t r = 0; r < t.lines.size() && r < 5; ++r) {
          if (!t.lines[r].empty() && t.lines[r][0] == '.') break;
          paint_row(shown.get(), static_cast<int>(r), t.lines[r].substr(0, 76));
        }
      };
      int k = list_keys(items, current, 1, 0, std::min(15, static_cast<int>(items.size()) + 2), preview, false);
      if (k != kKeyEnter && k != kKeyAccept) return false;
    }
    if (new_object_name(blocks, name)) {
      tpl = files[static_cast<size_t>(current)].name;
      return true;
    }
  }
}

// ---- The object dialog ----

std::string value_shown(const TemplateObject& o, const ObjectValue& v) {
  if (o.kind != kObjectCodes) return v.text;
  std::string n = std::to_string(v.code);
  n.resize(std::max<size_t>(n.size(), 5), ' ');
  return n + ":" + v.text;
}

std::string object_row(const TemplateObject& o) {
  std::string label = o.label.substr(0, 15);
  label.insert(0, 15 - label.size(), ' ');
  return label + ": " + (o.values.empty() ? std::string() : value_shown(o, o.values[0]));
}

// One value's text edited on the prompt row: true when it changed.
bool edit_value(const TemplateObject& o, ObjectValue& v) {
  KeyHelp keys(o.kind == kObjectCodes ? kKeysCodeValue : kKeysTextValue);
  std::string text = v.text;
  if (!prompt_line(text, kValueLabel, !text.empty())) return false;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text == v.text) return false;
  v.text = text;
  return true;
}

// ---- Saved selections ----

std::string selection_extension(const TemplateObject& o) { return o.kind == kObjectCodes ? ".SVC" : ".SVS"; }

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// A selection's name: letters, digits, '_' and '-', a plain name in the
// job's directory.
bool selection_name(const std::string& s) {
  return !s.empty() && s.size() <= 64 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

std::string selection_path(const std::string& name, const TemplateObject& o) {
  return full_path_text(qualify_path_text(name + selection_extension(o), -1));
}

// The list's values written as a saved selection, its name and description
// asked; a file that cannot be written is said, and the list stays.
void save_selection(TemplateObject& o) {
  if (o.values.empty()) {
    alarm();
    return;
  }
  std::string name = o.selection_file;
  for (;;) {
    if (!prompt_line(name, kSelectionLabel, !name.empty())) return;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return;
    if (selection_name(name)) break;
    StrVar shown(vec_copy(name));
    tell(kPanelObjectSelectionName, {shown});
  }
  std::string description = o.selection_description;
  if (!prompt_line(description, kDescriptionLabel, !description.empty())) return;
  std::string path = selection_path(name, o);
  if (int err = replace_file(path, selection_bytes(description, o.values, o.kind == kObjectCodes))) {
    StrVar file(vec_copy(path)), why(vec_copy(std::strerror(err)));
    tell(kPanelObjectSelectionNotSaved, {file, why});
    return;
  }
  o.selection_file = name;
  o.selection_description = description;
}

// The saved selections of the object's kind in the job's directory, by name.
std::vector<std::string> selections(const TemplateObject& o) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path dir = fs::path(qualify_path_text("X", -1)).parent_path();
  const std::string ext = selection_extension(o);
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string file = e.path().filename().string();
    if (file.size() > 4 && upper(file.substr(file.size() - 4)) == ext && e.is_regular_file(ec))
      out.push_back(file.substr(0, file.size() - 4));
  }
  std::sort(out.begin(), out.end());
  if (out.size() > static_cast<size_t>(kSelectionsMost)) out.resize(kSelectionsMost);
  return out;
}

bool read_selection(const std::string& path, const TemplateObject& o, std::string& description,
                    std::vector<ObjectValue>& values) {
  std::string bytes;
  return read_whole_file(path, bytes) && selection_parse(bytes, o.kind == kObjectCodes, description, values);
}

// 590: a saved selection's values in place of the list's: true when loaded.
bool load_selection(TemplateObject& o) {
  std::vector<std::string> names = selections(o);
  if (names.empty()) {
    alarm();
    return false;
  }
  int current = 0;
  int k = 0;
  {
    OpenWindow shown(window_open(19, 1, 21, 78, kWinSingle, 3, vec_copy(dialog_text(2))));
    auto describe = [&](int at) {
      std::string description;
      std::vector<ObjectValue> values;
      bool read = read_selection(selection_path(names[static_cast<size_t>(at)], o), o, description, values);
      paint_row(shown.get(), 0, read ? description.substr(0, 76) : dialog_text(3));
    };
    k = list_keys(names, current, 1, 40, std::min(17, static_cast<int>(names.size()) + 2), describe, false);
  }
  if (k != kKeyEnter && k != kKeyAccept) return false;
  const std::string& name = names[static_cast<size_t>(current)];
  std::string description;
  std::vector<ObjectValue> values;
  std::string path = selection_path(name, o);
  if (!read_selection(path, o, description, values)) {
    StrVar file(vec_copy(path)), why(vec_copy(dialog_text(3)));
    tell(kPanelObjectSelectionNotSaved, {file, why});
    return false;
  }
  o.values = std::move(values);
  o.selection_file = name;
  o.selection_description = description;
  return true;
}

// ---- Value settings ----

// A code value's number and options, as the object offers them: line 1 of
// message 301 with the code (Enter edits it), lines 2 to 6 with a mark when
// their option is set (Enter sets or clears it); 513 keeps them, Esc not.
bool value_settings(const TemplateObject& o, ObjectValue& v) {
  KeyHelp keys(kKeysValueSettings);
  ObjectValue w = v;
  int current = 0;
  for (;;) {
    std::vector<std::string> rows;
    std::vector<int> line_of;
    for (int line = 1; line <= 6; ++line) {
      if (!(o.option_mask & (1u << (line - 1)))) continue;
      std::string text = msg_line(kMsgValueSettings, line - 1);
      if (line == 1) {
        std::string n = std::to_string(w.code);
        n.resize(std::max<size_t>(n.size(), 5), ' ');
        text += " " + n;
      } else {
        text.insert(0, std::string(1, (w.options & (1u << (line - 1))) ? kSetMarker : ' ') + " ");
      }
      rows.push_back(text);
      line_of.push_back(line);
    }
    if (rows.empty()) return false;
    int k = list_keys(rows, current, 4, 30, 4 + static_cast<int>(rows.size()) + 1, [](int) {}, false);
    if (k == kKeyAccept) {
      bool changed = w.code != v.code || w.options != v.options;
      v = w;
      return changed;
    }
    if (k != kKeyEnter) return false;
    int line = line_of[static_cast<size_t>(current)];
    if (line != 1) {
      w.options = static_cast<uint16_t>(w.options ^ (1u << (line - 1)));
      continue;
    }
    std::string n = std::to_string(w.code);
    if (!prompt_line(n, kCodeLabel, true)) continue;
    while (!n.empty() && n.back() == ' ') n.pop_back();
    if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos || std::stol(n) > 65535) {
      alarm();
      continue;
    }
    w.code = static_cast<uint16_t>(std::stol(n));
  }
}

// The value list of a list object: the values and an empty row at the end.
bool value_list(TemplateObject& o) {
  KeyHelp keys(kKeysValueList);
  bool changed = false;
  int current = 0;
  for (;;) {
    std::vector<std::string> rows;
    for (const ObjectValue& v : o.values) rows.push_back(value_shown(o, v));
    rows.push_back("");
    int k = list_keys(rows, current, 1, 17, std::min(22, static_cast<int>(rows.size()) + 2), [](int) {}, true);
    if (k < 0 || k == kKeyAccept || k == kKeyCancel || k == kKeyEsc) return changed;
    if (k == kKeySave) {
      save_selection(o);
      continue;
    }
    if (k == kKeyImport) {
      changed = load_selection(o) || changed;
      continue;
    }
    if (k == kKeyRenumber) {
      if (o.kind == kObjectCodes && static_cast<size_t>(current) < o.values.size())
        changed = value_settings(o, o.values[static_cast<size_t>(current)]) || changed;
      else
        alarm();
      continue;
    }
    size_t at = static_cast<size_t>(current);
    if (k == kKeyDelete || k == kKeyDel) {
      if (at < o.values.size()) {
        o.values.erase(o.values.begin() + static_cast<long>(at));
        changed = true;
      }
      continue;
    }
    if (k == kKeyMark || at >= o.values.size()) {
      // A new value before the row: a code one above the one before it.
      ObjectValue v;
      if (o.kind == kObjectCodes) v.code = at > 0 ? static_cast<uint16_t>(o.values[at - 1].code + 1) : 1;
      o.values.insert(o.values.begin() + static_cast<long>(std::min(at, o.values.size())), v);
    }
    ObjectValue& v = o.values[at];
    changed = edit_value(o, v) || changed;
    if (v.text.empty()) {
      o.values.erase(o.values.begin() + static_cast<long>(at));
      continue;
    }
    ++current;
  }
}

// The lines of the block from the cursor's (its opening marker line) on.
std::vector<std::string> lines_after(EditBuffer& b) {
  std::vector<std::string> out;
  for (uint32_t r = record_link(b, b.record, kLinkNext); r != 0 && record_link(b, r, kLinkNext) != 0;
       r = record_link(b, r, kLinkNext))
    out.push_back(edbuf_line_text(b, r));
  return out;
}

// The old block's lines (from the cursor) out, the new ones in before the
// cursor, the cursor on the first of them: the change in the line count.
int replace_block(EditBuffer& b, size_t old_lines, const std::vector<std::string>& lines) {
  for (size_t k = 0; k < old_lines; ++k)
    if (!edbuf_line_unlink()) break;
  size_t in = 0;
  for (const std::string& l : lines) {
    if (!store_line(l, true)) break;
    ++in;
    edbuf_line_next();
  }
  for (size_t k = 0; k < in; ++k) edbuf_line_prev();
  (void)b;
  return static_cast<int>(in) - static_cast<int>(old_lines);
}

void tell_fault(const ObjectTemplate& t) {
  StrVar name(vec_copy(t.name + ".OJL")), what(vec_copy(t.fault));
  int32_t line = t.fault_line;
  tell(kPanelObjectTemplateFault, {name, line, what});
}

}  // namespace

// The object dialog for a template and an object name: the change in the
// buffer's line count.
int object_dialog(const std::string& tpl, const std::string& object, bool reopen) {
  EditBuffer& b = buf();
  ObjectTemplate t;
  if (!template_open(t, tpl) || !template_read_definitions(t)) {
    tell_fault(t);
    return 0;
  }
  size_t old_lines = 0;
  if (reopen) old_lines = 1 + template_read_back(t, lines_after(b), b.width);
  std::vector<size_t> visible;
  for (size_t k = 0; k < t.objects.size(); ++k)
    if (!(t.objects[k].flags & kObjectHidden)) visible.push_back(k);
  bool changed = !reopen;
  if (!visible.empty()) {
    KeyHelp keys(kKeysObjectDialog);
    OpenWindow title(window_open(0, 0, 0, 79, kWinPlain, 2, 0));
    paint_row(title.get(), 0, (t.description + ":" + object).substr(0, 79));
    OpenWindow help(window_open(17, 1, 21, 78, kWinSingle, 3, 0));
    int current = 0;
    for (;;) {
      std::vector<std::string> rows;
      for (size_t k : visible) rows.push_back(object_row(t.objects[k]));
      auto show_help = [&](int k) {
        CurrentWindow in(help.get());
        window_cls();
        std::string_view h = t.objects[visible[static_cast<size_t>(k)]].help;
        for (int r = 0; r < 5 && !h.empty(); ++r) {
          size_t nl = h.find('\n');
          paint_row(help.get(), r, std::string(h.substr(0, std::min<size_t>(nl, 76))));
          h = nl == std::string_view::npos ? std::string_view() : h.substr(nl + 1);
        }
      };
      int k = list_keys(rows, current, 1, 0, std::min(15, static_cast<int>(rows.size()) + 2), show_help, false);
      if (k == kKeyAccept) break;
      if (k != kKeyEnter) {
        changed = false;
        break;
      }
      TemplateObject& o = t.objects[visible[static_cast<size_t>(current)]];
      if (o.flags & kObjectList) {
        changed = value_list(o) || changed;
      } else {
        if (o.values.empty()) o.values.push_back({});
        o.values.resize(1);
        changed = edit_value(o, o.values[0]) || changed;
      }
    }
  }
  int moved = 0;
  if (changed) {
    std::vector<std::string> lines;
    if (!template_generate(t, object, b.width, lines)) tell_fault(t);
    else if (!lines.empty()) moved = replace_block(b, reopen ? old_lines : 0, lines);
  }
  redraw_window();
  return moved;
}

int object_block_command() {
  EditBuffer& b = buf();
  if (!specification(b) || (b.flags & kBufReadOnly)) {
    alarm();
    return 0;
  }
  KeyHelp keys(kKeysBlockList);
  int current = 0;
  for (bool first = true;; first = false) {
    std::vector<BlockEntry> blocks = blocks_of(b);
    std::vector<std::string> items;
    for (const BlockEntry& e : blocks) {
      size_t eq = e.value.find('=');
      items.push_back(eq == std::string::npos ? e.value : e.value.substr(eq + 1));
    }
    items.push_back(dialog_text(0));
    if (blocks.empty() && first) tell(kPanelObjectNoBlocks, {});
    int k = list_keys(items, current, 1, 40, std::min(text_height(), static_cast<int>(items.size()) + 2), [](int) {}, true);
    redraw_window();
    if (k == kKeyAccept) return 1;
    if (k < 0 || k == kKeyCancel || k == kKeyEsc) return 0;
    if (k == kKeyDelete || k == kKeyDel || k == kKeySave || k == kKeyImport || k == kKeyRenumber) continue;
    size_t at = static_cast<size_t>(current);
    if (k == kKeyEnter && at < blocks.size()) {
      go_to_line(blocks[at].line);
      object_dialog(blocks[at].tpl, object_of(blocks[at].value), true);
      continue;
    }
    if (blocks.size() >= static_cast<size_t>(kBlocksMost)) {
      alarm();
      continue;
    }
    std::string tpl, name;
    if (!template_pick(blocks, tpl, name)) {
      redraw_window();
      continue;
    }
    // Before the block under the cursor, or at the end.
    if (at < blocks.size()) go_to_line(blocks[at].line);
    else go_end_line();
    object_dialog(tpl, name, false);
  }
}

}  // namespace zq::editor_detail
