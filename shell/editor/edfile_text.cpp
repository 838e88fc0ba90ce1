// The text form of an edit buffer: reading a text file's lines into the
// buffer and writing them back exactly as the file had them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shell/editor/convert.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"
#include "runtime/strings/cp437.h"

namespace zq::edfile_detail {

namespace {

// One UTF-8 character at s[i]: its code point and length; 0 length when the
// bytes there are not a well-formed character of two or more bytes.
size_t utf8_at(std::string_view s, size_t i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5 || n == 0 || i + n > s.size()) return 0;
  cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (cc & 0x3F);
  }
  // Overlong forms and surrogates are not text.
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// The code page 437 form of a text written in UTF-8, when every character
// above ASCII has a byte of its own there (so that writing it back gives the
// same bytes); false when the text is not such a text.
bool from_utf8(std::string_view s, std::string& out) {
  out.clear();
  bool multibyte = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t n = utf8_at(s, i, cp);
    int b = n ? unicode_to_cp437(cp) : -1;
    if (b < 0x80) return false;
    out += static_cast<char>(b);
    multibyte = true;
    i += n;
  }
  return multibyte;
}

std::string to_utf8(std::string_view s) {
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else append_utf8(out, cp437_to_unicode(c));
  }
  return out;
}

// The lines of a text and how they were ended.
struct TextLines {
  std::vector<std::string_view> lines;
  bool crlf = false;
  bool no_final_newline = false;
};

// No byte above 127: eight bytes a step.
bool all_ascii(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

TextLines split_text(std::string_view t) {
  TextLines r;
  size_t first = t.find('\n');
  r.crlf = first != std::string_view::npos && first > 0 && t[first - 1] == '\r';
  size_t at = 0;
  while (at < t.size()) {
    size_t eol = t.find('\n', at);
    if (eol == std::string_view::npos) {
      r.lines.push_back(t.substr(at));
      r.no_final_newline = true;
      break;
    }
    size_t end = eol;
    if (r.crlf && end > at && t[end - 1] == '\r') --end;
    r.lines.push_back(t.substr(at, end - at));
    at = eol + 1;
  }
  return r;
}

}  // namespace

namespace {

// The text as the buffer holds it in decoded, split into its lines, with the
// buffer's text-form flags set from what it holds.
// The lines are views into decoded when the text was UTF-8, else into bytes.
TextLines decode_text(EditBuffer& b, std::string_view bytes, std::string& decoded) {
  b.utf8 = !all_ascii(bytes) && from_utf8(bytes, decoded);
  TextLines t = split_text(b.utf8 ? std::string_view(decoded) : bytes);
  b.crlf = t.crlf;
  b.no_final_newline = t.no_final_newline;
  return t;
}

}  // namespace

std::string text_form_flags(EditBuffer& b, std::string_view bytes) {
  std::string decoded;
  decode_text(b, bytes, decoded);
  return b.utf8 ? decoded : std::string(bytes);
}

std::vector<std::string> text_lines(EditBuffer& b, std::string_view bytes) {
  std::string text;
  TextLines t = decode_text(b, bytes, text);
  return std::vector<std::string>(t.lines.begin(), t.lines.end());
}

std::vector<std::string_view> text_line_views(EditBuffer& b, std::string_view bytes, std::string& decoded) {
  return decode_text(b, bytes, decoded).lines;
}

std::string join_text(const std::vector<std::string>& lines, const EditBuffer& form) {
  return join_text_views(std::vector<std::string_view>(lines.begin(), lines.end()), form);
}

std::string join_text_views(const std::vector<std::string_view>& lines, const EditBuffer& form) {
  std::string out;
  const std::string_view eol = form.crlf ? "\r\n" : "\n";
  size_t total = 0;
  for (std::string_view l : lines) total += l.size() + 2;
  out.reserve(total);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k) out += eol;
    out += lines[k];
  }
  if (!lines.empty() && !form.no_final_newline) out += eol;
  if (form.utf8) return to_utf8(out);
  return out;
}

std::string text_image(EditBuffer& b) { return join_text_views(edbuf_line_views(b).lines, b); }

}  // namespace zq::edfile_detail
