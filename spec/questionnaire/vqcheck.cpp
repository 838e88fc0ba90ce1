// The check of the question records and what they point to, as the
// readers (qrec.cpp) take them.
#include "spec/questionnaire/vqcheck.h"

#include <algorithm>
#include <string_view>

#include "spec/questionnaire/loader.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

namespace {

struct Body {
  const LoadedQuestionnaire& q;
  uint32_t records;
  // A record of the body: after the header, before the tables.
  bool holds(uint32_t r) const { return r >= 2 && r < static_cast<uint32_t>(q.tables_start) && r <= records; }
  bool holds(uint32_t first, uint32_t more) const { return holds(first) && holds(first + more); }
};

std::string at_question(int qn, const std::string& what) { return "question " + std::to_string(qn) + ": " + what; }
std::string rec(uint32_t r) { return "record " + std::to_string(r); }

// The item list of a question as load_qrec reads it: empty with the fault
// in why when it cannot be read whole.
std::string item_list(const Body& b, int qn, std::string& why) {
  uint32_t first = b.q.qindex[static_cast<size_t>(qn)];
  size_t most = static_cast<size_t>(std::max(b.q.index, 1)) * kItemBytes + 1;
  std::string items, r;
  for (uint32_t at = first; items.size() < most; ++at) {
    if (!b.holds(at) || !vq_record(at, r)) {
      why = at_question(qn, "its item list from " + rec(first) + " runs out of the body at " + rec(at));
      return {};
    }
    items += r;
    for (size_t k = 0; k < items.size(); k += kItemBytes)
      if (items[k] == ' ') return items;
  }
  why = at_question(qn, "its item list in " + rec(first) + " has no end within " + std::to_string(b.q.index) + " items");
  return {};
}

// The record's text without trailing blanks.
std::string text_of(uint32_t r) {
  std::string t;
  if (!vq_record(r, t)) return {};
  t.resize(t.find_last_not_of(' ') == std::string::npos ? 0 : t.find_last_not_of(' ') + 1);
  return t;
}

// The head item: the question line (or the end question's "|" record) and
// the question's text pieces.
std::string head_fault(const Body& b, int qn, const QItem& head) {
  bool end = qn == b.q.ques - 1;
  if (head.kind != (end ? 'E' : 'Q') || head.first != qn)
    return at_question(qn, "its item list in " + rec(b.q.qindex[static_cast<size_t>(qn)]) + " does not begin with its own head");
  if (!b.holds(head.record, end ? 0 : head.count)) return at_question(qn, "its line lies outside the body (" + rec(head.record) + ")");
  std::string line = text_of(head.record);
  if (line.empty() || line[0] != (end ? '|' : 'Q')) return at_question(qn, rec(head.record) + " is not its question line");
  for (uint32_t r = head.record + 1u; !end && r <= static_cast<uint32_t>(head.record) + head.count; ++r) {
    std::string t = text_of(r);
    if (t.empty() || t[0] != '/') return at_question(qn, rec(r) + " is not a piece of its text");
  }
  return {};
}

// A code block: its record holds the entries it passes over and one for
// each of its codes, each with the '|' before its text and a zero after.
std::string code_fault(const Body& b, int qn, const QItem& it) {
  if (!b.holds(it.record)) return at_question(qn, "a code block lies outside the body (" + rec(it.record) + ")");
  if (it.count == kOpenList) return {};
  std::string t = text_of(it.record);
  int wanted = (it.count >> 8) + (it.count & 0xFF) + 1, found = 0;
  for (size_t at = 0; found < wanted; ++found) {
    size_t zero = t.find('\0', at);
    if (zero == std::string::npos || t.find('|', at) > zero) break;
    at = zero + 1;
  }
  if (found < wanted)
    return at_question(qn, "its code block in " + rec(it.record) + " holds " + std::to_string(found) + " whole entries of " +
                               std::to_string(wanted));
  return {};
}

// The kinds an item after the head may have: code blocks, code attributes,
// and the lines that give a question items of their own.
constexpr std::string_view kItemKinds = "CF=AGSV";

std::string item_fault(const Body& b, int qn, const QItem& it) {
  if (it.kind == 0 || kItemKinds.find(it.kind) == std::string_view::npos)
    return at_question(qn, "its item list in " + rec(b.q.qindex[static_cast<size_t>(qn)]) + " holds an item of no kind");
  if (it.kind == 'C') return code_fault(b, qn, it);
  if (it.kind == 'F') return {};
  if (!b.holds(it.record, it.count))
    return at_question(qn, "its " + std::string(1, it.kind) + " line lies outside the body (" + rec(it.record) + ")");
  return {};
}

std::string question_fault(const Body& b, int qn) {
  std::string why;
  std::string items = item_list(b, qn, why);
  if (!why.empty()) return why;
  int count = qitem_count(items);
  why = head_fault(b, qn, qitem_at(items, 0));
  for (int k = 1; k < count && why.empty(); ++k) why = item_fault(b, qn, qitem_at(items, k));
  return why;
}

// The tables and strings the load read: the group bases rise and stay
// within the group strings, and a question's summary names it.
std::string tables_fault(const LoadedQuestionnaire& q) {
  if (!q.t5.empty()) {
    for (int qn = 1; qn <= q.ques; ++qn) {
      uint16_t base = q.t5[static_cast<size_t>(qn)];
      if (base > q.gspecs - 1 || (qn > 1 && base < q.t5[static_cast<size_t>(qn - 1)]))
        return at_question(qn, "its group base " + std::to_string(base) + " in the tables cannot be");
    }
  }
  for (int qn = 1; qn < q.ques - 1 && static_cast<size_t>(qn) < q.summaries.size(); ++qn) {
    if (q.qindex[static_cast<size_t>(qn)] == 0) continue;
    const std::string& s = q.summaries[static_cast<size_t>(qn)];
    std::string mark = "#" + std::to_string(qn);
    bool named = s.compare(0, mark.size(), mark) == 0 && (s.size() == mark.size() || s[mark.size()] < '0' || s[mark.size()] > '9');
    // (A summary cut to its part after the tab names nothing to check.)
    if (!named && q.level != kLoadExport) return at_question(qn, "its summary in the tables is not its own");
  }
  return {};
}

}  // namespace

std::string vq_questions_fault(const LoadedQuestionnaire& q, uint32_t records) {
  Body b{q, records};
  for (int qn = 1; qn <= q.ques - 1; ++qn) {
    if (q.qindex[static_cast<size_t>(qn)] == 0) continue;
    if (std::string why = question_fault(b, qn); !why.empty()) return why;
  }
  return tables_fault(q);
}

}  // namespace zq
