/*
 * Compiles key-map source in two stages. Each definition line is parsed into a FROM and a TO
 * sequence, and FROM is entered key by key into a tree for the current context, whose end node
 * holds one key or refers to a key string. Errors are collected while reading goes on, until a
 * table is full. Only a source without errors is numbered and written: context roots, then nodes,
 * then strings. The sequence parser keeps no state but the caller's position, so it can be used
 * without the compiler.
 */
#include "shell/input/kbd.h"

#include <cctype>

#include "runtime/core/bytes.h"
#include "runtime/strings/nocase.h"
#include "shell/input/dbcs.h"
#include "shell/input/keycodes.h"
#include "shell/input/keymap.h"

namespace zq {

namespace {

constexpr uint16_t kKeyQuestion = 658, kKeyQtime = 674, kKeyQloop = 675;

// The bytes of a text after its key: a 0 byte ends it, a 0 pad byte makes
// the length even; two bytes to a word, low byte first.
void append_text_words(std::vector<uint16_t>& keys, std::string_view text) {
  // "ab" gives the words 0x6261 and 0; "abc" gives 0x6261 and 0x0063; an empty text gives one 0
  // word.
  std::string bytes(text);
  bytes.push_back('\0');
  if (bytes.size() % 2) bytes.push_back('\0');
  for (size_t i = 0; i < bytes.size(); i += 2)
    keys.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
}

bool all_digits(std::string_view s) {
  // At most five digits keeps the later conversions to a number from overflowing.
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The three bracketed forms for the interview; false when inner is none of them.
bool question_form(std::string_view inner, KeySequence& out) {
  auto after = [&](std::string_view head) { return starts_nocase(inner, head) ? inner.substr(head.size()) : std::string_view{}; };
  // The blank is part of each head, so a bare [K_QTIME] is none of these forms and is looked up as
  // a key name.
  if (starts_nocase(inner, "K_QUESTION ")) {
    std::string_view n = after("K_QUESTION ");
    // The number must fit one 16-bit word: 65535 passes and 70000 does not. A bad number still
    // returns true, with the error set, so that the caller does not go on to try it as a key name.
    if (!all_digits(n) || std::stol(std::string(n)) > 0xFFFF) {
      out.error = "Invalid key";
      out.name = std::string(inner);
      return true;
    }
    out.keys.push_back(kKeyQuestion);
    out.keys.push_back(static_cast<uint16_t>(std::stol(std::string(n))));
    return true;
  }
  for (auto [head, code] : {std::pair{std::string_view("K_QTIME "), kKeyQtime}, std::pair{std::string_view("K_QLOOP "), kKeyQloop}}) {
    if (!starts_nocase(inner, head)) continue;
    out.keys.push_back(code);
    append_text_words(out.keys, after(head));
    return true;
  }
  return false;
}

// A bracketed name from pos (at the "["); false on an error.
bool bracket_token(std::string_view text, size_t& pos, bool questions, KeySequence& out) {
  // The first "]" closes the token, so the text of a K_QTIME or K_QLOOP form cannot contain one.
  size_t end = text.find(']', pos + 1);
  if (end == std::string_view::npos) {
    out.error = "Invalid key";
    out.name = std::string(text.substr(pos));
    pos = text.size();
    return false;
  }
  std::string_view inner = text.substr(pos + 1, end - pos - 1);
  pos = end + 1;
  // True from question_form means only that the form was recognised; the error text tells whether
  // it was good.
  if (questions && question_form(inner, out)) return out.error.empty();
  int code = key_code_of(inner);
  if (code == 0) {
    out.error = "Invalid key";
    out.name = "[" + std::string(inner) + "]";
    return false;
  }
  out.keys.push_back(static_cast<uint16_t>(code));
  return true;
}

// A quoted text from pos (at the opening quote); false when it does not end.
bool quoted_token(std::string_view text, size_t& pos, KeySequence& out) {
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    // An escaped quote is taken here as a character and so does not end the text. A backslash that
    // is the last byte stands for itself, and the text then counts as unclosed.
    if (c == '\\' && pos + 1 < text.size()) c = text[++pos];
    out.keys.push_back(static_cast<uint8_t>(c));
  }
  out.error = "Missing \".";
  return false;
}

}  // namespace

// Stops on the blank that ends the sequence without passing it, so a second call with the same pos
// reads the next one: for "^Kx y" the first call gives 11 and 120, the second 121. On an error the
// keys read so far are still in the result, so callers must test error before using them.
KeySequence key_sequence_parse(std::string_view text, size_t& pos, bool blanks_are_keys, bool questions) {
  KeySequence out;
  if (!blanks_are_keys)
    while (pos < text.size() && text[pos] == ' ') ++pos;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == ' ' && !blanks_are_keys) break;
    if (c == '"') {
      if (!quoted_token(text, pos, out)) return out;
    } else if (c == '[') {
      if (!bracket_token(text, pos, questions, out)) return out;
    } else if (c == '\\') {
      if (pos + 1 < text.size()) out.keys.push_back(static_cast<uint8_t>(text[pos + 1]));
      pos += 2;
    } else if (c == '^') {
      if (pos + 1 < text.size() && text[pos + 1] >= '@' && text[pos + 1] <= '_') out.keys.push_back(static_cast<uint16_t>(text[pos + 1] - 64));
      pos += 2;
    } else if (dbcs_lead(static_cast<unsigned char>(c)) && pos + 1 < text.size()) {
      // A double-byte character: its two bytes, the trail byte as it is
      // even where it is a quote, bracket, backslash or caret.
      out.keys.push_back(static_cast<uint8_t>(c));
      out.keys.push_back(static_cast<uint8_t>(text[pos + 1]));
      pos += 2;
    } else {
      out.keys.push_back(static_cast<uint8_t>(c));
      ++pos;
    }
  }
  // A backslash or caret as the last byte moves pos one past the end; this brings it back, so pos
  // remains valid for another call.
  if (pos > text.size()) pos = text.size();
  return out;
}

namespace {

// kPrefix is also the state of a node just made, before bind gives it a meaning, so define looks
// at both the kind and the children.
enum Kind { kPrefix, kLeaf, kMacro };

// Children are indices into Compiler::nodes, which stay good when that vector grows and moves its
// elements.
struct TreeNode {
  uint16_t key = 0;
  Kind kind = kPrefix;
  uint16_t value = 0;  // a leaf's key
  int string = -1;     // a macro's key string
  std::vector<int> children;
  int index = 0;       // its place in the file
};

struct Compiler {
  std::vector<TreeNode> nodes;
  std::vector<std::vector<uint16_t>> strings;
  std::vector<int> top[kKeymapContexts];
  int context = 0;
  KbdResult result;
  bool full = false;

  void error(int line, std::string text, std::string name = {}) {
    result.errors.push_back({line, std::move(text), std::move(name)});
  }

  // The node of key in the list under parent (-1: the context's top list),
  // appended when it is not there; -1 when the tables are full.
  int node_in(int parent, uint16_t key) {
    // The list is looked up anew on each use: the push_back into nodes may move the parent, and a
    // reference to its children taken earlier would dangle.
    auto list = [&]() -> std::vector<int>& { return parent < 0 ? top[context] : nodes[static_cast<size_t>(parent)].children; };
    for (int i : list())
      if (nodes[static_cast<size_t>(i)].key == key) return i;
    if (static_cast<int>(nodes.size()) >= kKbdMaxNodes) return -1;
    TreeNode n;
    n.key = key;
    nodes.push_back(n);
    list().push_back(static_cast<int>(nodes.size()) - 1);
    return list().back();
  }

  void bind(TreeNode& n, const std::vector<uint16_t>& to, int line) {
    // An empty TO becomes a leaf with value 0, so an end node needs a key string only for two keys
    // or more.
    if (to.size() <= 1) {
      n.kind = kLeaf;
      n.value = to.empty() ? 0 : to[0];
      return;
    }
    if (static_cast<int>(strings.size()) >= kKbdMaxStrings) return tables_full(line);
    n.kind = kMacro;
    n.string = static_cast<int>(strings.size());
    strings.push_back(to);
  }

  // Besides the error it sets full, which ends the reading loop; otherwise each later line could
  // report the same thing again.
  void tables_full(int line) {
    error(line, "Too many definitions: a key map holds at most " + std::to_string(kKbdMaxNodes) + " keys and " +
                    std::to_string(kKbdMaxStrings) + " key strings");
    full = true;
  }

  void define(std::vector<uint16_t> from, const std::vector<uint16_t>& to, int line) {
    if (from.empty()) return error(line, "Invalid line");
    if (from[0] >= 1 && from[0] <= 26)
      for (size_t i = 1; i < from.size(); ++i) {
        // After a leading control key, x, X and Ctrl+X must meet in one node: 24 + 64 and 120 - 32
        // both give 88. The first key itself is left as it is.
        if (from[i] >= 1 && from[i] <= 26) from[i] = static_cast<uint16_t>(from[i] + 64);
        else if (from[i] >= 'a' && from[i] <= 'z') from[i] = static_cast<uint16_t>(from[i] - 32);
      }
    int parent = -1;
    for (size_t i = 0; i < from.size(); ++i) {
      int at = node_in(parent, from[i]);
      if (at < 0) return tables_full(line);
      // This reference holds only until the next node_in, which may move the nodes; the next round
      // goes on from the index instead.
      TreeNode& n = nodes[static_cast<size_t>(at)];
      bool last = i + 1 == from.size();
      // No sequence may be the beginning of another, since a node either ends a definition or
      // leads on. With A defined, A again is a duplicate and AB a longer one; with AB defined, A
      // is refused below as a shorter one.
      if (n.kind != kPrefix) return error(line, last ? "Duplicate definition" : "Duplicate (longer) definition");
      if (last && !n.children.empty()) return error(line, "Dup shorter definition");
      if (last) return bind(n, to, line);
      parent = at;
    }
  }

  void statement(std::string_view line, int number) {
    if (line.empty() || line[0] == '*') return;
    if (line[0] == ':') {
      std::string_view n = line.substr(1);
      while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
      // A bad context number leaves the previous context in force for the lines that follow.
      if (!all_digits(n) || std::stoi(std::string(n)) >= kKeymapContexts) return;
      context = std::stoi(std::string(n));
      return;
    }
    size_t pos = 0;
    KeySequence from = key_sequence_parse(line, pos, false, true);
    if (!from.error.empty()) return error(number, from.error, from.name);
    // Goes on from where FROM stopped; anything after the blank that ends TO is not read.
    KeySequence to = key_sequence_parse(line, pos, false, true);
    if (!to.error.empty()) return error(number, to.error, to.name);
    define(from.keys, to.keys, number);
  }

  // ---- Writing ----
  int numbered = 0;
  // Numbers a whole list before going down into its children, so siblings lie side by side and a
  // prefix needs only its first child's index. With A and B on top and C and D under A, the
  // numbers are A 0, B 1, C 2, D 3.
  void number_list(const std::vector<int>& list) {
    for (int i : list) nodes[static_cast<size_t>(i)].index = numbered++;
    for (int i : list)
      if (nodes[static_cast<size_t>(i)].kind == kPrefix) number_list(nodes[static_cast<size_t>(i)].children);
  }

  // Must walk in the same order as number_list, because a node's index is its position in the
  // file. Each node is three words: flags, key and value, and the last sibling carries kNodeLast,
  // as no count is written.
  void write_list(const std::vector<int>& list, std::string& out, const std::vector<uint32_t>& offsets) {
    for (size_t k = 0; k < list.size(); ++k) {
      const TreeNode& n = nodes[static_cast<size_t>(list[k])];
      uint16_t flags = n.kind == kLeaf ? kNodeLeaf : n.kind == kMacro ? kNodeMacro : 0;
      if (k + 1 == list.size()) flags |= kNodeLast;
      // children[0] exists because writing happens only without errors, and then each prefix has
      // at least one child.
      uint32_t value = n.kind == kLeaf ? n.value : n.kind == kMacro ? offsets[static_cast<size_t>(n.string)]
                                                                    : static_cast<uint32_t>(nodes[static_cast<size_t>(n.children[0])].index);
      le_append_u16(out, flags);
      le_append_u16(out, n.key);
      le_append_u16(out, static_cast<uint16_t>(value));
    }
    for (int i : list)
      if (nodes[static_cast<size_t>(i)].kind == kPrefix) write_list(nodes[static_cast<size_t>(i)].children, out, offsets);
  }

  void write() {
    // Context 0's list starts at node 0: without definitions of its own it
    // gets a node that nothing reads (key 0).
    if (top[0].empty()) {
      TreeNode none;
      none.kind = kLeaf;
      nodes.push_back(none);
      top[0].push_back(static_cast<int>(nodes.size()) - 1);
    }
    // A context without definitions keeps root 0, the same number as context 0's first node.
    uint16_t roots[kKeymapContexts] = {};
    for (int c = 0; c < kKeymapContexts; ++c) {
      if (top[c].empty()) continue;
      roots[c] = static_cast<uint16_t>(numbered);
      number_list(top[c]);
    }
    std::vector<uint32_t> offsets;
    // Offsets are bytes counted from the first node, so the strings begin behind all the nodes.
    // Each takes its keys plus a 0 end word: three keys need 8 bytes.
    uint32_t at = static_cast<uint32_t>(numbered) * kKeymapNodeBytes;
    for (const auto& s : strings) {
      offsets.push_back(at);
      at += static_cast<uint32_t>(s.size() + 1) * 2;
    }
    // The offsets rise, so testing the last is enough. Only the start of a string has to fit in 16
    // bits.
    if (!offsets.empty() && offsets.back() > 0xFFFF) return error(0, "The key strings are too long: they pass 64 KB");
    std::string& out = result.kmp;
    le_append_u16(out, kKeymapContexts);
    for (uint16_t r : roots) le_append_u16(out, r);
    for (int c = 0; c < kKeymapContexts; ++c) write_list(top[c], out, offsets);
    for (const auto& s : strings) {
      for (uint16_t k : s) le_append_u16(out, k);
      le_append_u16(out, 0);
    }
  }
};

// Dropping the carriage return lets sources with CR LF line ends compile like those with LF alone.
std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

KbdResult kbd_compile(std::string_view source, void (*progress)(int line)) {
  Compiler c;
  int number = 0;
  for (size_t at = 0; at < source.size() && !c.full;) {
    size_t end = source.find('\n', at);
    std::string_view line = source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? source.size() : end + 1;
    ++number;
    if (progress && (number == 1 || number % 5 == 0)) progress(number);
    c.statement(trimmed(line), number);
  }
  if (c.result.errors.empty()) c.write();
  // The errors are tested a second time because write can add one of its own.
  if (!c.result.errors.empty()) c.result.kmp.clear();
  return std::move(c.result);
}

}  // namespace zq
