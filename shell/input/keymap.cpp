#include "shell/input/keymap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/output.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/paths.h"
#include "runtime/platform/trace.h"
#include "shell/input/eventloop.h"
#include "shell/input/keycodes.h"

namespace zq {

namespace {

KeymapState g_map;

constexpr size_t kMaxContextCount = 1024;  // a count beyond it is no key map
constexpr int kMaxNodes = 8192;             // nor a map of more nodes than that
constexpr int kMaxShownKeys = 32;           // the reverse lookup names no longer sequence

struct Node {
  uint16_t flags, key, value;
};

Node node_at(const std::string& data, int i) {
  size_t at = static_cast<size_t>(i) * kKeymapNodeBytes;
  return {le_u16(data.data(), at), le_u16(data.data(), at + 2), le_u16(data.data(), at + 4)};
}

bool is_prefix(const Node& n) { return (n.flags & (kNodeLeaf | kNodeMacro)) == 0; }

// ---- The checks of a map being loaded ----

// Why the nodes are no set of trees ("" when they are): every node is one
// kind, every prefix leads to a later node (so no walk goes round), every
// list ends inside the nodes and every key string inside the file.
std::string check_nodes(const std::string& data, int nodes, const uint16_t roots[kKeymapContexts]) {
  // ends[i]: a node at i or after it ends its list.
  std::vector<char> ends(static_cast<size_t>(nodes) + 1, 0);
  for (int i = nodes; i-- > 0;) ends[static_cast<size_t>(i)] = (node_at(data, i).flags & kNodeLast) || ends[static_cast<size_t>(i) + 1];
  auto list_fault = [&](int first) -> std::string {
    if (first >= nodes) return "a list starts at node " + std::to_string(first) + ", past the last";
    if (!ends[static_cast<size_t>(first)]) return "the list at node " + std::to_string(first) + " has no last node";
    return {};
  };
  size_t strings = static_cast<size_t>(nodes) * kKeymapNodeBytes;
  for (int i = 0; i < nodes; ++i) {
    Node n = node_at(data, i);
    std::string at = "node " + std::to_string(i);
    if ((n.flags & kNodeLeaf) && (n.flags & kNodeMacro)) return at + " is a key and a key string at once";
    if (n.flags & kNodeMacro) {
      if (n.value < strings || n.value % 2 != 0 || n.value + 2u > data.size()) return "the key string of " + at + " lies outside the file";
      size_t w = n.value;
      while (w + 2 <= data.size() && le_u16(data.data(), w) != 0) w += 2;
      if (w + 2 > data.size()) return "the key string of " + at + " has no end";
    } else if (is_prefix(n)) {
      if (n.value <= i) return at + " leads back to node " + std::to_string(n.value);
      if (std::string e = list_fault(n.value); !e.empty()) return e;
    }
  }
  for (int c = 0; c < kKeymapContexts; ++c) {
    if (c != 0 && roots[c] == 0) continue;
    if (std::string e = list_fault(roots[c]); !e.empty()) return "context " + std::to_string(c) + ": " + e;
  }
  return {};
}

// Why the bytes are no key map ("" when they are one); roots and the node
// area filled.
std::string parse_map(std::string_view bytes, uint16_t roots[kKeymapContexts], std::string& data, int& nodes) {
  if (bytes.size() < 2) return "it is shorter than its header";
  size_t count = le_u16(bytes.data(), 0);
  if (count == 0 || count > kMaxContextCount) return "it gives " + std::to_string(count) + " contexts";
  size_t start = 2 + 2 * count;
  if (bytes.size() < start) return "it ends inside its table of contexts";
  for (int c = 0; c < kKeymapContexts; ++c)
    roots[c] = static_cast<size_t>(c) < count ? le_u16(bytes.data(), 2 + 2 * static_cast<size_t>(c)) : 0;
  data.assign(bytes.substr(start));
  // The nodes run up to the first key string, or to the end of the file.
  size_t node_end = data.size() - data.size() % kKeymapNodeBytes;
  for (size_t at = 0; at + kKeymapNodeBytes <= node_end; at += kKeymapNodeBytes) {
    uint16_t flags = le_u16(data.data(), at), value = le_u16(data.data(), at + 4);
    if ((flags & kNodeMacro) && value < node_end) node_end = std::max<size_t>(value - value % kKeymapNodeBytes, at + kKeymapNodeBytes);
  }
  nodes = static_cast<int>(node_end / kKeymapNodeBytes);
  if (nodes > kMaxNodes) return "it holds " + std::to_string(nodes) + " nodes";
  if (nodes == 0) return data.empty() ? "" : "it holds no whole node";
  return check_nodes(data, nodes, roots);
}

// The root list of a level: -1 when it maps nothing.
int level_root(const KeymapLevel& l) {
  if (!l.maps || g_map.nodes == 0) return -1;
  if (l.context != 0 && l.root == 0) return -1;
  return l.root;
}

// The node of key in the sibling list from first; -1 when none.
int find_in_list(int first, int key) {
  if (first < 0) return -1;
  for (int i = first; i < g_map.nodes; ++i) {
    Node n = node_at(g_map.data, i);
    if (n.key == key) return i;
    if (n.flags & kNodeLast) break;
  }
  return -1;
}

int read_key(int show_cursor) { return read_raw_key(show_cursor); }

// A key that follows a control letter: Ctrl+X or x stand for X.
int fold_after_control(int k) {
  if (k >= 1 && k <= 26) return k + 64;
  if (k >= 'a' && k <= 'z') return k - 32;
  return k;
}

// Step 6: the binding of the topmost level whose node ends a sequence; -1
// when every matched node is a prefix.
int binding(const std::vector<int>& at) {
  for (size_t l = at.size(); l-- > 0;) {
    if (at[l] < 0) continue;
    Node n = node_at(g_map.data, at[l]);
    if (n.flags & kNodeLeaf) return n.value;
    if (n.flags & kNodeMacro) {
      g_map.pending = static_cast<size_t>(n.value) + 2;
      return le_u16(g_map.data.data(), n.value);
    }
  }
  return -1;
}

bool any(const std::vector<int>& at) {
  for (int i : at)
    if (i >= 0) return true;
  return false;
}

int pending_word() {
  if (g_map.pending == 0) return 0;
  if (g_map.pending + 2 > g_map.data.size()) {
    g_map.pending = 0;
    return 0;
  }
  int w = le_u16(g_map.data.data(), g_map.pending);
  g_map.pending = w ? g_map.pending + 2 : 0;
  return w;
}

// The text of the physical keys below node list first that produce code.
bool search_list(int first, int code, std::string& out, int depth = 0) {
  if (depth > kMaxShownKeys) return false;
  for (int i = first; i >= 0 && i < g_map.nodes; ++i) {
    Node n = node_at(g_map.data, i);
    std::string t;
    bool found = false;
    if (n.flags & kNodeLeaf) found = n.value == code;
    else if (is_prefix(n) && n.value > i) found = search_list(n.value, code, t, depth + 1);
    if (found) {
      out = key_name_text(n.key) + t;
      return true;
    }
    if (n.flags & kNodeLast) break;
  }
  return false;
}

}  // namespace

KeymapState& keymap_state() { return g_map; }
void keymap_reset() { g_map = KeymapState{}; }

void keymap_install() {
  event_loop_state().keymap_get_key = keymap_get_key;
  key_names_state().keymap_key_text = keymap_key_text;
}

std::string keymap_load_bytes(std::string_view bytes, std::string_view name) {
  uint16_t roots[kKeymapContexts];
  std::string data;
  int nodes = 0;
  if (std::string why = parse_map(bytes, roots, data, nodes); !why.empty()) return why;
  g_map.data = std::move(data);
  g_map.nodes = nodes;
  std::memcpy(g_map.roots, roots, sizeof roots);
  g_map.name = std::string(name);
  g_map.pending = 0;
  for (size_t l = 1; l < g_map.stack.size(); ++l)
    if (g_map.stack[l].maps) g_map.stack[l].root = g_map.roots[g_map.stack[l].context];
  return {};
}

std::string keymap_file_path(std::string_view name, std::string_view extension) {
  return full_path_text(rt_config().config_dir + upper_name(name) + std::string(extension));
}

std::string keymap_check(std::string_view name) {
  std::string path = keymap_file_path(name, ".KMP");
  std::string bytes;
  bool read = read_whole_file(path, bytes);
  int err = read ? 0 : errno;
  if (rt_config().trace_level == 1) {
    out_printf("\nChecking keymap %s = %d", path.c_str(), err);
    trace_pause();
  }
  if (err == ENOENT) return kKeymapMissing;
  if (!read) return std::string("it cannot be read (") + std::strerror(err) + ")";
  std::string why = keymap_load_bytes(bytes, name);
  return why.empty() ? why : "it is damaged: " + why;
}

void keymap_context_push(int context) {
  int mapping = 0;
  for (const KeymapLevel& l : g_map.stack) mapping += l.maps;
  KeymapLevel level{.context = context, .root = 0, .maps = false};
  if (context >= 0 && context < kKeymapContexts && mapping < kKeymapLevels)
    level = {.context = context, .root = g_map.roots[context], .maps = true};
  g_map.stack.push_back(level);
}

void keymap_context_pop() {
  if (g_map.stack.size() > 1) g_map.stack.pop_back();
}

int keymap_depth() {
  int n = 0;
  for (const KeymapLevel& l : g_map.stack) n += l.maps;
  return n;
}

int keymap_get_key(int show_cursor) {
  if (int w = pending_word()) return w;
  if (g_map.nodes == 0) return read_key(show_cursor);
  for (;;) {
    int k = read_key(show_cursor);
    if ((event_loop_state().direct_read && k >= '0' && k <= '9') || k >= kKeyDoubleByte) return k;
    bool control = k >= 1 && k <= 26;
    std::vector<int> at;
    for (const KeymapLevel& l : g_map.stack) at.push_back(find_in_list(level_root(l), k));
    if (!any(at)) return k;
    for (;;) {
      if (int b = binding(at); b >= 0) return b;
      int next = read_key(show_cursor);
      if (control) next = fold_after_control(next);
      for (int& i : at)
        if (i >= 0) i = find_in_list(node_at(g_map.data, i).value, next);
      if (!any(at)) break;
    }
    alarm_beep();
  }
}

std::string keymap_key_text_of(int code) {
  for (size_t l = g_map.stack.size(); l-- > 0;) {
    std::string t;
    if (int root = level_root(g_map.stack[l]); root >= 0 && search_list(root, code, t)) return t;
  }
  return key_name_text(code);
}

StringVector keymap_key_text(int code) { return vec_copy(keymap_key_text_of(code)); }

}  // namespace zq
