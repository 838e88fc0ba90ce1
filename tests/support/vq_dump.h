// A compiled questionnaire as readable text, for tests and golden files: the
// header's fields, every body record (question records decoded as items,
// zero bytes shown as '~'), the per-question tables, the strings and the
// directive section. Read straight from the file's bytes, independent of
// the loader.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "spec/questionnaire/vqformat.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

// Turns a compiled questionnaire into text that compares line by line. vq_dump reads the file
// whole, cuts it into records of the header's length and walks it in file order: header, body
// records, five word tables, strings, directives. The tables are read before the body is printed,
// because the first one tells which body records hold question items. The place where the table
// words end is kept, since the strings begin there. Record bytes and strings go through
// vq_printable, item lists through vq_items_text.
inline std::string vq_printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\0') out += '~';
    else if (c == '\t') out += "\\t";
    else if (u < 0x20 || u >= 0x7F) out += "\\x" + std::string(1, "0123456789ABCDEF"[u >> 4]) + "0123456789ABCDEF"[u & 15];
    else out += c;
  }
  // Trailing spaces are dropped, so a record's blank padding does not show and an all-blank record
  // gives an empty text.
  size_t end = out.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : out.substr(0, end + 1);
}

inline std::string vq_items_text(std::string_view items) {
  std::string out;
  for (int k = 0; k < qitem_count(items); ++k) {
    QItem it = qitem_at(items, k);
    out += " " + std::string(1, it.kind) + "(" + std::to_string(it.first) + "," + std::to_string(it.record) + ",";
    // The count is shown as high byte, colon, low byte: 258 (0x0102) prints as "1:2".
    out += it.count == kOpenList ? "open" : std::to_string(it.count >> 8) + ":" + std::to_string(it.count & 0xFF);
    out += ")";
  }
  return out;
}

// The dump of the file at path; "not compiled" when record 1 has no tag.
inline std::string vq_dump(const std::string& path) {
  std::string f = read_file(path);
  if (f.size() < static_cast<size_t>(kVqHeaderBytes) || !vq_has_tag(f)) return "not compiled\n";
  VqHeader h = vq_header_read(f);
  const size_t L = h.record_length;
  // Records count from 1: with length 80, record 2 is bytes 80 to 159. A record not wholly inside
  // the file comes back empty.
  auto rec = [&](uint32_t r) { return r >= 1 && r * L <= f.size() ? std::string_view(f).substr((r - 1) * L, L) : std::string_view{}; };
  std::string out = "ques=" + std::to_string(h.ques) + " index=" + std::to_string(h.index) + " length=" +
                    std::to_string(h.record_length) + " loop=" + std::to_string(h.loop) + " jump=" +
                    std::to_string(h.jump) + " subg=" + std::to_string(h.subg) + " cspecs=" + std::to_string(h.cspecs) +
                    " gspecs=" + std::to_string(h.gspecs) + " clines=" + std::to_string(h.clines) + " index2=" +
                    std::to_string(h.index2) + " cques=" + std::to_string(h.cques) + " uques=" + std::to_string(h.uques) +
                    "\ntables=" + std::to_string(h.tables_start) + " letter='" + std::string(1, h.letter) +
                    "' directives=" + std::to_string(h.directives_start) + " width=" + std::to_string(h.width) +
                    " maxQnum=" + std::to_string(h.max_qnum) + " codeletter=" + std::to_string(h.code_letter) +
                    " cached=" + std::to_string(h.first_cached) + "\n";
  // The tables, as words in a stream.
  std::vector<std::vector<uint16_t>> tables(5, std::vector<uint16_t>(static_cast<size_t>(h.ques) + 1));
  uint32_t r = h.tables_start;
  size_t at = 0;
  for (auto& t : tables)
    for (int q = 1; q <= h.ques; ++q) {
      // A word never straddles two records: with length 81 a record holds 40 words and its last
      // byte is skipped.
      if (at + 2 > L / 2 * 2) {
        ++r;
        at = 0;
      }
      std::string_view b = rec(r);
      // A word whose record is not in the file reads as 0.
      t[static_cast<size_t>(q)] = b.size() >= at + 2 ? le_u16(b.data(), at) : 0;
      at += 2;
    }
  // Each question's record: its first record decoded, the rest marked.
  std::map<uint32_t, std::string> items_at;
  std::set<uint32_t> item_more;
  for (int q = 1; q <= h.ques; ++q) {
    uint32_t first = tables[0][static_cast<size_t>(q)];
    // A 0 here means that no question has this number.
    if (first == 0) continue;
    std::string items;
    for (uint32_t x = first; x < h.tables_start; ++x) {
      items += rec(x);
      if (x > first) item_more.insert(x);
      bool end = false;
      // A blank in the place of an item's kind ends the list. The records are joined before the
      // scan because a list may run over several.
      for (size_t i = 0; i < items.size(); i += kItemBytes) end = end || items[i] == ' ';
      if (end) break;
    }
    items_at[first] = items;
  }
  // Record 1 is the header, printed above.
  for (uint32_t x = 2; x < h.tables_start; ++x) {
    out += std::to_string(x) + ": ";
    if (items_at.count(x)) out += "items" + vq_items_text(items_at[x]);
    else if (item_more.count(x)) out += "(items)";
    else out += vq_printable(rec(x));
    out += "\n";
  }
  out += "tables:\n";
  for (int q = 1; q <= h.ques; ++q) {
    const auto v = [&](int t) { return std::to_string(tables[static_cast<size_t>(t)][static_cast<size_t>(q)]); };
    // A number is left out when its qindex, T2 and T5 are all 0; T3 or T4 alone does not bring it
    // in.
    if (tables[0][static_cast<size_t>(q)] == 0 && tables[4][static_cast<size_t>(q)] == 0 && tables[1][static_cast<size_t>(q)] == 0) continue;
    out += " " + std::to_string(q) + ": qindex=" + v(0) + " T2=" + v(1) + " T3=" +
           mask_letters(tables[2][static_cast<size_t>(q)]) + " T4=" + v(3) + " T5=" + v(4) + "\n";
  }
  // The strings follow the words.
  std::string stream;
  // Only the first record is cut, at the byte after the last table word.
  for (uint32_t x = r; x < h.directives_start; ++x) stream += std::string(rec(x).substr(x == r ? at : 0));
  out += "strings:\n";
  int n = 0;
  // The count keeps the padding after the last string out: gspecs 3 and ques 5 give two G strings,
  // then four S strings.
  for (size_t p = 0; p < stream.size() && n < h.gspecs - 1 + h.ques - 1; ++n) {
    size_t z = stream.find('\0', p);
    // A string without a closing zero runs to the end of the stream.
    if (z == std::string::npos) z = stream.size();
    out += " " + std::string(n < h.gspecs - 1 ? "G" : "S") + ": " + vq_printable(stream.substr(p, z - p)) + "\n";
    p = z + 1;
  }
  out += "directives:\n";
  for (uint32_t x = h.directives_start; x * L <= f.size(); ++x) {
    out += std::to_string(x) + ": " + vq_printable(rec(x)) + "\n";
    // The record starting with 'E' closes the section and is itself printed.
    if (!rec(x).empty() && rec(x)[0] == 'E') break;
  }
  return out;
}

}  // namespace zq::test
