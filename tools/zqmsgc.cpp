// zqmsgc: compiles the message sources into the message file.
//
//   zqmsgc -o OUTPUT SOURCE...
//
// Source form (UTF-8 text, one entry per message number):
//   ## a comment line (anywhere)
//   VARIANTS ENGLISH DEUTSCH     the variant names, default first (once in all sources)
//   MSG 107                      the default text of message 107 follows
//   MSG 107 DEUTSCH              a variant text of message 107 follows
// The text of an entry is every line up to the next MSG or VARIANTS line,
// joined with line feeds; blank lines at its end are dropped. Characters
// outside ASCII are written in code page 437; \xHH writes the byte HH.
//
// Output: the 20-byte header (0xFF "ZQC", version 102), the text records
// (16-bit length + bytes), for messages with variants a variant record of
// 32-bit offsets (one per variant name, a missing variant taking the
// default's), message 0 with the variant names each ended by a NUL, and the
// index of 32-bit entries (bit 30 marks a variant record) at the end.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "tools/cp437_text.h"

namespace {

constexpr uint32_t kVariantBit = 0x40000000u;
constexpr int kMaxMessage = 16382;  // the index size is a 16-bit byte count
constexpr uint8_t kVersion = 102;
constexpr size_t kLongestText = 64995;  // the longest string the run time holds

struct Where {
  std::string file;
  int line = 0;
};

[[noreturn]] void fail(const Where& w, const std::string& what) {
  zq::tools::fail(w.file + ":" + std::to_string(w.line), what);
}

// One source line in code page 437.
std::string encode_line(const std::string& s, const Where& w) {
  return zq::tools::encode_cp437(s, w.file + ":" + std::to_string(w.line));
}

struct Entry {
  bool has_default = false;
  std::string text;                              // the default text
  Where where;
  std::map<std::string, std::string> variants;   // variant name -> text
  std::map<std::string, Where> variant_where;
};

struct Compiler {
  std::vector<std::string> variants;  // the VARIANTS names; empty: default texts only
  bool variants_declared = false;
  Where variants_where;
  std::map<int, Entry> messages;

  void read(const std::string& path);
  void check() const;
  std::string image() const;
};

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

// Starts the entry of a MSG line; returns where its text goes.
std::string* begin_entry(Compiler& c, std::istringstream& words, const Where& w) {
  long n = -1;
  std::string variant, junk;
  if (!(words >> n) || n < 1 || n > kMaxMessage)
    fail(w, "MSG needs a number from 1 to " + std::to_string(kMaxMessage));
  words >> variant;
  if (words >> junk) fail(w, "unexpected text after the MSG line's variant");
  Entry& e = c.messages[static_cast<int>(n)];
  std::string id = "message " + std::to_string(n) + (variant.empty() ? "" : " " + variant);
  if (variant.empty()) {
    if (e.has_default) fail(w, id + " given twice (first at " + e.where.file + ":" + std::to_string(e.where.line) + ")");
    e.has_default = true;
    e.where = w;
    return &e.text;
  }
  if (e.variants.count(variant)) fail(w, id + " given twice");
  e.variant_where[variant] = w;
  return &e.variants[variant];
}

void Compiler::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail({path, 0}, "cannot be read");
  std::string line;
  Where w{path, 0};
  std::string* text = nullptr;
  std::vector<std::string> lines;
  auto finish = [&]() {
    if (!text) return;
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    for (size_t k = 0; k < lines.size(); ++k) *text += (k ? "\n" : "") + lines[k];
    if (text->size() > kLongestText) fail(w, "text longer than " + std::to_string(kLongestText) + " bytes");
    lines.clear();
    text = nullptr;
  };
  while (std::getline(in, line)) {
    ++w.line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("##", 0) == 0) continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "VARIANTS") {
      finish();
      if (variants_declared) fail(w, "VARIANTS declared a second time (first at " + variants_where.file + ")");
      variants_declared = true;
      variants_where = w;
      for (std::string v; words >> v;) variants.push_back(v);
      if (variants.empty()) fail(w, "VARIANTS names no variant");
      continue;
    }
    if (word == "MSG") {
      finish();
      text = begin_entry(*this, words, w);
      continue;
    }
    if (!text) {
      if (!blank(line)) fail(w, "text outside an entry (entries begin with MSG)");
      continue;
    }
    lines.push_back(encode_line(line, w));
  }
  finish();
}

int variant_index(const std::vector<std::string>& names, const std::string& name) {
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k] == name) return static_cast<int>(k);
  return -1;
}

void Compiler::check() const {
  for (const auto& [n, e] : messages) {
    for (const auto& [name, w] : e.variant_where) {
      std::string id = "message " + std::to_string(n) + " " + name;
      int k = variant_index(variants, name);
      if (k < 0) fail(w, id + ": the variant is not named by VARIANTS");
      if (k == 0) fail(w, id + ": the first variant is the default text; write it without a variant");
      if (!e.has_default) fail(w, id + ": the message has no default text");
    }
  }
}

uint32_t append_record(std::string& out, const std::string& bytes) {
  uint32_t at = static_cast<uint32_t>(out.size());
  zq::le_append_u16(out, static_cast<uint16_t>(bytes.size()));
  out += bytes;
  return at;
}

std::string Compiler::image() const {
  std::string out(20, '\0');
  std::memcpy(out.data(), "\xFFZQC", 4);
  out[9] = static_cast<char>(kVersion);
  int highest = messages.empty() ? 0 : messages.rbegin()->first;
  std::vector<uint32_t> index(static_cast<size_t>(highest) + 1, 0);
  if (!variants.empty()) {
    std::string names;
    for (const std::string& v : variants) names += v + '\0';
    index[0] = append_record(out, names);
  }
  for (const auto& [n, e] : messages) {
    uint32_t def = append_record(out, e.text);
    if (e.variants.empty()) {
      index[static_cast<size_t>(n)] = def;
      continue;
    }
    std::string offsets;
    for (size_t k = 0; k < variants.size(); ++k) {
      auto it = e.variants.find(variants[k]);
      zq::le_append_u32(offsets, k == 0 || it == e.variants.end() ? def : append_record(out, it->second));
    }
    index[static_cast<size_t>(n)] = append_record(out, offsets) | kVariantBit;
  }
  if (out.size() > 0x3FFFFFFF) fail({"output", 0}, "message file larger than 1 GiB");
  zq::le_put_u32(out.data(), 12, static_cast<uint32_t>(out.size()));
  zq::le_put_u16(out.data(), 16, static_cast<uint16_t>(index.size()));
  zq::le_put_u16(out.data(), 18, static_cast<uint16_t>(index.size() * 4));
  for (uint32_t e : index) zq::le_append_u32(out, e);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) output = argv[++i];
    else sources.push_back(argv[i]);
  }
  if (output.empty() || sources.empty()) {
    std::cerr << "usage: zqmsgc -o OUTPUT SOURCE...\n";
    return 2;
  }
  Compiler c;
  for (const std::string& s : sources) c.read(s);
  c.check();
  zq::tools::write_output(output, c.image());
  return 0;
}
