/*
 * Corrects the texts of a questionnaire's records in place, keeping the length of each record.
 * IREDIT claims and loads the questionnaire, then the lists lead from question to item to record,
 * and edit_record passes the changed line to iredit_record_store. Reading and writing go through
 * the VQ channel, whose buffer is shared, so records are copied out before they are worked on. The
 * question buffer in qrec_state is shared too, and a write marks its record copy as old. Column
 * positions depend on the width of the loaded questionnaire, so the helpers need one loaded.
 */
#include "spec/tools/iredit.h"

#include <algorithm>
#include <cstring>

#include "runtime/files/channels.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/eventloop.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"
#include "spec/compiler/claim.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/qrec.h"

namespace zq {

namespace {

constexpr int kLineColumns = 79, kQuestionColumns = 78;
// The order is that of the bits in an F item: letter k is shown when bit k is set.
constexpr char kAttributeLetters[] = "ELsSDCX";

int width() { return loaded_questionnaire().width; }
size_t col(int k) { return static_cast<size_t>(field_col_w(k, width())); }

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Writes over what is there and first fills any gap with blanks, so fields can be placed at fixed
// columns in a short line.
void put_at(std::string& line, size_t at, const std::string& text) {
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

// Right-aligned: with a width of 4, 37 becomes two blanks and "37". A number with more digits than
// the width keeps them all.
std::string number(int n) {
  std::string s = std::to_string(n);
  return s.size() < static_cast<size_t>(width()) ? std::string(static_cast<size_t>(width()) - s.size(), ' ') + s : s;
}

int vq_channel() { return job_state().files[kKindVQ].channel; }

// Record 0 and a channel that is not open give false. The copy takes the full record length, zero
// bytes included, since code entries are separated by them.
bool read_record(uint32_t r, std::string& out) {
  int ch = vq_channel();
  if (ch <= 0 || r == 0 || rec_access_long(kGet, ch, static_cast<int32_t>(r)) != 1) return false;
  const FCB& f = GetFCB(ch);
  out.assign(f.buffer, f.record_length);
  return true;
}

bool write_record(uint32_t r, const std::string& bytes) {
  int ch = vq_channel();
  if (ch <= 0) return false;
  FCB& f = GetFCB(ch);
  // Fewer bytes than a record would leave the rest of the buffer as it was, so callers pass a
  // record of full length.
  std::memcpy(f.buffer, bytes.data(), std::min<size_t>(bytes.size(), f.record_length));
  bool ok = rec_access_long(kPut, ch, static_cast<int32_t>(r)) == 1;
  qrec_state().text_record = 0;  // the question buffer's copy of a record is old now
  return ok;
}

// Where the editable text of a record begins: after a text line's '/',
// or at field 11 of any other line.
size_t editable_from(const std::string& record) {
  if (!record.empty() && record[0] == '/') return 1;
  return col(11);
}

// The cast keeps bytes from 128 up out of the test; as negative chars they would count as below
// the blank. A tab is refused.
bool has_control(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    unsigned char b = static_cast<unsigned char>(c);
    return b < ' ' || b == 127;
  });
}

// The byte range of code entry `field` in a record: [at, zero).
bool entry_range(const std::string& record, int field, size_t& at, size_t& zero) {
  // Entries follow one another, each closed by a zero byte. In "ab", zero, "cd", zero, entry 1 has
  // at 3 and zero 5. An entry without its closing zero is not accepted.
  at = 0;
  for (int k = 0; k < field; ++k) {
    size_t z = record.find('\0', at);
    if (z == std::string::npos) return false;
    at = z + 1;
  }
  zero = record.find('\0', at);
  return zero != std::string::npos;
}

std::string store_code(int n, const QItem& item, const std::string& line) {
  // The high byte of count is the item's first entry in the record: a count of 0x0302 with n 1
  // gives entry 4. An open list starts at entry 0.
  int field = (item.count == kOpenList ? 0 : item.count >> 8) + n;
  std::string record;
  size_t at = 0, zero = 0;
  if (!read_record(item.record, record) || !entry_range(record, field, at, zero))
    return "the record holds no code entry to correct";
  std::string old = record.substr(at, zero - at);
  size_t bar = old.find('|');
  if (bar == std::string::npos) return "the code entry has no label mark";
  // The character before the label columns is not taken from the edited line, so it is kept from
  // the old entry.
  char f2 = bar > 0 ? old[0] : ' ';
  // A line cut short by the user is padded, so missing columns read as blanks.
  std::string cols = line.size() > col(3) ? line.substr(col(3), col(11) - col(3)) : std::string();
  cols.resize(col(11) - col(3), ' ');
  std::string pre = rtrim(std::string(1, f2) + cols);
  std::string text = line.size() > col(11) ? line.substr(col(11)) : std::string();
  std::string entry = pre + "|" + rtrim(text);
  // Must come before the resize below, which would otherwise cut off the label mark and leave an
  // entry that cannot be corrected again.
  if (pre.size() + 1 > old.size()) return "the label columns are longer than the code's place";
  // The entry keeps its exact length, so the zero byte and the entries after it do not move. In a
  // place of 10 bytes with 4 before the mark, 5 remain for the text; a longer one is cut.
  entry.resize(old.size(), ' ');
  record.replace(at, old.size(), entry);
  return write_record(item.record, record) ? std::string() : std::string("the record could not be written");
}

}  // namespace

std::string iredit_item_line(const QItem& it) {
  std::string line(1, it.kind);
  // count holds one less than the number of records, so 0 stands for one.
  int count = it.count + 1;
  switch (it.kind) {
    case 'Q':
    case '=':
      put_at(line, 1, number(it.first));
      put_at(line, 31, std::to_string(count));
      break;
    case 'C':
      // The low byte is the distance to the last code: a first code of 5 and a low byte of 3 show
      // 8. An open list or a single code shows no last code.
      if (it.count != kOpenList && (it.count & 0xFF) > 0) put_at(line, 23, number(it.first + (it.count & 0xFF)));
      break;
    case 'F': {
      put_at(line, 13, number(it.first));
      std::string bits(7, '-');
      for (int k = 0; k < 7; ++k)
        if (it.record & (1u << k)) bits[static_cast<size_t>(k)] = kAttributeLetters[k];
      put_at(line, 31, bits);
      break;
    }
    default: put_at(line, 31, std::to_string(count)); break;
  }
  line.resize(kLineColumns, ' ');
  return line;
}

// Several codes share one record, so a code's line is built from its entry, whereas the other
// kinds have one record for each n. A record that cannot be read gives an empty text.
std::string iredit_record_text(int n, const QItem& item) {
  if (item.kind == 'C') {
    int field = (item.count == kOpenList ? 0 : item.count >> 8) + n;
    job_record_line(field, item.first + n, kKindVQ, item.record, 0);
    return qrec_state().built;
  }
  std::string record;
  if (!read_record(item.record + static_cast<uint32_t>(n), record)) return {};
  return rtrim(record);
}

std::string iredit_editable(int n, const QItem& item) {
  std::string text = iredit_record_text(n, item);
  // A code line is offered whole, because store_code reads both its label columns and its text by
  // column.
  if (item.kind == 'C') return text;
  // The min keeps substr from throwing when the trimmed record ends before its editable part.
  return text.substr(std::min(text.size(), editable_from(text)));
}

// Returns an empty string when the text is stored, otherwise the reason for the refusal.
std::string iredit_record_store(int n, const QItem& item, const std::string& text) {
  // Tested before all else: a zero byte in a code's text would split its entry and shift the ones
  // after it.
  if (has_control(text)) return "a text may not hold control characters";
  if (item.kind == 'F') return "code attributes are not texts";
  if (item.kind == 'C') return store_code(n, item, text);
  uint32_t r = item.record + static_cast<uint32_t>(n);
  std::string record;
  if (!read_record(r, record)) return "the record cannot be read";
  // Taken from the stored record and not from the typed text, so the bytes before the editable
  // part stay as they are.
  size_t from = editable_from(record);
  // The record keeps its length: blanks after a shorter text, a longer one cut.
  std::string now = record.substr(0, from) + text;
  now.resize(record.size(), ' ');
  return write_record(r, now) ? std::string() : std::string("the record could not be written");
}

namespace {

// One record edited on one line: the text kept, changed, or refused.
void edit_record(int n, const QItem& item) {
  if (item.kind == 'F') {
    alarm_beep();
    return;
  }
  std::string now = iredit_editable(n, item);
  StrVar text(vec_copy(now));
  int answer;
  {
    OpenWindow w(form_dialog_open());
    answer = form(kPanelIreditEdit, {text});
  }
  if (answer == kPanelCancelled || answer == kFormInputEnded) return;
  std::string edited(text.view());
  // An unchanged text ends here without a write to the file.
  if (edited == now) return;
  if (std::string why = iredit_record_store(n, item, edited); !why.empty()) {
    StrVar w(vec_copy(why));
    form_window(kPanelIreditRefused, {w});
  }
}

void item_records(const QItem& item, const std::string& qline) {
  // With a single record or an open list there is nothing to choose from, so the edit opens at
  // once.
  if (item.count == 0 || item.count == kOpenList) {
    edit_record(0, item);
    return;
  }
  // In a C item only the low byte counts codes: 0x0302 gives 3 rows.
  int count = item.kind == 'C' ? (item.count & 0xFF) + 1 : item.count + 1;
  int at = 0;
  for (;;) {
    // Read again on each pass, so the list shows what was really stored, including a text that was
    // cut.
    std::vector<std::string> rows;
    for (int n = 0; n < count; ++n) rows.push_back(iredit_record_text(n, item).substr(0, kLineColumns));
    StrVar head(vec_copy(qline));
    if (ui_screen()) window_cls();
    form(kPanelIreditRecords, {head});
    if (form_list({7, 4, 2, 4}, rows, &at, {}) != 13) return;
    edit_record(at, item);
  }
}

void question_items(int qn) {
  const std::string& items = get_qrec(qn);
  QItem head = qitem_at(items, 0);
  // A question's first item must be of kind Q, since its record supplies the heading line for both
  // lists below.
  if (items.empty() || head.kind != 'Q') {
    int16_t q = static_cast<int16_t>(qn);
    form_window(kPanelIreditNoQuestion, {q});
    return;
  }
  std::string record;
  std::string qline = read_record(head.record, record) ? rtrim(record).substr(0, kQuestionColumns) : std::string();
  int count = qitem_count(items), at = 0;
  for (;;) {
    std::vector<std::string> rows;
    // Filled in step with rows, so the chosen row also picks the item.
    std::vector<QItem> list;
    for (int k = 0; k < count; ++k) {
      list.push_back(qitem_at(get_qrec(qn), k));
      rows.push_back(iredit_item_line(list.back()));
    }
    StrVar head_line(vec_copy(qline));
    if (ui_screen()) window_cls();
    form(kPanelIreditItems, {head_line});
    if (form_list({7, 4, 2, 4}, rows, &at, {}) != 13) return;
    load_qrec(qn);
    item_records(list[static_cast<size_t>(at)], qline);
  }
}

}  // namespace

int IREDIT(ModuleCall& call) {
  // Held as a local until the function returns, so the claim covers the whole edit. Without it
  // nothing is loaded.
  CompileClaim claim;
  if (!claim.take(questionnaire_path(' '))) {
    call.result = -1;
    return -1;
  }
  if (std::string why = questionnaire_load_checked(kLoadIndexOnly); !why.empty()) {
    StrVar f(vec_copy(job_state().files[kKindVQ].name)), w(vec_copy(why));
    form_window(kPanelIreditCannot, {f, w});
    call.result = -1;
    return -1;
  }
  const LoadedQuestionnaire& q = loaded_questionnaire();
  OpenWindow screen;
  if (ui_screen()) screen = OpenWindow(window_open(0, 0, 24, 79, kWinPlain, 0, 0));
  int at = 0;
  for (;;) {
    std::vector<std::string> rows;
    std::vector<int> numbers;
    // Question numbers start at 1 and end at ques - 2: a ques of 12 gives 1 to 10.
    for (int qn = 1; qn <= q.ques - 2; ++qn) {
      std::string record;
      // Questions without an index entry or that fail to load get no row, so numbers maps a row to
      // its question: if 2 is skipped, row 1 is question 3.
      if (q.qindex[static_cast<size_t>(qn)] == 0 || !load_qrec(qn)) continue;
      numbers.push_back(qn);
      rows.push_back(rtrim(qrec_state().line).substr(0, kQuestionColumns));
    }
    StrVar job(vec_copy(job_state().job_name)), file(vec_copy(q.file_name));
    int16_t count = static_cast<int16_t>(rows.size());
    if (ui_screen()) window_cls();
    form(kPanelIreditHead, {job, file, count});
    // With no questions the head is still shown before the loop ends.
    if (rows.empty() || form_list({6, 4, 2, 20}, rows, &at, {}) != 13) break;
    question_items(numbers[static_cast<size_t>(at)]);
  }
  // q refers to the loaded questionnaire, so it must not be used after this reset.
  loaded_questionnaire_reset();
  qrec_reset();
  return 1;
}

}  // namespace zq
