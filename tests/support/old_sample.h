// Sample files of the old formats (.NBR and .NOS) made from a short text
// description, for the tests of their conversion: fixed-length records,
// record 1 the header, each sample record's text spread over a chain of
// physical records (a type byte, 1 first and 3 continued, the next record's
// word at +1, the text from byte 3), data records from record 10 on.
//
//   file nos|nbr <record length>  the first line
//   header <offset> <value>       a word of record 1 (a long at 4 and 14)
//   record <first> <sub-sample> <list> <key> <serial> <text>
//                                 a sample record whose text is written into
//                                 physical records first, first + 1, ...;
//                                 its CATI_ section the text up to a '|',
//                                 its COMM_ section the rest; a serial other
//                                 than 0 is kept as the old unique serial
//                                 (the first entry of PARM_ item 3, word
//                                 -128 and the serial); its other fields
//                                 are numbered from the first record (see
//                                 old_fields)
//   chain <record> <to>           a physical record's next-record word
//   type <record> <byte>          a physical record's type byte
//   cut <records>                 the file cut to that many records
// The header's next-new record (the long at 4) is the record after the last
// one written, unless a header line sets it. Lines beginning with '#' and
// empty lines are skipped.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "runtime/core/bytes.h"
#include "sample/dialog/record_dialog.h"

namespace zq::test {

// The fields of an old record that its description does not give, from
// the number of its first physical record n: the schedule groups, the 18
// counters, the three words, the flags, count and second time.
struct OldFields {
  uint8_t group, group2, counters[18];
  uint16_t w68, w70, op;
  uint8_t flags, count;
  uint32_t time, time2;
};
inline OldFields old_fields(uint32_t n, uint32_t key) {
  OldFields f{};
  f.group = static_cast<uint8_t>(n % 7 + 1);
  f.group2 = static_cast<uint8_t>(n % 5 + 1);
  for (int i = 0; i < 18; ++i) f.counters[i] = static_cast<uint8_t>(n + i);
  f.w68 = static_cast<uint16_t>(1000 + n);
  f.w70 = static_cast<uint16_t>(2000 + n);
  f.op = static_cast<uint16_t>(3000 + n);
  f.flags = 0x04;
  f.count = static_cast<uint8_t>(n % 9);
  f.time = key + 60;
  f.time2 = key + 120;
  return f;
}

// The text of an old record in the .NOS layout: the key at 0, the section
// table at 26 (its length word first), the list and sub-list at 46 and 47,
// the groups at 48 and 49, the counters at 50 to 67, words at 68, 70 (the
// second reference) and 72 (the operator), bytes at 74 (flags), 75 (the
// sub-sample id) and 76 (count), the time key at 78, the second time at
// 82, the sections from 86.
inline std::string old_nos_text(uint32_t n, uint16_t sub, int list, uint32_t key, uint32_t serial,
                                const std::string& cati, const std::string& comm) {
  OldFields f = old_fields(n, key);
  std::string t(86, '\0');
  auto* b = reinterpret_cast<unsigned char*>(t.data());
  le_put_u32(b, 0, key);
  b[46] = static_cast<unsigned char>(list);
  b[47] = 2;
  b[48] = f.group;
  b[49] = f.group2;
  for (int i = 0; i < 18; ++i) b[50 + i] = f.counters[i];
  le_put_u16(b, 68, f.w68);
  le_put_u16(b, 70, f.w70);
  le_put_u16(b, 72, f.op);
  b[74] = f.flags;
  b[75] = static_cast<unsigned char>(sub);
  b[76] = f.count;
  le_put_u32(b, 78, f.time);
  le_put_u32(b, 82, f.time2);
  auto section = [&](int number, const std::string& text) {
    if (text.empty()) return;
    le_put_u16(reinterpret_cast<unsigned char*>(t.data()), static_cast<size_t>(26 + 2 * number),
               static_cast<uint16_t>(t.size()));
    t += text;
  };
  section(1, cati);
  section(5, comm);
  if (serial) {
    std::string entry(8, '\0');
    le_put_u16(reinterpret_cast<unsigned char*>(entry.data()), 0, 0xFF80);
    le_put_u32(reinterpret_cast<unsigned char*>(entry.data()), 2, serial);
    // A call event after it, which the item keeps.
    std::string event(8, '\0');
    event[0] = 5;
    event[1] = 2;
    le_put_u32(reinterpret_cast<unsigned char*>(event.data()), 2, key);
    event[6] = 7;
    section(7, parm_set("", 3, entry + event));
  }
  le_put_u16(reinterpret_cast<unsigned char*>(t.data()), 26, static_cast<uint16_t>(t.size()));
  return t;
}

// The same record in the .NBR layout: the length word and section table
// first, its starts 24 lower, bytes 46 to 71 of the .NOS text at 20 to 45,
// two bytes of no use at 46 and 47, then the rest from 72 on (the sections
// from 62). The key has no place in it.
inline std::string old_nbr_text(const std::string& nos) {
  std::string t = nos.substr(26, 46);
  t += std::string(2, '\0');
  t += nos.substr(72);
  auto* b = reinterpret_cast<unsigned char*>(t.data());
  le_put_u16(b, 0, static_cast<uint16_t>(t.size()));
  for (int s = 1; s <= 9; ++s)
    if (uint16_t start = le_u16(b, static_cast<size_t>(2 * s))) le_put_u16(b, static_cast<size_t>(2 * s), static_cast<uint16_t>(start - 24));
  return t;
}

// The file the description gives: empty, or the line that is wrong.
inline std::string old_sample_file(const std::string& description, std::string& bytes) {
  std::istringstream lines(description);
  std::string line;
  size_t length = 80;
  bool nbr = false, next_set = false;
  uint32_t last = 9;
  bytes.clear();
  auto grow = [&](uint32_t r) {
    if (bytes.size() < r * length) bytes.resize(r * length, '\0');
  };
  auto at = [&](uint32_t r) { return reinterpret_cast<unsigned char*>(bytes.data()) + (r - 1) * length; };
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    if (word == "file") {
      std::string kind;
      in >> kind >> length;
      nbr = kind == "nbr";
      if (length < 8) return line;
      grow(9);
      le_put_u16(at(1), 2, static_cast<uint16_t>(length));
    } else if (word == "header") {
      uint32_t off = 0, v = 0;
      in >> off >> v;
      if (off + 4 > length) return line;
      if (off == 4 || off == 14) le_put_u32(at(1), off, v);
      else le_put_u16(at(1), off, static_cast<uint16_t>(v));
      next_set = next_set || off == 4;
    } else if (word == "record") {
      uint32_t first = 0, key = 0, serial = 0;
      int sub = 0, list = 0;
      in >> first >> sub >> list >> key >> serial;
      std::string text;
      std::getline(in >> std::ws, text);
      if (in.bad() || first < 10) return line;
      size_t bar = text.find('|');
      std::string nos = old_nos_text(first, static_cast<uint16_t>(sub), list, key, serial, text.substr(0, bar),
                                     bar == std::string::npos ? "" : text.substr(bar + 1));
      std::string data = nbr ? old_nbr_text(nos) : nos;
      size_t room = length - 3;
      uint32_t r = first;
      for (size_t done = 0; done < data.size(); done += room, ++r) {
        grow(r);
        at(r)[0] = r == first ? 1 : 3;
        le_put_u16(at(r), 1, static_cast<uint16_t>(done + room < data.size() ? r + 1 : 0));
        std::string piece = data.substr(done, room);
        std::copy(piece.begin(), piece.end(), at(r) + 3);
      }
      last = std::max(last, r - 1);
    } else if (word == "chain" || word == "type") {
      uint32_t r = 0, v = 0;
      in >> r >> v;
      if (r < 2 || r * length > bytes.size()) return line;
      if (word == "chain") le_put_u16(at(r), 1, static_cast<uint16_t>(v));
      else at(r)[0] = static_cast<unsigned char>(v);
    } else if (word == "cut") {
      uint32_t n = 0;
      in >> n;
      bytes.resize(std::min(bytes.size(), n * length));
    } else {
      return line;
    }
  }
  if (!next_set && bytes.size() >= length) le_put_u32(at(1), 4, last + 1);
  return {};
}

}  // namespace zq::test
