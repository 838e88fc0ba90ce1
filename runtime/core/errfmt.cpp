// The checking formatter for error texts.
//
// An error text comes from a file that anybody may edit, so it is never handed
// to printf. Each conversion is parsed here, checked against the kind of the
// argument it would take, and formatted on its own; what does not fit prints
// as it stands.
#include <algorithm>
#include <cstdio>
#include <string>

#include "runtime/core/errors.h"

namespace zq {

namespace {

constexpr int kMaxDigits = 3;  // widths and precisions up to 999

struct Conversion {
  size_t length = 1;   // characters from the '%' on
  bool slot = false;   // takes an argument
  FormatSlot want;
  std::string flags;
  int width = -1;
  int precision = -1;
  bool wide = false;   // 'l'
  bool far = false;    // 'F'
  char letter = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads up to kMaxDigits digits; -2 when there are more.
int read_number(std::string_view f, size_t& i) {
  int n = 0, count = 0;
  while (i < f.size() && is_digit(f[i])) {
    if (++count <= kMaxDigits) n = n * 10 + (f[i] - '0');
    ++i;
  }
  return count > kMaxDigits ? -2 : n;
}

// Parses the conversion that starts at f[at] == '%'. A conversion that ends
// in none of the argument letters is no slot and prints as its '%' alone.
Conversion parse_conversion(std::string_view f, size_t at) {
  Conversion c;
  size_t i = at + 1;
  bool ok = true;
  while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos) {
    if (c.flags.size() < 5) c.flags += f[i];
    ++i;
  }
  if (i < f.size() && is_digit(f[i])) {
    c.width = read_number(f, i);
    ok = ok && c.width >= 0;
  }
  if (i < f.size() && f[i] == '.') {
    ++i;
    c.precision = read_number(f, i);
    ok = ok && c.precision >= 0;
  }
  for (; i < f.size() && (f[i] == 'l' || f[i] == 'F'); ++i) {
    bool& seen = f[i] == 'l' ? c.wide : c.far;
    ok = ok && !seen;
    seen = true;
  }
  if (i >= f.size()) return c;
  c.letter = f[i];
  switch (c.letter) {
    case 'd': case 'i': case 'u': case 'x': case 'X':
      c.want.kind = ErrArg::Kind::Int;
      ok = ok && !c.far;
      break;
    case 'c':
      c.want.kind = ErrArg::Kind::Int;
      ok = ok && !c.far && !c.wide && c.precision < 0;
      break;
    case 's':
      c.want.kind = ErrArg::Kind::Text;
      ok = ok && !c.wide;
      break;
    case 'p':
      c.want.kind = ErrArg::Kind::Pointer;
      ok = ok && !c.wide && c.precision < 0;
      break;
    default:
      return c;
  }
  c.slot = true;
  c.want.valid = ok;
  c.length = i + 1 - at;
  return c;
}

// Pads a piece to the conversion's width ('-' puts the blanks behind it).
void put_padded(std::string& out, const Conversion& c, std::string_view piece) {
  size_t width = c.width > 0 ? static_cast<size_t>(c.width) : 0;
  bool left = c.flags.find('-') != std::string::npos;
  size_t pad = piece.size() < width ? width - piece.size() : 0;
  if (!left) out.append(pad, ' ');
  out.append(piece);
  if (left) out.append(pad, ' ');
}

// Integers go through snprintf with a format made here from checked parts only.
void put_integer(std::string& out, const Conversion& c, int64_t v) {
  std::string keep = c.letter == 'd' || c.letter == 'i' ? "-+ 0" : c.letter == 'u' ? "-0" : "-0#";
  std::string spec = "%";
  for (char f : c.flags)
    if (keep.find(f) != std::string::npos) spec += f;
  if (c.width >= 0) spec += std::to_string(c.width);
  if (c.precision >= 0) spec += "." + std::to_string(c.precision);
  spec += "ll";
  spec += c.letter;
  char buf[2 * 1000 + 64];
  int n;
  if (c.letter == 'd' || c.letter == 'i') {
    n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long long>(v));
  } else {
    // A negative value shows as the 32-bit word it is in the records.
    unsigned long long u = v < 0 ? static_cast<uint32_t>(v) : static_cast<unsigned long long>(v);
    n = std::snprintf(buf, sizeof buf, spec.c_str(), u);
  }
  if (n > 0) out.append(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

void put_argument(std::string& out, const Conversion& c, const ErrArg& a) {
  switch (c.letter) {
    case 'c': {
      char ch = static_cast<char>(static_cast<unsigned char>(a.i & 0xFF));
      put_padded(out, c, ch ? std::string_view(&ch, 1) : std::string_view());
      return;
    }
    case 's': {
      std::string_view t = a.text;
      if (c.precision >= 0 && t.size() > static_cast<size_t>(c.precision)) t = t.substr(0, c.precision);
      put_padded(out, c, t);
      return;
    }
    case 'p': {
      char buf[32];
      int n = std::snprintf(buf, sizeof buf, "%p", a.p);
      put_padded(out, c, std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0));
      return;
    }
    default:
      put_integer(out, c, a.i);
  }
}

}  // namespace

std::vector<FormatSlot> format_slots(std::string_view format) {
  std::vector<FormatSlot> slots;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion c = parse_conversion(format, i);
    if (!c.slot) continue;
    slots.push_back(c.want);
    i += c.length - 1;
  }
  return slots;
}

std::string format_checked(std::string_view format, const std::vector<ErrArg>& args) {
  std::string out;
  size_t next = 0;  // the argument of the next slot
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    Conversion c = parse_conversion(format, i);
    if (!c.slot) {
      out += '%';
      continue;
    }
    size_t arg = next++;
    if (c.want.valid && arg < args.size() && args[arg].kind == c.want.kind)
      put_argument(out, c, args[arg]);
    else
      out.append(format.substr(i, c.length));
    i += c.length - 1;
  }
  return out;
}

}  // namespace zq
