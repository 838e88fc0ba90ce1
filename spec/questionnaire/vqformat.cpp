// The header and the items of the compiled questionnaire.
#include "spec/questionnaire/vqformat.h"

#include <cctype>
#include <cstring>

#include "runtime/core/bytes.h"

namespace zq {

// Converts the header record, the 7-byte items and the question letters between their stored bytes
// and the values the program uses. The functions keep no state. Writing and reading the header are
// separate lists over the same offsets, so a field added to one must be added to the other; the
// item functions pair up in the same way.
bool vq_has_tag(std::string_view record) {
  if (record.size() < static_cast<size_t>(kVqTagLength)) return false;
  for (int i = 0; i < kVqTagLength; ++i)
    if (std::toupper(static_cast<unsigned char>(record[i])) != kVqTag[i]) return false;
  return true;
}

std::string vq_header_record(const VqHeader& h, int record_length) {
  // record_length must be at least kVqHeaderBytes, since the last word fills bytes 44 and 45.
  std::string r(static_cast<size_t>(record_length), ' ');
  std::memcpy(r.data(), kVqTag, kVqTagLength);
  char* p = r.data();
  const std::pair<int, uint16_t> words[] = {
      {kVqAtQues, h.ques},         {kVqAtIndex, h.index},       {kVqAtRecordLength, h.record_length},
      {kVqAtLoop, h.loop},         {kVqAtJump, h.jump},         {kVqAtSubg, h.subg},
      {kVqAtCspecs, h.cspecs},     {kVqAtGspecs, h.gspecs},     {kVqAtClines, h.clines},
      {kVqAtIndex2, h.index2},     {kVqAtCques, h.cques},       {kVqAtUques, h.uques},
      {kVqAtTables, h.tables_start}, {kVqAtDirectives, h.directives_start}, {kVqAtWidth, h.width},
      {kVqAtMaxQnum, h.max_qnum},  {kVqAtCodeLetter, static_cast<uint16_t>(h.code_letter)},
      {kVqAtFirstCached, h.first_cached},
  };
  for (const auto& [at, v] : words) le_put_u16(p, static_cast<size_t>(at), v);
  p[kVqAtLetter] = h.letter;
  return r;
}

VqHeader vq_header_read(std::string_view record) {
  std::string r(record);
  // A short record is filled with blanks, so words it lacks read as kBlankWord.
  if (r.size() < static_cast<size_t>(kVqHeaderBytes)) r.resize(kVqHeaderBytes, ' ');
  const char* p = r.data();
  VqHeader h;
  h.ques = le_u16(p, kVqAtQues);
  h.index = le_u16(p, kVqAtIndex);
  h.record_length = le_u16(p, kVqAtRecordLength);
  h.loop = le_u16(p, kVqAtLoop);
  h.jump = le_u16(p, kVqAtJump);
  h.subg = le_u16(p, kVqAtSubg);
  h.cspecs = le_u16(p, kVqAtCspecs);
  h.gspecs = le_u16(p, kVqAtGspecs);
  h.clines = le_u16(p, kVqAtClines);
  h.index2 = le_u16(p, kVqAtIndex2);
  h.cques = le_u16(p, kVqAtCques);
  h.uques = le_u16(p, kVqAtUques);
  h.tables_start = le_u16(p, kVqAtTables);
  h.letter = p[kVqAtLetter];
  h.directives_start = le_u16(p, kVqAtDirectives);
  h.width = le_u16(p, kVqAtWidth);
  h.max_qnum = le_u16(p, kVqAtMaxQnum);
  h.code_letter = le_i16(p, kVqAtCodeLetter);
  h.first_cached = le_u16(p, kVqAtFirstCached);
  return h;
}

int vq_max_question(const VqHeader& h, int own) {
  // A stored 1008 gives 1000.
  return h.max_qnum == kBlankWord ? own : static_cast<int>(h.max_qnum) - kMaxQnumBias;
}

int vq_first_cached(const VqHeader& h) { return h.first_cached == kBlankWord ? 2 : h.first_cached; }

QItem qitem_at(std::string_view items, int k) {
  QItem it;
  size_t at = static_cast<size_t>(k) * kItemBytes;
  // An item must lie whole within the string: item 2 takes bytes 14 to 20 and needs 21. Otherwise
  // the blank default is returned, so the head of an empty list can be asked for.
  if (k < 0 || at + kItemBytes > items.size()) return it;
  const char* p = items.data() + at;
  it.kind = p[0];
  it.first = le_u16(p, 1);
  it.record = le_u16(p, 3);
  it.count = le_u16(p, 5);
  return it;
}

// Adds no closing blank; a stored list needs one after its last item.
void qitem_append(std::string& items, const QItem& item) {
  size_t at = items.size();
  items.resize(at + kItemBytes);
  char* p = items.data() + at;
  p[0] = item.kind;
  le_put_u16(p, 1, item.first);
  le_put_u16(p, 3, item.record);
  le_put_u16(p, 5, item.count);
}

int qitem_count(std::string_view items) {
  int n = 0;
  // A cut item at the end is not counted: 80 bytes without a blank kind give 11 items, and 3 bytes
  // are left over.
  while (static_cast<size_t>(n + 1) * kItemBytes <= items.size() && items[static_cast<size_t>(n) * kItemBytes] != ' ')
    ++n;
  return n;
}

uint16_t mark_mask_of(std::string_view letters) {
  uint16_t mask = 0;
  for (char c : letters) {
    const char* at = std::strchr(kQuestionLetters, c);
    // strchr also finds the string's closing zero, which would give bit 16, hence the test of c.
    // Unknown letters set nothing and repeated ones change nothing; "MF" sets bits 0 and 2, mask
    // 5.
    if (c != 0 && at) mask = static_cast<uint16_t>(mask | (1u << (at - kQuestionLetters)));
  }
  return mask;
}

std::string mask_letters(uint16_t mask) {
  std::string out;
  // Letters come out in bit order, not in the order they were written: the mask of "FM" gives
  // "MF".
  for (int k = 0; k < 16; ++k)
    if (mask & (1u << k)) out += kQuestionLetters[k];
  return out;
}

}  // namespace zq
