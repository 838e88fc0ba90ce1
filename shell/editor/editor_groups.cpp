// Insert groups made and edited in the current line: a number sequence, a
// label number, a hidden text, a value text, a table line's text, a
// question (picked from the question list), a numbered text's number
// (picked from the numbered texts), a formatted
// text and an answer area. Each is asked on the row beside the line with
// its help in the prompt window (an answer area takes its width of 5
// without asking), must fit between the cursor and the end of its fixed
// field, and goes in at the cursor, the field cut back to its width. A
// formatted text or an answer area keeps the width written after its byte
// 0xFF apart from what is asked; both go only on "/" lines of a
// questionnaire and on the editor's own prompt lines.
#include <algorithm>
#include <cstdlib>

#include "shell/editor/editor_detail.h"
#include "shell/editor/linecursor.h"
#include "shell/editor/renumber_detail.h"
#include "shell/input/linefields.h"

namespace zq::editor_detail {

namespace {

struct GroupKind {
  int key;
  char kind;
  int help;    // the help entry shown while it is asked (0 none)
  int label;   // the prompt line's label
};
constexpr GroupKind kKinds[] = {
    {kKeyGroupSequence, '<', 8, 11}, {kKeyGroupLabel, 'L', 0, 9},      {kKeyGroupHidden, '!', 9, 12},
    {kKeyGroupValue, 'V', 10, 13},   {kKeyGroupTable, 'B', 11, 14},    {kKeyGroupText, 'T', 0, 0},
    {kKeyGroupFormatted, '^', 13, 18}, {kKeyGroupAnswer, 'A', 0, 0},  {kKeyGroupQuestion, 'Q', 0, 0},
};
constexpr char kWidthByte = '\xFF';
constexpr const char* kNewAnswerArea = "\xFF" "5";

const GroupKind* kind_of(int key, char kind) {
  for (const GroupKind& k : kKinds)
    if (k.key == key || (kind && k.kind == kind)) return &k;
  return nullptr;
}

bool allowed_here(const EditBuffer& b, char kind) {
  if (kind == '^' || kind == 'A')
    return (b.flags & kBufPrompt) || (b.file_type == kFileQuestionnaire && !b.text.empty() && b.text[0] == '/');
  if (kind != 'B') return true;
  return b.file_type == kFileTables && !b.text.empty() && b.text[0] == 'T' && col_field(b.column) == 9;
}

// A numbered text picked from the list (its number), with the text whose
// number is `number` chosen first: false when none is picked.
bool pick_text_number(std::string& number) {
  std::string picked = text_pick(number, 1);
  if (picked.empty()) return false;
  number = picked;
  return true;
}

// The content asked (a label number gets two digits at least and may not
// be 0): false when asked off or refused.
bool ask_content(const EditBuffer& b, const GroupKind& k, std::string& content) {
  if (k.kind == 'T') return pick_text_number(content);
  if (k.kind == 'Q') return !(content = question_pick(content)).empty();
  if (k.kind == 'A') return true;
  // An explicit width stays apart while the text is asked.
  std::string width;
  if (size_t ff = content.find(kWidthByte); k.kind == '^' && ff != std::string::npos) {
    width = content.substr(ff);
    content.erase(ff);
  }
  if (k.help) show_help_entry(k.help);
  bool asked = prompt_line(content, k.label, !content.empty(), popup_row(b));
  if (!asked || content.empty()) return false;
  content += width;
  if (k.kind == 'L') {
    if (content.find_first_not_of("0123456789") != std::string::npos || std::atoi(content.c_str()) == 0) return false;
    if (content.size() == 1) content.insert(0, "0");
  }
  return true;
}

// The group goes in at the cursor; a new one's columns pushed past the end
// of the cursor's fixed field are cut (the text field has no end).
void insert_group(EditBuffer& b, char kind, const std::string& content, bool cut) {
  int field = col_field(b.column);
  size_t at = b.offset;
  std::string group = mark_stored(kMarkGroupOpen) + kind + content + mark_stored(kMarkGroupClose);
  b.text.insert(at, group);
  int width = group_width(b.text, at);
  // A part of a "/" line (kBufPrompt) is text from its first column.
  if (cut && field < kLastField && width > 0 && !(b.flags & kBufPrompt)) {
    int next = field_col_w(field + 1, b.width);
    size_t a = renumber_detail::col_offset(b.text, next), z = renumber_detail::col_offset(b.text, next + width);
    b.text.erase(a, z - a);
  }
  if (!cursor_to_offset(at + group.size())) cursor_to_offset(at);
  editor_state().wanted = b.column;
  draw_line(b);
}

// A new group of a kind at the cursor (content: the default asked).
// The columns a group of the kind and content takes.
int width_of(const EditBuffer& b, char kind, const std::string& content) {
  std::string group = mark_stored(kMarkGroupOpen) + kind + content + mark_stored(kMarkGroupClose);
  ScopedValue<int> width(line_fields_state().width, b.width);
  return group_width(group, 0);
}

bool fits(const EditBuffer& b, int width) {
  return (b.flags & kBufPrompt) || col_field(b.column) >= kLastField || layout_field_end_col() + 1 >= b.column + width;
}

void make_group(EditBuffer& b, const GroupKind& k, std::string content) {
  if (k.kind == 'A') content = kNewAnswerArea;
  // A text's width is known once it is asked; the others' before.
  bool sized_by_text = k.kind == '^';
  if ((!b.channel && !(b.flags & kBufPrompt)) || !allowed_here(b, k.kind) || (!sized_by_text && !fits(b, width_of(b, k.kind, content)))) {
    alarm();
    return;
  }
  if (!ask_content(b, k, content)) {
    draw_line(b);
    return;
  }
  if (sized_by_text && !fits(b, width_of(b, k.kind, content))) {
    alarm();
    draw_line(b);
    return;
  }
  insert_group(b, k.kind, content, true);
}

// 589 on a group: made again with its kind and content as the defaults;
// the old one stays when the new one is asked off.
void edit_group(EditBuffer& b) {
  size_t at = b.offset;
  if (mark_code_at(b.text, at) != kMarkGroupOpen || at + 2 >= b.text.size()) {
    alarm();
    return;
  }
  size_t end = group_end(b.text, at);
  const GroupKind* k = kind_of(0, b.text[at + 2]);
  if (!k || end < at + 5) {
    alarm();
    return;
  }
  std::string old = b.text.substr(at, end - at), content = old.substr(3, old.size() - 5);
  b.text.erase(at, end - at);
  if (!ask_content(b, *k, content)) {
    b.text.insert(at, old);
    draw_line(b);
    return;
  }
  // The same kind has the same width: it takes the old one's place.
  insert_group(b, k->kind, content, false);
}

}  // namespace

bool group_command(int key) {
  EditBuffer& b = buf();
  if (key == kKeyNumberedText) {
    insert_text_command();
    return true;
  }
  if (key == kKeyEditGroup) {
    // On a "/" line away from a group it is the conditional texts' editor.
    if (b.file_type == kFileQuestionnaire && !b.text.empty() && b.text[0] == '/' &&
        mark_code_at(b.text, b.offset) != kMarkGroupOpen)
      conditional_text_command();
    else edit_group(b);
    return true;
  }
  const GroupKind* k = kind_of(key, 0);
  if (!k) return false;
  make_group(b, *k, "");
  return true;
}

}  // namespace zq::editor_detail
