// The current question's record, its code entries and the lookups in it.
#include "spec/questionnaire/qrec.h"

#include <algorithm>
#include <cctype>

#include "casedata/qdt/qdt.h"
#include "runtime/files/channels.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/openlist.h"

namespace zq {

namespace {

// Holds one question of the loaded questionnaire in the shared state g_qrec and answers lookups in
// it. load_qrec joins the question's item records; job_record_line picks one entry of a code
// record and rebuilds it as a line in built, from which code_has_s and question_codes cut their
// columns. Texts of open lists come from the case data file instead. Lookups without a question
// number use the question loaded last, so load_qrec must come first.
QuestionRecordState g_qrec;

// A record of the source: the compiled file (through the loader, cache
// included) or the extra channel.
bool source_record(int source, uint32_t record, std::string& out) {
  if (source == 0) return vq_record(record, out);
  int ch = g_qrec.extra_channel;
  if (ch <= 0 || record == 0 || rec_access_long(kGet, ch, static_cast<int32_t>(record)) != 1) return false;
  const FCB& f = GetFCB(ch);
  out.assign(f.buffer, f.record_length);
  return true;
}

// True once the item grid shows a blank kind inside the bytes read.
bool items_end(const std::string& items) {
  // Items may straddle records, so the joined bytes are tested: with 80-byte records item 11
  // starts at byte 77 and ends in the second record.
  for (size_t at = 0; at < items.size(); at += kItemBytes)
    if (items[at] == ' ') return true;
  return false;
}

std::string trimmed(std::string s) {
  size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

}  // namespace

QuestionRecordState& qrec_state() { return g_qrec; }
void qrec_reset() { g_qrec = QuestionRecordState{}; }

bool load_qrec(int qn) {
  QuestionRecordState& s = g_qrec;
  const LoadedQuestionnaire& q = loaded_questionnaire();
  s.last_answer_position = -1;
  int source = s.extra_count > 0 && qn > s.extra_count ? 1 : 0;
  uint64_t key = q.generation;
  // A failed load is remembered too: its items are empty, so asking again returns false without
  // reading.
  if (qn == s.qn && source == s.source && key == s.load_generation && s.qn != 0) return !s.items.empty();
  s.qn = qn;
  s.source = source;
  s.load_generation = key;
  // A record number means something only within its file, so the code record kept by
  // job_record_line is dropped here.
  s.text_record = 0;
  s.items.clear();
  s.line.clear();
  s.item_count = 0;
  uint32_t first = qn > 0 && static_cast<size_t>(qn) < q.qindex.size() ? q.qindex[static_cast<size_t>(qn)] : 0;
  if (first == 0) return false;
  // index is the largest item count plus one, so the limit leaves room for the closing blank and
  // ends the loop on a list without one: index 5 gives 36 bytes.
  size_t most = static_cast<size_t>(std::max(q.index, 1)) * kItemBytes + 1;
  std::string rec;
  for (uint32_t r = first; !items_end(s.items) && s.items.size() < most; ++r) {
    if (!source_record(source, r, rec)) break;
    s.items += rec;
  }
  s.item_count = qitem_count(s.items);
  // The end question counts as loaded, but its line stays empty.
  if (s.items.empty() || s.items[0] == 'E') return !s.items.empty();
  QItem head = qitem_at(s.items, 0);
  if (!source_record(source, head.record, s.line)) s.line.clear();
  return true;
}

const std::string& get_qrec(int qn) {
  load_qrec(qn);
  return g_qrec.items;
}

QItem qrec_item_at(int k) {
  if (k < 0 || k >= g_qrec.item_count) return QItem{};
  return qitem_at(g_qrec.items, k);
}

int job_record_line(int field, int number, int kind, uint32_t record, int flag) {
  QuestionRecordState& s = g_qrec;
  const int w = loaded_questionnaire().width;
  s.rest.clear();
  std::string line = "C" + std::to_string(number);
  if (line.size() < static_cast<size_t>(field_col_w(2, w))) line.resize(static_cast<size_t>(field_col_w(2, w)), ' ');
  // A code added to an open list has no entry in the compiled file: only its number and text are
  // built, without filter, separator or strip set.
  if (record == 0) {
    line.resize(static_cast<size_t>(field_col_w(11, w)), ' ');
    QItem head = qitem_at(s.items, 0);
    s.built = line + open_list_text(head.first, number);
    return 0;
  }
  int source = kind == kKindVQ ? s.source : 0;
  // Entries of one block share a record, so its text is kept between calls; an unreadable record
  // is kept as empty text.
  if (record != s.text_record || source != s.text_source) {
    std::string rec;
    if (!source_record(source, record, rec)) rec.clear();
    s.text = trimmed(rec);
    s.text_record = record;
    s.text_source = source;
  }
  const std::string& t = s.text;
  if (!s.line_filter.empty() && s.line_filter[0] != ':') {
    // The wanted text ends at ';' and matches in either letter case. On a refusal built still
    // holds the previous line.
    std::string want = s.line_filter.substr(0, s.line_filter.find(';'));
    auto eq = [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); };
    if (std::search(t.begin(), t.end(), want.begin(), want.end(), eq) == t.end()) return 1;
  }
  size_t at = 0;
  // Passes over field entries, each ended by a zero byte; when the record has fewer, at stops at
  // its end and the entry comes out empty.
  for (int k = 0; k < field && at < t.size(); ++k) {
    size_t z = t.find('\0', at);
    at = z == std::string::npos ? t.size() : z + 1;
  }
  size_t bar = t.find('|', at);
  size_t zero = t.find('\0', at);
  if (zero == std::string::npos) zero = t.size();
  // A '|' beyond the zero belongs to a later entry; this one then has columns but no text.
  if (bar == std::string::npos || bar > zero) bar = zero;
  line.resize(static_cast<size_t>(field_col_w(2, w)), ' ');
  line.append(t, at, bar - at);
  std::string text = bar < zero ? t.substr(bar + 1, zero - bar - 1) : std::string();
  if (s.separator != 0) {
    size_t sep = text.find(s.separator);
    if (sep != std::string::npos) {
      s.rest = text.substr(sep + 1);
      text.resize(sep);
    }
  }
  // Done after the split, so rest keeps the characters that strip takes out of text.
  if (flag) text = vstr_remove_chars(text, s.strip);
  if (line.size() < static_cast<size_t>(field_col_w(11, w))) line.resize(static_cast<size_t>(field_col_w(11, w)), ' ');
  s.built = line + text;
  return 0;
}

uint16_t qrec_item(int code) {
  // Item 0 is the head. In an 'F' item the record word holds the attribute bits, not a record
  // number.
  for (int k = 1; k < g_qrec.item_count; ++k) {
    QItem it = qitem_at(g_qrec.items, k);
    if (it.kind == 'F' && it.first == code) return it.record;
  }
  return 0;
}

int code_has_s(int code) {
  QuestionRecordState& s = g_qrec;
  const int w = loaded_questionnaire().width;
  for (int k = 1; k < s.item_count; ++k) {
    QItem it = qitem_at(s.items, k);
    if (it.kind != 'C') continue;
    int offset = code - it.first;
    // Tested before the low byte is used: 0xFFFF would otherwise pass for a block of 256 codes.
    if (it.count == kOpenList) {
      if (s.no_open_lists) {
        form_window(kPanelOpenListRefused);
        return kCodeHasSRefused;
      }
      int first = 0, count = 0;
      // Without a directory count is 0, so after the message no code matches and the search goes
      // on.
      if (!code_list_range(qdt_state().job_files[0], qitem_at(s.items, 0).first, first, count))
        form_window(kPanelNoCodeLists);
      offset = code - first;
      if (offset < 0 || offset >= count) continue;
      return 0;  // an open list's codes are plain codes
    }
    // The low byte is the number of codes less one, the high byte the entries to skip. With first
    // code 5 and count 0x0203, code 7 has offset 2 and is entry 4, counted from 0.
    if (offset < 0 || offset > (it.count & 0xFF)) continue;
    job_record_line((it.count >> 8) + offset, code, kKindVQ, it.record, 0);
    const std::string& line = s.built;
    size_t f2 = static_cast<size_t>(field_col_w(2, w)), f3 = static_cast<size_t>(field_col_w(3, w));
    if (line.size() <= f2 || line[f2] != '=') return 0;
    size_t end = line.find(' ', f3);
    std::string word = f3 < line.size() ? line.substr(f3, end == std::string::npos ? std::string::npos : end - f3) : "";
    size_t at = word.find('S');
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  }
  return 1;
}

std::string de_title(std::string_view name) {
  std::string n(name);
  size_t slash = n.find_last_of("/\\:");
  size_t dot = n.rfind('.');
  // Only a dot after the last path separator starts an extension. "JOB_A.VQ" becomes "D/E: JOB".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n.resize(dot);
  if (n.size() >= 2 && n[n.size() - 2] == '_') n.resize(n.size() - 2);
  return "D/E: " + n;
}

std::string vstr_remove_chars(std::string_view text, std::string_view set) {
  std::string out;
  for (char c : text)
    if (set.find(c) == std::string_view::npos) out += c;
  return out;
}

std::vector<std::string> question_text_lines(int qn) {
  std::vector<std::string> out;
  if (!load_qrec(qn)) return out;
  QItem head = qrec_item_at(0);
  for (uint32_t r = head.record + 1u; r <= static_cast<uint32_t>(head.record) + head.count; ++r) {
    std::string rec;
    if (!vq_record(r, rec)) break;
    if (rec.empty() || rec[0] != '/') continue;
    out.push_back(trimmed(rec.substr(1)));
  }
  return out;
}

namespace {

// The codes of question qn's open list in the case data file above its
// first code, in code order.
void open_list_codes(int qn, int shown, std::vector<QuestionCode>& out) {
  int first = 0, count = 0;
  if (!code_list_range(qdt_state().job_files[0], qn, first, count)) return;
  // Starts after shown, which the caller has already taken from the compiled block: first 5, count
  // 3 and shown 5 give codes 6 and 7.
  for (int code = std::max(first, shown + 1); code < first + count; ++code)
    out.push_back({code, open_list_text(qn, code), std::string()});
}

}  // namespace

std::string summary_label(std::string_view summary) {
  std::string_view s = summary.substr(0, summary.find('\t'));
  if (!s.empty() && s[0] == '#') {
    size_t i = 1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    s = s.substr(i < s.size() ? i + 1 : i);  // the number and the separator after it
  }
  // The last '(' opens the highest code, so brackets inside the label survive: "#7 Cars (new)(4)M"
  // gives "Cars (new)".
  size_t open = s.rfind('(');
  if (open != std::string_view::npos) s = s.substr(0, open);
  return std::string(s);
}

std::vector<QuestionCode> question_codes(int qn) {
  std::vector<QuestionCode> out;
  if (!load_qrec(qn)) return out;
  const int col = field_col_w(11, loaded_questionnaire().width);
  for (int k = 1; k < qrec_state().item_count; ++k) {
    QItem it = qrec_item_at(k);
    if (it.kind != 'C') continue;
    bool open = it.count == kOpenList;
    // An open list's block holds its first code; the codes added while
    // interviewing are in the case data file's list.
    int codes = open ? 1 : (it.count & 0xFF) + 1;
    // 0xFFFF is a mark, not two byte counts, so an open block skips no entries.
    int skip = open ? 0 : it.count >> 8;
    for (int c = 0; c < codes; ++c) {
      if (job_record_line(skip + c, it.first + c, kKindVQ, it.record, 0) != 0) continue;
      const std::string& built = qrec_state().built;
      size_t f8 = static_cast<size_t>(field_col_w(8, loaded_questionnaire().width));
      size_t f10 = static_cast<size_t>(field_col_w(10, loaded_questionnaire().width));
      std::string marks = built.size() > f8 ? built.substr(f8, std::min(built.size(), f10) - f8) : std::string();
      marks.erase(std::remove(marks.begin(), marks.end(), ' '), marks.end());
      out.push_back({it.first + c, built.size() > static_cast<size_t>(col) ? trimmed(built.substr(static_cast<size_t>(col))) : std::string(), marks});
    }
    if (open) open_list_codes(qrec_item_at(0).first, it.first, out);
  }
  return out;
}

}  // namespace zq
