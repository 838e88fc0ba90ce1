#include "shell/modules/docfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "runtime/strings/nocase.h"
#include "shell/core/jobs.h"
#include "shell/input/keycodes.h"
#include "shell/screen/video.h"

namespace zq {

namespace {

constexpr size_t kHeader = 20;
constexpr int kMostAliases = 64;  // an alias chain longer than this is a circle

// The box characters of double-byte mode: each byte and what it shows as.
uint8_t box_translation(uint8_t c) {
  static const struct {
    uint8_t to;
    const char* from;
  } table[] = {
      {1, "\xC9\xDA\xD6\xD5"}, {2, "\xBB\xB7\xBF\xB8"}, {3, "\xC8\xC0\xD3\xD4"}, {4, "\xBC\xD9\xBD\xBE"},
      {5, "\xB3\xBA"},         {6, "\xC4\xCD"},         {16, "\xD7\xD8\xCE\xC5"}, {21, "\xD0\xCF\xCA\xC1"},
      {22, "\xD2\xD1\xCB\xC2"}, {23, "\xB6\xB5\xB9\xB4"}, {25, "\xC7\xC6\xCC\xC3"}, {28, "\x1E\x18"},
      {7, "\x1F\x19"},         {30, "\x1A"},            {31, "\x0B\x1B"},        {12, "\xF0"},
      {14, "\xDC"},            {15, "\x15"},
  };
  for (const auto& t : table)
    for (const char* p = t.from; *p; ++p)
      if (static_cast<uint8_t>(*p) == c) return t.to;
  return c;
}

std::string box_translate(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 3 && i + 1 < text.size()) {  // a mark byte: it and the byte after it
      out += static_cast<char>(18);
      out += text[++i];
      continue;
    }
    if (c == 0xB3 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) == 0xDC) {
      out += static_cast<char>(29);
      out += static_cast<char>(14);
      ++i;
      continue;
    }
    out += static_cast<char>(box_translation(c));
  }
  return out;
}

// The record at offset: its length and where its bytes start, when it lies
// inside the file.
bool record_at(std::string_view bytes, uint32_t offset, uint16_t& length) {
  if (offset < kHeader || static_cast<size_t>(offset) + 2 > bytes.size()) return false;
  length = le_u16(bytes.data(), offset);
  return static_cast<size_t>(offset) + 2 + length <= bytes.size();
}

bool line_record(std::string_view bytes, uint32_t offset, uint16_t& length) {
  return record_at(bytes, offset, length) && length >= 1 && static_cast<size_t>(offset) + 4 + length <= bytes.size() &&
         le_u16(bytes.data(), offset + 2 + length) == length;
}

bool title_record(std::string_view bytes, uint32_t offset, uint16_t& length) {
  return record_at(bytes, offset, length) && length >= 1 && static_cast<size_t>(offset) + 6 + length <= bytes.size();
}

char fold_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

int compare_numbers(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    char x = fold_lower(a[i]), y = fold_lower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The index entry whose topic number is topic, or -1.
int index_find(const DocFile& doc, std::string_view topic) {
  size_t low = 0, high = doc.index.size();
  while (low < high) {
    size_t mid = (low + high) / 2;
    DocTitle t;
    if (!doc_title_at(doc, doc.index[mid], t)) return -1;
    int c = compare_numbers(doc_topic_number(t.text), topic);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0) low = mid + 1;
    else high = mid;
  }
  return -1;
}

// Follows aliases from topic to the title of the topic shown: false when
// there is none, or the aliases lead round in a circle (why says which).
bool resolve_topic(const DocFile& doc, std::string topic, DocTitle& out, std::string* why) {
  const std::string asked = topic;
  std::set<std::string> seen;
  for (int round = 0; round < kMostAliases; ++round) {
    int at = index_find(doc, topic);
    if (at < 0 || !doc_title_at(doc, doc.index[static_cast<size_t>(at)], out)) {
      if (why) *why = "there is no topic " + topic;
      return false;
    }
    if (!(out.link & kDocAlias)) return true;
    if (!seen.insert(topic).second) break;
    DocTitle target;
    if (!doc_title_at(doc, out.link & kDocOffsetMask, target)) break;
    topic = doc_topic_number(target.text);
  }
  if (why) *why = "topic " + asked + " leads round in a circle";
  return false;
}

}  // namespace

std::string doc_path(std::string_view name) {
  if (name.find_first_of("/\\:") != std::string_view::npos) return full_path_text(std::string(name));
  std::string base(name.substr(0, name.find('.')));
  return job_host_path(job_state().data_path[7], base + ".HLP");
}

std::string doc_check(std::string_view bytes, std::vector<uint32_t>* index) {
  if (bytes.size() < kHeader) return "it is too short to be a document";
  if (bytes.substr(0, 4) != "\xFFZQC" || bytes[8] != 0) return "it is not a document";
  uint8_t version = static_cast<uint8_t>(bytes[9]);
  if (version < 100 || version > 102) return "its version " + std::to_string(version) + " is not known";
  uint32_t at = le_u32(bytes.data(), 12);
  uint16_t n = le_u16(bytes.data(), 16);
  if (le_u16(bytes.data(), 18) != n * 4u || at < kHeader || static_cast<size_t>(at) + n * 4u > bytes.size())
    return "its index is damaged";
  std::vector<uint32_t> entries;
  for (uint16_t i = 0; i < n; ++i) {
    uint32_t title = le_u32(bytes.data(), at + 4u * i) & kDocOffsetMask;
    uint16_t length = 0;
    if (!title_record(bytes, title, length)) return "topic " + std::to_string(i + 1) + " lies outside the file";
    uint32_t link = le_u32(bytes.data(), title + 2 + length);
    uint16_t l2 = 0;
    bool target = link & kDocAlias ? title_record(bytes, link & kDocOffsetMask, l2)
                                   : line_record(bytes, link & kDocOffsetMask, l2);
    if (!target) return "topic " + std::to_string(i + 1) + " leads outside the file";
    entries.push_back(title);
  }
  if (index) *index = std::move(entries);
  return "";
}

std::string doc_open(std::string_view name, DocFile& doc) {
  std::string path = doc_path(name);
  DocFile d;
  if (!read_whole_file(path, d.bytes))
    return errno == ENOENT ? "there is no such file" : std::string("it cannot be read (") + std::strerror(errno) + ")";
  if (std::string why = doc_check(d.bytes, &d.index); !why.empty()) return why;
  d.name = path;
  d.box = video_state().charset == 1 && d.bytes[10] > 0 && !(d.bytes[11] & 1);
  doc = std::move(d);
  return "";
}

std::string_view doc_topic_number(std::string_view title) { return title.substr(0, title.find(' ')); }

bool doc_title_at(const DocFile& doc, uint32_t offset, DocTitle& out) {
  uint16_t length = 0;
  if (!title_record(doc.bytes, offset, length)) return false;
  out.flags = static_cast<uint8_t>(doc.bytes[offset + 2]);
  out.text = doc.bytes.substr(offset + 3, length - 1u);
  out.link = le_u32(doc.bytes.data(), offset + 2 + length);
  return true;
}

bool doc_read_line(DocLine& line, const DocFile& doc) {
  uint16_t length = 0;
  if (!line_record(doc.bytes, line.offset, length)) {
    line.flags = kDocEnd;
    line.text.clear();
    return false;
  }
  line.flags = static_cast<uint8_t>(doc.bytes[line.offset + 2]);
  std::string_view text = std::string_view(doc.bytes).substr(line.offset + 3, length - 1u);
  line.text = expand_key_refs_text(doc.box ? box_translate(text) : std::string(text));
  return !(line.flags & kDocEnd);
}

bool doc_next_line(DocLine& line, const DocFile& doc) {
  uint16_t length = 0;
  if ((line.flags & kDocEnd) || !line_record(doc.bytes, line.offset, length)) return false;
  line.offset += length + 4u;
  return doc_read_line(line, doc);
}

void doc_back_lines(DocLine& line, const DocFile& doc, int n, uint32_t first) {
  for (; n > 0 && line.offset > first; --n) {
    if (line.offset < kHeader + 2) break;
    uint16_t before = le_u16(doc.bytes.data(), line.offset - 2);
    if (line.offset < before + 4u + first) break;
    line.offset -= before + 4u;
  }
  if (line.offset < first) line.offset = first;
  doc_read_line(line, doc);
}

int doc_find_topic(std::string_view topic_text, DocLine& line, DocFile& doc, std::string* why) {
  std::string topic(topic_text);
  if (size_t caret = topic.rfind('^'); caret != std::string::npos) {
    std::string file = topic.substr(caret + 1);
    topic.erase(caret);
    DocFile other;
    std::string reason = doc_open(file, other);
    if (!reason.empty()) {
      if (why) *why = doc_path(file) + ": " + reason;
      return 0;
    }
    doc = std::move(other);
  }
  DocTitle t;
  if (!resolve_topic(doc, topic, t, why)) return 0;
  line = DocLine{};
  line.offset = t.link & kDocOffsetMask;
  doc_read_line(line, doc);
  return 1;
}

std::string doc_show_references(const DocFile& doc, std::string_view text, std::vector<DocReference>* refs) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(kDocReference); at != std::string_view::npos; at = text.find(kDocReference, from)) {
    // The number is groups of digits each ending in a dot, so that a full
    // stop after a reference is not taken into it.
    size_t end = at + 1;
    for (size_t d = end; d < text.size() && std::isdigit(static_cast<unsigned char>(text[d]));) {
      while (d < text.size() && std::isdigit(static_cast<unsigned char>(text[d]))) ++d;
      if (d == text.size() || text[d] != '.') break;
      end = ++d;
    }
    out.append(text.substr(from, at - from));
    std::string topic(text.substr(at + 1, end - at - 1));
    DocTitle t;
    std::string shown = topic;
    if (!topic.empty() && resolve_topic(doc, topic, t, nullptr)) {
      std::string_view title = t.text;
      size_t blank = title.find(' ');
      if (blank != std::string_view::npos && blank + 1 < title.size()) shown = title.substr(blank + 1);
    }
    if (refs && !topic.empty()) refs->push_back({static_cast<int>(out.size()), static_cast<int>(shown.size() + 1), topic});
    out += kDocReference;
    out += shown;
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

std::vector<uint32_t> doc_title_list(const DocFile& doc) {
  std::vector<uint32_t> out;
  for (uint32_t offset : doc.index) {
    DocTitle t;
    if (doc_title_at(doc, offset, t) && !(t.link & kDocAlias)) out.push_back(offset);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool doc_next_topic(DocLine& line, const DocFile& doc) {
  uint32_t next = 0;
  bool found = false;
  for (uint32_t offset : doc.index) {
    DocTitle t;
    if (!doc_title_at(doc, offset, t) || (t.link & kDocAlias)) continue;
    uint32_t first = t.link & kDocOffsetMask;
    if (first > line.offset && (!found || first < next)) next = first, found = true;
  }
  if (!found) return false;
  line = DocLine{};
  line.offset = next;
  doc_read_line(line, doc);
  return true;
}

// ---- Building ----

namespace {

struct SourceTopic {
  std::string number, heading, alias;
  std::vector<DocLine> lines;
  int line = 0;
  uint32_t title = 0;
};

bool topic_number_valid(std::string_view n) {
  if (n.empty() || n.back() != '.' || n.size() > 40) return false;
  for (char c : n)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  return n[0] != '.';
}

void append_line(std::string& out, uint8_t flags, std::string_view text) {
  le_append_u16(out, static_cast<uint16_t>(text.size() + 1));
  out += static_cast<char>(flags);
  out += text;
  le_append_u16(out, static_cast<uint16_t>(text.size() + 1));
}

struct Builder {
  std::vector<SourceTopic> topics;
  std::vector<DocError> errors;
  std::vector<std::pair<int, std::string>> references;  // line, topic
  char reference = 0;

  void error(int line, std::string text) { errors.push_back({line, std::move(text)}); }

  // A text line with its references written as the reference character.
  std::string text_of(std::string_view text, int line) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
      size_t ref = text.find("{@", at);
      out += text.substr(at, ref == std::string_view::npos ? std::string_view::npos : ref - at);
      if (ref == std::string_view::npos) break;
      size_t end = text.find('}', ref);
      std::string_view n = end == std::string_view::npos ? std::string_view{} : text.substr(ref + 2, end - ref - 2);
      if (!topic_number_valid(n)) {
        error(line, "a reference is {@ and a topic number, then }");
        break;
      }
      references.emplace_back(line, std::string(n));
      out += reference;
      out += n;
      at = end + 1;
    }
    if (out.size() > 250) error(line, "the line is longer than 250 characters");
    return out;
  }

  void statement(std::string_view l, int line) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.remove_suffix(1);
    if (l.substr(0, 2) == "##") return;
    if (!l.empty() && l[0] == '@') {
      size_t blank = l.find(' ');
      SourceTopic t;
      t.number = std::string(l.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1));
      std::string_view rest = blank == std::string_view::npos ? std::string_view{} : l.substr(blank + 1);
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
      t.line = line;
      if (!topic_number_valid(t.number)) return error(line, "a topic number is digits and dots, ending in a dot");
      if (rest.substr(0, 2) == "= ") {
        t.alias = std::string(rest.substr(2));
        if (!topic_number_valid(t.alias)) return error(line, "an alias names a topic number");
      } else {
        if (rest.empty()) return error(line, "a topic has a heading after its number");
        t.heading = text_of(rest, line);
        t.lines.push_back({kDocHeading, 0, t.heading});
      }
      for (const SourceTopic& o : topics)
        if (compare_numbers(o.number, t.number) == 0) return error(line, "topic " + t.number + " is given twice");
      topics.push_back(std::move(t));
      return;
    }
    if (topics.empty() || !topics.back().alias.empty()) {
      if (!l.empty()) error(line, topics.empty() ? "a line before the first topic" : "a line after an alias");
      return;
    }
    uint8_t flags = 0;
    if (l.substr(0, 2) == "# ") flags = kDocHeading, l.remove_prefix(2);
    else if (l.substr(0, 2) == "! ") flags = kDocBlock, l.remove_prefix(2);
    topics.back().lines.push_back({flags, 0, text_of(l, line)});
  }

  const SourceTopic* find(std::string_view n) const {
    for (const SourceTopic& t : topics)
      if (compare_numbers(t.number, n) == 0) return &t;
    return nullptr;
  }

  void check_links() {
    for (const auto& [line, n] : references)
      if (!find(n)) error(line, "a reference to topic " + n + ", which is not there");
    for (const SourceTopic& t : topics) {
      const SourceTopic* at = &t;
      for (size_t steps = 0; at && !at->alias.empty(); ++steps) {
        at = find(at->alias);
        if (!at) error(t.line, "topic " + t.number + " is an alias of a topic that is not there");
        else if (steps > topics.size()) {
          error(t.line, "topic " + t.number + " leads round in a circle of aliases");
          break;
        }
      }
    }
  }

  std::string write() {
    std::string out(kHeader, '\0');
    out.replace(0, 4, "\xFFZQC");
    out[9] = 102;
    std::vector<size_t> links;
    for (SourceTopic& t : topics) {
      t.title = static_cast<uint32_t>(out.size());
      std::string title = t.number + (t.heading.empty() ? "" : " " + t.heading);
      le_append_u16(out, static_cast<uint16_t>(title.size() + 1));
      out += static_cast<char>(kDocHeading);
      out += title;
      links.push_back(out.size());
      le_append_u32(out, static_cast<uint32_t>(out.size() + 4));
      for (size_t i = 0; i < t.lines.size(); ++i)
        append_line(out, static_cast<uint8_t>(t.lines[i].flags | (i + 1 == t.lines.size() ? kDocLast : 0)),
                    t.lines[i].text);
      if (t.alias.empty()) append_line(out, kDocEnd, "");
    }
    for (size_t i = 0; i < topics.size(); ++i)
      if (!topics[i].alias.empty()) le_put_u32(out.data(), links[i], find(topics[i].alias)->title | kDocAlias);
    std::vector<const SourceTopic*> sorted;
    for (const SourceTopic& t : topics) sorted.push_back(&t);
    std::sort(sorted.begin(), sorted.end(),
              [](const SourceTopic* a, const SourceTopic* b) { return compare_numbers(a->number, b->number) < 0; });
    le_put_u32(out.data(), 12, static_cast<uint32_t>(out.size()));
    le_put_u16(out.data(), 16, static_cast<uint16_t>(sorted.size()));
    le_put_u16(out.data(), 18, static_cast<uint16_t>(sorted.size() * 4));
    for (const SourceTopic* t : sorted) le_append_u32(out, t->title);
    return out;
  }
};

}  // namespace

DocBuild doc_build(std::string_view source, char reference) {
  Builder b;
  b.reference = reference;
  int line = 0;
  for (size_t at = 0; at < source.size() && line < 100000;) {
    size_t end = source.find('\n', at);
    b.statement(source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at), ++line);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (b.topics.empty() && b.errors.empty()) b.error(line, "the document has no topic");
  if (b.topics.size() > 16000) b.error(line, "the document has more than 16000 topics");
  b.check_links();
  DocBuild r;
  r.errors = std::move(b.errors);
  if (r.errors.empty()) r.bytes = b.write();
  if (r.bytes.size() > kDocOffsetMask) r = {{}, {{line, "the document is too long"}}};
  return r;
}

}  // namespace zq
