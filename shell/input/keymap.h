// Key maps: the installation's bindings of physical key sequences to the
// logical keys (513 and up) or to whole key strings, separately for 48
// contexts. A context is a module number while the module runs; context 0
// is the general one (the help viewer, the panels, the menus) and context 25
// the text editor's. The layer sits between read_raw_key and get_key, and
// its reverse lookup gives texts the physical key of a logical key ("{^"
// references).
//
// Compiled key map (.KMP), little-endian:
//   0        2       number of contexts c (48)
//   2        2 x c   root node index of each context's list (0 for a context
//                    without definitions; context 0's list starts at node 0)
//   2 + 2c   6 x n   the nodes, each context's tree depth-first: a sibling
//                    list, then the child lists of its prefix nodes in order
//   then             the macro strings: 16-bit key codes ending with a 0 word
// A node is three words: flags, key, value. Flags: 1 leaf (value is the key
// produced), 2 macro (value is the byte offset of the key string, counted
// from the first node), 4 the last node of its sibling list; neither 1 nor
// 2: a prefix, value the index of its child list's first node.
//
// The map in memory is the file's bytes from the first node on, checked
// when loaded: every list ends inside the nodes, every child list comes
// after its parent's node, every key string ends inside the file. A map
// that fails a check is refused and the one in use stays.
//
// The context stack pairs every push with its pop: a push of a context
// outside 0 to 47, or beyond 10 levels, leaves a level that maps nothing,
// and its pop takes that level away; the bottom level (context 0) stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/vstore.h"

namespace zq {

constexpr int kKeymapContexts = 48;
constexpr int kKeymapLevels = 10;
constexpr int kKeymapNodeBytes = 6;

// Node flags.
constexpr uint16_t kNodeLeaf = 1, kNodeMacro = 2, kNodeLast = 4;

struct KeymapLevel {
  int context = 0;
  int root = 0;
  bool maps = true;  // false for a push that was refused (it only pairs with its pop)
};

struct KeymapState {
  std::string data;              // the nodes, then the key strings
  int nodes = 0;                 // nodes in data
  uint16_t roots[kKeymapContexts] = {};
  std::string name;              // the key map's name (KEYS offers it)
  std::vector<KeymapLevel> stack = {KeymapLevel{}};
  size_t pending = 0;            // the next word of a key string being given; 0 none
};

KeymapState& keymap_state();
void keymap_reset();

// The key map layer in the key reader (get_key) and the key names.
void keymap_install();

// ---- Loading ----
// Makes a compiled map (the .KMP bytes) the current one under the name;
// "" when it did, else why it was refused (the map in use stays).
std::string keymap_load_bytes(std::string_view bytes, std::string_view name);
// Loads the configuration directory's name + ".KMP" (keymap_file_path): ""
// when loaded, else why not ("it cannot be read (...)", "it is damaged:
// ..."); the map in use then stays. A file that is not there keeps it
// without a word (kKeymapMissing).
inline constexpr const char* kKeymapMissing = "it is not there";
std::string keymap_check(std::string_view name);
// The host path of a key map's file (name + extension) in the configuration
// directory.
std::string keymap_file_path(std::string_view name, std::string_view extension);

// ---- The context stack ----
void keymap_context_push(int context);
void keymap_context_pop();
// The mapping levels, topmost first (for tests and the reverse lookup).
int keymap_depth();

// ---- Reading ----
// The mapped key read: a key string being given, else physical keys read
// until they make a binding of some level (topmost first) or none.
int keymap_get_key(int show_cursor);
// The text naming the physical keys bound to code in the current map (a
// new temporary); the key's own name when nothing binds it.
StringVector keymap_key_text(int code);
std::string keymap_key_text_of(int code);

}  // namespace zq
