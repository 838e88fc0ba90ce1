// A case data file read straight from its bytes, without the layer that
// writes it: its header, index and cases as text, and a check that the
// file holds together (every record belongs to exactly one of the header,
// the index, one case's chain or the free list, and every chain is whole).
// Tests compare the text and require the check to find nothing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

struct QdtImage {
  std::string bytes;
  uint32_t length = 0, next = 0, free_head = 0, max_case = 0, last_case = 0;
  uint32_t n = 0;
  std::map<uint32_t, uint32_t> cases;   // case number -> first record
  std::vector<std::string> problems;    // what does not hold together
  std::map<uint32_t, std::string> use;  // record -> what it is

  uint32_t records() const { return length ? static_cast<uint32_t>(bytes.size() / length) : 0; }
  const char* at(uint32_t r) const { return bytes.data() + static_cast<size_t>(r - 1) * length; }
  bool exists(uint32_t r) const { return r >= 1 && r <= records(); }
  uint16_t kind(uint32_t r) const { return exists(r) ? le_u16(at(r), 0) : 0; }
  uint32_t u32(uint32_t r, int off) const { return exists(r) ? le_u32(at(r), static_cast<size_t>(off)) : 0; }
  void problem(const std::string& p) { problems.push_back(p); }
  void claim(uint32_t r, const std::string& what) {
    if (!exists(r)) {
      problem(what + ": record " + std::to_string(r) + " lies outside the file");
      return;
    }
    auto [it, fresh] = use.insert({r, what});
    if (!fresh) problem("record " + std::to_string(r) + " is both " + it->second + " and " + what);
  }
};

// The answer data of a case's chain; empty with a problem when broken.
inline std::string qdt_case_data(QdtImage& q, uint32_t c, uint32_t first) {
  std::string data(q.at(first) + 39, q.length - 39);
  std::set<uint32_t> seen{first};
  uint32_t prev = first;
  for (uint32_t r = q.u32(first, 2); r != 0; prev = r, r = q.u32(r, 2)) {
    std::string what = "case " + std::to_string(c);
    if (!seen.insert(r).second || q.kind(r) != 3 || q.u32(r, 6) != prev) {
      q.problem(what + ": broken chain at record " + std::to_string(r));
      return {};
    }
    q.claim(r, what);
    data.append(q.at(r) + 12, q.length - 12);
  }
  size_t end = data.find(std::string("^\0", 2));
  if (end == std::string::npos && !data.empty() && data.back() == '^') end = data.size() - 1;
  if (!data.empty() && data[0] == '\0') return {};
  if (end == std::string::npos) q.problem("case " + std::to_string(c) + ": its data does not end");
  return data.substr(0, end == std::string::npos ? 0 : end + 1);
}

inline QdtImage qdt_read_image(const std::string& path) {
  QdtImage q;
  q.bytes = read_file(path);
  if (q.bytes.size() < 50) {
    q.problem("no header");
    return q;
  }
  q.length = le_u16(q.bytes.data(), 2);
  q.next = le_u32(q.bytes.data(), 4);
  q.free_head = le_u32(q.bytes.data(), 8);
  q.max_case = le_u32(q.bytes.data(), 14);
  q.last_case = le_u32(q.bytes.data(), 18);
  if (le_u16(q.bytes.data(), 0) != 6 || le_u16(q.bytes.data(), 12) != 6) q.problem("header words 0 and 12 are not 6");
  if (q.length < 64) {
    q.problem("record length");
    return q;
  }
  q.n = q.length / 4 - 4;
  if (q.bytes.size() != static_cast<size_t>(q.length) * (q.next - 1)) q.problem("file length is not L * (next - 1)");
  q.claim(1, "header");
  uint64_t n2 = static_cast<uint64_t>(q.n) * q.n;
  for (uint32_t t = 2; q.kind(t) == 7 && q.u32(t, 2) == t + 1 && q.u32(t, 6) == t - 1; ++t) {
    q.claim(t, "top-level index");
    for (uint32_t k = 0; k < q.n; ++k) {
      uint32_t s = q.u32(t, 16 + 4 * static_cast<int>(k));
      if (s < 3) continue;
      q.claim(s, "second-level index");
      if (q.kind(s) != 7 || q.u32(s, 6) != t) q.problem("second-level record " + std::to_string(s) + " does not belong to " + std::to_string(t));
      for (uint32_t j = 0; j < q.n; ++j) {
        uint32_t f = q.u32(s, 16 + 4 * static_cast<int>(j));
        if (f == 0) continue;
        uint32_t c = static_cast<uint32_t>((t - 2) * n2 + k * q.n + j + 1);
        q.claim(f, "case " + std::to_string(c));
        if (q.kind(f) != 2 || q.u32(f, 12) != c || q.u32(f, 6) != s) q.problem("case " + std::to_string(c) + ": its first record " + std::to_string(f) + " is not its own");
        q.cases[c] = f;
      }
    }
  }
  std::set<uint32_t> seen;
  for (uint32_t r = q.free_head; r != 0; r = q.u32(r, 2)) {
    if (!seen.insert(r).second) {
      q.problem("the free list runs into itself");
      break;
    }
    q.claim(r, "free");
  }
  for (auto [c, f] : q.cases) qdt_case_data(q, c, f);
  // The open code lists: the directory from the header's u32 at 28 (kind
  // 15, consecutive, chained), each slot's list (kind 16, continued by 17)
  // and the code texts' chains.
  uint32_t dir = q.length > 32 && q.bytes.size() >= 32 ? le_u32(q.bytes.data(), 28) : 0;
  for (uint32_t d = dir; d != 0 && q.kind(d) == 15; d = q.u32(d, 2) == d + 1 ? d + 1 : 0) {
    q.claim(d, "code-list directory");
    for (uint32_t at = 12; at + 4 <= q.length; at += 4) {
      uint32_t list = q.u32(d, static_cast<int>(at));
      if (list == 0 || q.use.count(list)) continue;  // a list two questions share is claimed once
      for (uint32_t l = list; l != 0 && (q.kind(l) == 16 || q.kind(l) == 17) && !q.use.count(l); l = q.u32(l, 2)) {
        q.claim(l, "code list");
        uint32_t from = q.kind(l) == 16 ? 16 : 12;
        for (uint32_t e = from; e + 4 <= q.length; e += 4)
          for (uint32_t t = q.u32(l, static_cast<int>(e)); t != 0 && !q.use.count(t); t = q.u32(t, 2)) q.claim(t, "code text");
      }
    }
  }
  // The quota file's text chains (kinds 13, 14, 19 and 20 begin them, 21 and
  // 22 continue them) belong to the quota layer.
  for (uint32_t r = 1; r <= q.records(); ++r) {
    uint16_t k = q.kind(r);
    if (!q.use.count(r) && (k == 13 || k == 14 || (k >= 19 && k <= 22))) q.use[r] = "quota";
  }
  for (uint32_t r = 1; r <= q.records(); ++r)
    if (!q.use.count(r)) q.problem("record " + std::to_string(r) + " belongs to nothing");
  return q;
}

// Header, index and cases as text: one line for the header, one per case
// (its records and its answer data with '^' between the answers).
inline std::string qdt_dump(const std::string& path) {
  QdtImage q = qdt_read_image(path);
  std::ostringstream out;
  out << "header L=" << q.length << " next=" << q.next << " free=" << q.free_head << " max=" << q.max_case
      << " last=" << q.last_case << "\n";
  for (auto [c, f] : q.cases) {
    std::string data = qdt_case_data(q, c, f);
    out << "case " << c << " status=" << static_cast<int>(static_cast<unsigned char>(q.at(f)[38])) << " records=" << f;
    for (uint32_t r = q.u32(f, 2); r != 0 && q.exists(r); r = q.u32(r, 2)) out << "," << r;
    out << " data=" << data << "\n";
  }
  out << "quota";
  for (auto [r, what] : q.use)
    if (what == "quota") out << " " << r;
  out << "\nfree";
  std::set<uint32_t> seen;
  for (uint32_t r = q.free_head; r != 0 && seen.insert(r).second; r = q.u32(r, 2)) out << " " << r;
  out << "\n";
  for (const std::string& p : q.problems) out << "problem: " << p << "\n";
  return out.str();
}

}  // namespace zq::test
