// The sample-record dialog's telephone numbers (each checked against the
// search indexes that hold it) and PARM_ items: the listing of view mode
// and the editor of change mode, with the hexadecimal editor for binary
// items.
#include <algorithm>
#include <cstdio>

#include "runtime/core/bytes.h"
#include "sample/dialog/hex_editor.h"
#include "sample/dialog/record_dialog.h"
#include "sample/index/textindex.h"
#include "shell/core/forms.h"
#include "shell/input/eventloop.h"
#include "shell/input/keys.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/picklist.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

constexpr FormListPlace kListPlace{3, 2, 2, 2, nullptr};
constexpr char kDelimiter = ';';
constexpr uint16_t kIndexOnlyMarks = 0x0002;  // the index only marks a changed number

std::string right(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Cuts the text at each delimiter. One is added at the end when it is missing, so "a;b" and "a;b;"
// both give two fields, and an empty text gives one empty field.
std::vector<std::string> cati_fields(std::string text) {
  if (text.empty() || text.back() != kDelimiter) text += kDelimiter;
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(kDelimiter, at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Closes each field with the delimiter, the last one too: "a;b" split and joined again comes back
// as "a;b;".
std::string cati_join(const std::vector<std::string>& fields) {
  std::string out;
  for (const std::string& f : fields) out += f + kDelimiter;
  return out;
}

// The indexes of field n (1-based) that have a name.
std::vector<std::pair<int, IndexDesc>> field_indexes(SMSDesc& d, int n) {
  std::vector<std::pair<int, IndexDesc>> out;
  for (int k = 0; k < SMSIndexCount(d); ++k) {
    IndexDesc x;
    if (SMSIndexDescGet(d, k, x) && x.field == n && !x.name.empty()) out.emplace_back(k, x);
  }
  return out;
}

// A new number for field n: true (message 2826 shown) when an index maps
// it to another record. The indexes take it when the record is saved.
bool number_taken(SMSDesc& d, uint32_t record, int n, const std::string& now) {
  for (const auto& [k, x] : field_indexes(d, n)) {
    // An empty number is never looked up, so clearing a field cannot clash with another record.
    uint32_t other = now.empty() ? 0 : index_lookup(d, k, now, 0);
    if (other != 0 && other != record) {
      StrVar name(vec_copy(x.name)), number(vec_copy(now));
      int32_t mine = static_cast<int32_t>(record), theirs = static_cast<int32_t>(other);
      form_window(kPanelRecordNumberUsed, {name, number, mine, theirs});
      return true;
    }
  }
  return false;
}

// Asks until a number is accepted or the panel is cancelled. For an added number the caller has
// already appended an empty field at n, and a cancel takes it off again. A refused number is not
// kept: the panel opens again with the value still in fields[n].
void number_edit(SMSDesc& d, RecordWork& w, std::vector<std::string>& fields, size_t n, bool added) {
  std::string old = added ? std::string() : fields[n];
  for (;;) {
    StrVar value(vec_copy(fields[n]));
    int32_t shown = static_cast<int32_t>(n + 1);
    int r = form_window(added ? kPanelRecordNumberAdd : kPanelRecordNumberEdit, {shown, value});
    if (r == kPanelCancelled) {
      if (added) fields.pop_back();
      return;
    }
    std::string now(value.view());
    // A number left as it was passes without a lookup.
    if (now == old || !number_taken(d, w.record, static_cast<int>(n + 1), now)) {
      fields[n] = now;
      return;
    }
  }
}

}  // namespace

void record_numbers(SMSDesc& d, RecordWork& w, bool change) {
  std::vector<std::string> fields = cati_fields(w.sections[kSecCati]);
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    for (size_t k = 0; k < fields.size(); ++k) lines.push_back(right(std::to_string(k + 1) + ":", 5) + " " + fields[k]);
    form(kPanelRecordNumbers);
    int r = change ? form_list(kListPlace, lines, &selected, {kKeyIns}) : form_list(kListPlace, lines, &selected, {});
    // In view mode the first return from the list ends the loop, whichever key it was.
    if (r == 0 || !change) break;
    if (r == kKeyIns) {
      fields.emplace_back();
      number_edit(d, w, fields, fields.size() - 1, true);
    } else if (r == 13 && selected >= 0 && static_cast<size_t>(selected) < fields.size()) {
      number_edit(d, w, fields, static_cast<size_t>(selected), false);
    }
  }
  if (!change) return;
  // The section as it stands goes through the same split and join before the comparison, so a
  // missing last ';' does not count as a change: "123" gives "123;" on both sides and stays "123".
  std::string text = cati_join(fields);
  // A record without numbers keeps the section as it was.
  if (text != cati_join(cati_fields(w.sections[kSecCati]))) w.sections[kSecCati] = text;
  w.phone = fields.empty() ? std::string() : fields[0];
}

// Compares the two texts field by field, since an index belongs to a field's position. From
// "111;222;" to "111;333;" the indexes of field 1 are left alone, and those of field 2 lose 222
// and gain 333.
void record_numbers_index(SMSDesc& d, uint32_t record, const std::string& was, const std::string& now) {
  if (was == now) return;
  std::vector<std::string> before = cati_fields(was), after = cati_fields(now);
  for (size_t n = 0; n < after.size(); ++n) {
    // A field beyond the end of the old text counts as empty, so its number is only added.
    std::string old = n < before.size() ? before[n] : std::string();
    if (old == after[n]) continue;
    for (const auto& [k, x] : field_indexes(d, static_cast<int>(n + 1))) {
      if (x.flags & kIndexOnlyMarks) continue;
      if (!old.empty()) index_remove(d, k, old, record);
      if (!after[n].empty()) index_add(d, k, after[n], record);
    }
  }
}

// ---- PARM_ items ----

bool parm_item_shown(int n) { return n == 3 || n == 11 || n == 14 || n == 16 || n == 17; }

// Items 15, 19 and 21 are text although the editor does not show them; the listing goes through
// all 21 and needs their kind.
int parm_item_kind(int n) { return n == 14 || n == 15 || n == 16 || n == 17 || n == 19 || n == 21 ? 1 : 0; }

std::vector<std::string> parm_listing(const std::string& parm) {
  std::vector<std::string> out;
  for (int n = 1; n <= 21; ++n) {
    std::string v = parm_get(parm, static_cast<uint16_t>(n));
    if (v.empty()) continue;
    std::string head = right(std::to_string(n), 2) + ":";
    if (parm_item_kind(n) == 1) {
      out.push_back(head + " \"" + v + "\"");
      continue;
    }
    for (size_t at = 0; at < v.size(); at += 16) {
      // Further lines of the same item begin with blanks as wide as the head, which keeps the
      // bytes in their columns.
      std::string line = at == 0 ? head : std::string(head.size(), ' ');
      for (size_t k = at; k < v.size() && k < at + 16; ++k) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(v[k]));
        line += b;
      }
      out.push_back(line);
    }
  }
  return out;
}

namespace {

// Two digits a byte, without blanks. The bytes are taken as unsigned, as a negative char would be
// widened and print more than two digits.
std::string hex_text(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

// Reads digits back in pairs and passes over everything else, so "4A 6f" gives two bytes. A digit
// left without a partner is dropped: "4A6" gives one byte.
std::string hex_bytes(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  std::string out;
  for (size_t k = 0; k + 1 < digits.size(); k += 2)
    out += static_cast<char>(std::stoi(digits.substr(k, 2), nullptr, 16));
  return out;
}

void hex_draw(const HexEditor& e) {
  window_cls();
  // The <= gives one row more when the length is a multiple of 16, so 16 bytes take two rows and
  // the cursor has a place after the last byte.
  for (size_t row = 0; row * 16 <= e.bytes.size(); ++row) {
    std::string line;
    for (size_t k = row * 16; k < e.bytes.size() && k < row * 16 + 16; ++k) {
      char b[4];
      std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(e.bytes[k]));
      line += b;
    }
    locate(static_cast<int>(row) + 2, 2);
    window_write(line.data(), static_cast<int>(line.size()));
  }
  locate(static_cast<int>(e.cursor / 32) + 2, 2 + static_cast<int>((e.cursor % 32) / 2 * 3 + e.cursor % 2));
}

// The binary item edited: true with the new bytes.
bool hex_edit(std::string& bytes) {
  // Without a screen the bytes are asked for as one line of hexadecimal text.
  if (!ui_screen()) {
    StrVar value(vec_copy(hex_text(bytes)));
    if (form(kPanelRecordParmText, {value}) == kPanelCancelled) return false;
    bytes = hex_bytes(std::string(value.view()));
    return true;
  }
  // The editor works on its own copy; the caller's bytes change only when the result is
  // kHexAccept.
  HexEditor e{bytes, 0};
  int window = form_message_open(kMsgHexWindow);
  int result = 0;
  while (result == 0) {
    form(kPanelRecordHexHeading);
    hex_draw(e);
    int key = get_key(1);
    if (key < 0) key = kKeyEsc;
    result = hex_editor_key(e, key);
    // A refused key only sounds the alarm; the result goes back to 0 so that the editing
    // continues.
    if (result == kHexAlarm) {
      alarm_beep();
      result = 0;
    }
  }
  form_window_close(window);
  if (result != kHexAccept) return false;
  bytes = e.bytes;
  return true;
}

}  // namespace

void record_parameters(RecordWork& w, bool change) {
  // A reference into the working copy: each accepted item is in it at once, and leaving the list
  // later does not take it back.
  std::string& parm = w.sections[kSecParm];
  if (!change) {
    int32_t record = static_cast<int32_t>(w.record);
    form(kPanelRecordParmList, {record});
    int selected = 0;
    form_list(kListPlace, parm_listing(parm), &selected, {});
    return;
  }
  int selected = 0;
  for (;;) {
    std::vector<std::string> lines;
    std::vector<int> items;
    for (int n = 1; n <= 21; ++n) {
      if (!parm_item_shown(n)) continue;
      std::string v = parm_get(parm, static_cast<uint16_t>(n));
      // The list shows at most the first 24 bytes of a binary item; the editor gets the whole
      // item.
      std::string shown = parm_item_kind(n) ? v : hex_text(v.substr(0, 24));
      lines.push_back(right(std::to_string(n), 2) + " " + msg_line(kMsgParmLabels, n - 1) + ": " + shown);
      // Keeps the item number of each line, since the shown items are not numbered in sequence.
      items.push_back(n);
    }
    form(kPanelRecordParms);
    if (form_pick(lines, &selected, kPickSearchLine) != 13) return;
    int n = items[static_cast<size_t>(selected)];
    std::string v = parm_get(parm, static_cast<uint16_t>(n));
    if (parm_item_kind(n) == 1) {
      StrVar value(vec_copy(v));
      if (form(kPanelRecordParmText, {value}) == kPanelCancelled) continue;
      v = std::string(value.view());
    } else if (!hex_edit(v)) {
      continue;
    }
    // PARM_ rebuilt from items 1 to 21, empty items left out.
    std::string rebuilt;
    for (int k = 1; k <= 21; ++k) {
      std::string item = k == n ? v : parm_get(parm, static_cast<uint16_t>(k));
      if (!item.empty()) rebuilt = parm_set(rebuilt, static_cast<uint16_t>(k), item);
    }
    // Replaced only after the loop, which still reads the other items from the old text.
    parm = rebuilt;
  }
}

}  // namespace zq
