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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kVariantBit = 0x40000000u;
constexpr int kMaxMessage = 16382;  // the index size is a 16-bit byte count
constexpr uint8_t kVersion = 102;
constexpr size_t kLongestText = 64995;  // the longest string the run time holds

// Unicode code points of the code page 437 characters 0x80..0xFF.
constexpr uint16_t kUpper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// The glyphs of the bytes 0x01..0x1F and 0x7F.
constexpr uint16_t kLow[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

int cp437_of(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp == 0x2302) return 0x7F;
  for (int k = 0; k < 128; ++k)
    if (kUpper[k] == cp) return 0x80 + k;
  for (int k = 1; k < 32; ++k)
    if (kLow[k] == cp) return k;
  return -1;
}

struct Where {
  std::string file;
  int line = 0;
};

[[noreturn]] void fail(const Where& w, const std::string& what) {
  std::cerr << w.file << ":" << w.line << ": " << what << "\n";
  std::exit(1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One source line in code page 437, escapes applied.
std::string encode_line(const std::string& s, const Where& w) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0) {
      out.push_back(static_cast<char>(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3])));
      i += 4;
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) fail(w, "malformed UTF-8");
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) fail(w, "malformed UTF-8");
      cp = (cp << 6) | (cc & 0x3F);
    }
    int b = cp437_of(cp);
    if (b < 0) fail(w, "character U+" + std::to_string(cp) + " is not in code page 437");
    out.push_back(static_cast<char>(b));
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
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

void put16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, size_t at, uint32_t v) {
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}
void append16(std::string& out, uint32_t v) {
  out.append(2, '\0');
  put16(out, out.size() - 2, v);
}
void append32(std::string& out, uint32_t v) {
  out.append(4, '\0');
  put32(out, out.size() - 4, v);
}

uint32_t append_record(std::string& out, const std::string& bytes) {
  uint32_t at = static_cast<uint32_t>(out.size());
  append16(out, static_cast<uint32_t>(bytes.size()));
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
      append32(offsets, k == 0 || it == e.variants.end() ? def : append_record(out, it->second));
    }
    index[static_cast<size_t>(n)] = append_record(out, offsets) | kVariantBit;
  }
  if (out.size() > 0x3FFFFFFF) fail({"output", 0}, "message file larger than 1 GiB");
  put32(out, 12, static_cast<uint32_t>(out.size()));
  put16(out, 16, static_cast<uint32_t>(index.size()));
  put16(out, 18, static_cast<uint32_t>(index.size() * 4));
  for (uint32_t e : index) append32(out, e);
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
  std::string image = c.image();
  std::string tmp = output + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    if (!out.flush()) fail({output, 0}, "cannot be written");
  }
  if (std::rename(tmp.c_str(), output.c_str()) != 0) fail({output, 0}, "cannot be written");
  return 0;
}
