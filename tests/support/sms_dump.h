// A sample file (.SMS) as text, and its consistency, for the tests: the
// header, the sub-samples with the members of each list, the records with
// their list fields and sections, and the free list. The file is read as
// bytes (no locks, no record layer), so a test can look at any file,
// damaged or not, and a check can never change it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "tests/support/temp_dir.h"

namespace zq::test {

struct SmsImage {
  std::string bytes;
  size_t length = 256;

  explicit SmsImage(const std::string& path) : bytes(read_file(path)) {
    if (bytes.size() >= 4) length = le_u16(bytes.data(), kHdrLength);
    if (length < 16) length = 256;
  }
  uint32_t records() const { return static_cast<uint32_t>(bytes.size() / length); }
  const unsigned char* at(uint32_t r) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) + (r - 1) * length;
  }
  bool has(uint32_t r) const { return r >= 1 && r <= records(); }
  uint16_t u16(uint32_t r, size_t off) const { return le_u16(at(r), off); }
  uint32_t u32(uint32_t r, size_t off) const { return le_u32(at(r), off); }
  uint16_t type(uint32_t r) const { return u16(r, 0); }
  uint32_t link(uint32_t r) const { return u32(r, 2); }
  // A node field (offset in the fixed part).
  uint32_t n32(uint32_t r, int off) const { return u32(r, static_cast<size_t>(kSmsHead + off)); }
  uint16_t n16(uint32_t r, int off) const { return u16(r, static_cast<size_t>(kSmsHead + off)); }
  uint32_t nlink(uint32_t r, int k) const { return n32(r, kRecLinks + 4 * k); }
  uint32_t next_new() const { return u32(1, kHdrNextNew); }

  // The logical record of a chain (empty when it breaks).
  std::string logical(uint32_t r) const {
    std::string out;
    std::set<uint32_t> seen;
    for (; r; r = link(r)) {
      if (!has(r) || !seen.insert(r).second) return {};
      out.append(reinterpret_cast<const char*>(at(r)) + kSmsHead, length - kSmsHead);
    }
    return out;
  }
};

// The sub-sample chain: (record, id), stopping at anything bad.
inline std::vector<std::pair<uint32_t, uint16_t>> sms_subsamples(const SmsImage& f) {
  std::vector<std::pair<uint32_t, uint16_t>> out;
  std::set<uint32_t> seen;
  for (uint32_t r = kFirstSubsampleRecord; r && f.has(r) && seen.insert(r).second; r = f.link(r))
    out.emplace_back(r, f.u16(r, kSubId));
  return out;
}

// The members of level k of a list, from its head, at most as many as the
// file has records.
inline std::vector<uint32_t> sms_level(const SmsImage& f, uint32_t head, int k) {
  std::vector<uint32_t> out;
  for (uint32_t r = f.nlink(head, k); r && f.has(r) && out.size() <= f.records(); r = f.nlink(r, k)) out.push_back(r);
  return out;
}

inline std::string sms_sections_text(const SmsImage& f, uint32_t r) {
  std::string rec = f.logical(r);
  if (rec.size() < static_cast<size_t>(kSmsFixed)) return "";
  size_t total = std::min<size_t>(le_u16(rec.data(), kRecSectionTable), rec.size());
  std::string out;
  for (int n = 1; n <= kSmsSections; ++n) {
    size_t start = le_u16(rec.data(), kRecSectionTable + 2 * n);
    if (start == 0 || start >= total) continue;
    size_t end = total;
    for (int m = 1; m <= kSmsSections; ++m) {
      size_t s = le_u16(rec.data(), kRecSectionTable + 2 * m);
      if (m != n && s >= start && s < end) end = s;
    }
    if (end > start) out += " " + std::to_string(n) + "=\"" + rec.substr(start, end - start) + "\"";
  }
  return out;
}

inline std::string sms_dump(const std::string& path) {
  SmsImage f(path);
  char line[256];
  if (f.records() == 0) return "empty\n";
  std::snprintf(line, sizeof line, "header: version %u, length %u, next new %u, free %u, flags %04X, value %u, keys %08X\n",
                f.u16(1, kHdrVersion), f.u16(1, kHdrLength), f.next_new(), f.u32(1, kHdrFreeHead), f.u16(1, kHdrFlags),
                f.u32(1, kHdrValue), f.u32(1, kHdrKeyCounter));
  std::string out = line;
  for (auto [r, id] : sms_subsamples(f)) {
    std::string name(reinterpret_cast<const char*>(f.at(r)) + kSubName, kSubNameLength);
    name.erase(name.find_last_not_of(std::string("\0 ", 2)) + 1);
    std::snprintf(line, sizeof line, "sub-sample %u (record %u) \"%s\"\n", id, r, name.c_str());
    out += line;
    for (int list = 0; list < kLists; ++list) {
      uint32_t head = f.u32(r, kSubHeads + 4 * list);
      if (!head || !f.has(head)) continue;
      out += "  list " + std::to_string(list) + " (head " + std::to_string(head) + "):";
      for (uint32_t m : sms_level(f, head, 0)) out += " " + std::to_string(m);
      out += "\n";
    }
  }
  for (uint32_t r = 2; r <= f.records(); ++r) {
    if (f.type(r) != kTypeFirst) continue;
    std::snprintf(line, sizeof line, "record %u: list %u, sub-sample %u, depth %u, key %08X, time %u, tie %08X, flags %04X",
                  r, f.at(r)[kSmsHead + kRecList], f.n16(r, kRecSubsample), f.n16(r, kRecDepth), f.n32(r, kRecKey),
                  f.n32(r, kRecTimeKey), f.n32(r, kRecTieBreak), f.n16(r, kRecFlags));
    out += line + sms_sections_text(f, r) + "\n";
  }
  out += "free:";
  std::set<uint32_t> seen;
  for (uint32_t r = f.u32(1, kHdrFreeHead); r && f.has(r) && seen.insert(r).second; r = f.link(r))
    out += " " + std::to_string(r);
  return out + "\n";
}

// What is wrong with a sample file; empty when it is consistent: every
// record is the header, one of the file's own, a sub-sample, a list head,
// an index record, free (on the free list), or a sample record's first or
// continuation record, each exactly once; every sample record not marked
// out of every list stands in exactly one list (the one it names, of its
// own sub-sample), in key order, at every level below its depth and no
// other; one marked out is in none.
inline std::vector<std::string> sms_check(const std::string& path) {
  SmsImage f(path);
  std::vector<std::string> bad;
  auto problem = [&bad](const std::string& s) { bad.push_back(s); };
  if (f.records() == 0) return {"empty"};
  uint32_t n = f.next_new();
  if (n < 2 || n > f.records() + 1) problem("next new " + std::to_string(n) + " outside the file");
  std::map<uint32_t, std::string> role;
  auto claim = [&](uint32_t r, const std::string& what) {
    if (!f.has(r) || r >= n) return problem(what + ": record " + std::to_string(r) + " outside the file");
    auto [it, fresh] = role.emplace(r, what);
    if (!fresh) problem("record " + std::to_string(r) + " is both " + it->second + " and " + what);
  };
  claim(1, "the header");
  for (uint32_t r = 2; r <= 9 && r < n; ++r) claim(r, "the file's own");
  std::set<uint32_t> seen;
  for (uint32_t r = f.u32(1, kHdrFreeHead); r; r = f.link(r)) {
    if (!seen.insert(r).second) {
      problem("the free list runs into itself");
      break;
    }
    claim(r, "free");
    if (f.has(r) && f.type(r) != 0) problem("free record " + std::to_string(r) + " is in use");
  }
  std::map<uint32_t, std::string> member;  // record -> "sub-sample/list"
  for (auto [sub, id] : sms_subsamples(f)) {
    if (sub != kFirstSubsampleRecord) claim(sub, "a sub-sample");
    for (int list = 0; list < kLists; ++list) {
      uint32_t head = f.u32(sub, kSubHeads + 4 * list);
      if (!head) continue;
      claim(head, "a list head");
      if (!f.has(head) || f.type(head) != kTypeListHead) {
        problem("list " + std::to_string(list) + " has no head at " + std::to_string(head));
        continue;
      }
      std::string where = std::to_string(id) + "/" + std::to_string(list);
      std::vector<uint32_t> level0 = sms_level(f, head, 0);
      if (level0.size() > f.records()) problem("list " + where + " runs into itself");
      for (size_t i = 0; i < level0.size(); ++i) {
        uint32_t r = level0[i];
        if (!f.has(r) || f.type(r) != kTypeFirst) {
          problem("list " + where + " links to record " + std::to_string(r) + ", no sample record");
          continue;
        }
        if (!member.emplace(r, where).second) problem("record " + std::to_string(r) + " is in two lists");
        if (f.at(r)[kSmsHead + kRecList] != list) problem("record " + std::to_string(r) + " names another list");
        if (f.n16(r, kRecSubsample) != id) problem("record " + std::to_string(r) + " names another sub-sample");
        if (f.n16(r, kRecFlags) & 1) problem("record " + std::to_string(r) + " is in a list and marked out");
        if (i > 0) {
          uint32_t p = level0[i - 1];
          bool ordered = f.n32(p, kRecKey) < f.n32(r, kRecKey) ||
                         (f.n32(p, kRecKey) == f.n32(r, kRecKey) && f.n32(p, kRecTieBreak) <= f.n32(r, kRecTieBreak));
          if (!ordered) problem("list " + where + " is out of order at " + std::to_string(r));
        }
      }
      for (int k = 1; k < 10; ++k) {
        std::vector<uint32_t> want, got = sms_level(f, head, k);
        for (uint32_t r : level0)
          if (f.has(r) && f.n16(r, kRecDepth) > k) want.push_back(r);
        if (got != want) problem("level " + std::to_string(k) + " of list " + where + " disagrees with level 0");
      }
    }
  }
  for (uint32_t r = 10; r < n && r <= f.records(); ++r) {
    uint16_t t = f.type(r);
    if (t == kTypeFirst) {
      claim(r, "a sample record");
      for (uint32_t c = f.link(r); c && f.has(c); c = f.link(c)) {
        if (f.type(c) != (kTypeFirst | kTypeContinued)) {
          problem("record " + std::to_string(r) + " continues in " + std::to_string(c) + " of type " +
                  std::to_string(f.type(c)));
          break;
        }
        claim(c, "a continuation of " + std::to_string(r));
      }
      bool out = f.n16(r, kRecFlags) & 1;
      bool listed = member.count(r) != 0;
      if (!out && !listed) problem("record " + std::to_string(r) + " is in no list");
    } else if (t == kTypeIndexPrimary || t == (kTypeIndexPrimary | kTypeFirst) ||
               t == (kTypeIndexPrimary | kTypeFirst | kTypeContinued)) {
      role.emplace(r, "an index record");
    }
  }
  for (uint32_t r = 2; r < n && r <= f.records(); ++r)
    if (!role.count(r)) problem("record " + std::to_string(r) + " (type " + std::to_string(f.type(r)) + ") is lost");
  return bad;
}

}  // namespace zq::test
