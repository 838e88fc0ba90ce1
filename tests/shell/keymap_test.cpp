// Key maps: the .KBD compiler's nodes and errors, the loader's checks of a
// damaged map, and the lookup over the context stack through the headless
// keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "screen_fixture.h"
#include "shell/input/kbd.h"
#include "shell/input/keymap.h"
#include "tests/support/default_keymap.h"
#include "tests/support/temp_dir.h"

namespace zq {
namespace {

struct N {
  int flags, key, value;
  bool operator==(const N&) const = default;
};

// The nodes of a compiled map and the root of a context.
std::vector<N> nodes_of(const std::string& kmp) {
  std::vector<N> out;
  size_t strings = kmp.size();
  for (size_t at = 98; at + 6 <= strings; at += 6) {
    N n{le_u16(kmp.data(), at), le_u16(kmp.data(), at + 2), le_u16(kmp.data(), at + 4)};
    if (n.flags & kNodeMacro) strings = std::min(strings, 98 + static_cast<size_t>(n.value));
    out.push_back(n);
  }
  return out;
}
int root_of(const std::string& kmp, int context) { return le_u16(kmp.data(), 2 + 2 * static_cast<size_t>(context)); }

class Kbd : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_all_state();
    key_names_from_catalogue();
  }
  void TearDown() override { test::reset_all_state(); }
};

struct CompileCase {
  const char* source;
  std::vector<N> nodes;
  int context = 0, root = 0;
};

TEST_F(Kbd, SourcesCompileToTheirNodes) {
  const int last = kNodeLast, leaf = kNodeLeaf, macro = kNodeMacro;
  const CompileCase cases[] = {
      {"[F1] [K_HELP]", {{leaf | last, 315, 519}}},
      {"a b\n\n* a comment\nc d  ", {{leaf, 'a', 'b'}, {leaf | last, 'c', 'd'}}},
      // Depth first: a list, then the child lists of its prefixes.
      {"ab 1\nac 2\nd 3", {{0, 'a', 2}, {leaf | last, 'd', '3'}, {leaf, 'b', '1'}, {leaf | last, 'c', '2'}}},
      // A key string: its offset counted from the first node.
      {"a \"xy\"", {{macro | last, 'a', 6}}},
      // Nothing on the right binds the keys to 0.
      {"a", {{leaf | last, 'a', 0}}},
      // Context 0 without definitions has a node nothing reads; ^Kx folds
      // its x to X.
      {":25\n^Kx [K_ACCEPT]", {{leaf | last, 0, 0}, {last, 11, 2}, {leaf | last, 'X', 513}}, 25, 1},
      // A line naming no context is ignored; a context named again goes on.
      {":99\na b\n:3\nc d\n:0\ne f\n:3\ng h", {{leaf, 'a', 'b'}, {leaf | last, 'e', 'f'}, {leaf, 'c', 'd'}, {leaf | last, 'g', 'h'}}, 3, 2},
      {"\\\" \\[\n^[ [Alt X]", {{leaf, '"', '['}, {leaf | last, 27, 301}}},
      {"[K_QUESTION 7] x", {{last, 658, 1}, {leaf | last, 7, 'x'}}},
  };
  for (const CompileCase& c : cases) {
    KbdResult r = kbd_compile(c.source);
    ASSERT_TRUE(r.errors.empty()) << c.source << ": " << r.errors[0].text;
    EXPECT_EQ(le_u16(r.kmp.data(), 0), 48) << c.source;
    EXPECT_EQ(root_of(r.kmp, 0), 0) << c.source;
    EXPECT_EQ(root_of(r.kmp, c.context), c.root) << c.source;
    EXPECT_EQ(nodes_of(r.kmp), c.nodes) << c.source;
  }
}

TEST_F(Kbd, KeyStringsFollowTheNodesInTheOrderMade) {
  KbdResult r = kbd_compile("a \"xy\"\nb [K_QTIME 12:30]");
  ASSERT_TRUE(r.errors.empty());
  std::string strings = r.kmp.substr(98 + 2 * 6);
  // x y 0, then 674, the text's bytes with its 0 byte (and no pad: 6 bytes), 0.
  std::string want;
  for (int w : {int{'x'}, int{'y'}, 0, 674, '1' | '2' << 8, ':' | '3' << 8, int{'0'}, 0}) le_append_u16(want, static_cast<uint16_t>(w));
  EXPECT_EQ(strings, want);
  EXPECT_EQ(nodes_of(r.kmp)[1], (N{kNodeMacro | kNodeLast, 'b', 12 + 6}));
}

struct ErrorCase {
  const char* source;
  int line;
  const char* text;
  const char* name = "";
};

TEST_F(Kbd, EveryKeyTheProgramReadsCanBeBoundF11AndF12Too) {
  KbdResult r = kbd_compile("[F12]       [K_HELP]\n[Shift F11] x\n[Alt F12]   y");
  EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors[0].text);
}

TEST_F(Kbd, FaultsOfTheSourceAreReportedByLineAndNothingIsWritten) {
  const ErrorCase cases[] = {
      {"[F1] x\n[F1][F2] y", 2, "Duplicate (longer) definition"},
      {"[F1][F2] y\n[F1] x", 2, "Dup shorter definition"},
      {"a x\na y", 2, "Duplicate definition"},
      {"* fine\n[Nope] x", 2, "Invalid key", "[Nope]"},
      {"a [F13]", 1, "Invalid key", "[F13]"},
      {"a [F1", 1, "Invalid key", "[F1"},
      {"\"abc x", 1, "Missing \"."},
      {"\"\" x", 1, "Invalid line"},
      {"^a z", 1, "Invalid line"},  // a caret before a lower-case letter drops both
      {"[K_QUESTION x] y", 1, "Invalid key", "K_QUESTION x"},
  };
  for (const ErrorCase& c : cases) {
    KbdResult r = kbd_compile(c.source);
    ASSERT_EQ(r.errors.size(), 1u) << c.source;
    EXPECT_EQ(r.errors[0].line, c.line) << c.source;
    EXPECT_EQ(r.errors[0].text, c.text) << c.source;
    EXPECT_EQ(r.errors[0].name, c.name) << c.source;
    EXPECT_TRUE(r.kmp.empty()) << c.source;
  }
}

TEST_F(Kbd, ASourceBeyondTheTablesIsRefusedNotOverrun) {
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "[K_SPEC_" + std::to_string(i % 14 + 1) + "]" + std::to_string(i) + " x\n";
  KbdResult r = kbd_compile(many);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_NE(r.errors.back().text.find("Too many definitions"), std::string::npos);
  EXPECT_LT(r.errors.back().line, 400);
  EXPECT_TRUE(r.kmp.empty());
}

TEST_F(Kbd, KeyStringsThatNameEachOtherCompileAndAreNotMappedAgain) {
  KbdResult r = kbd_compile("a \"bb\"\nb \"aa\"");
  ASSERT_TRUE(r.errors.empty());
  EXPECT_EQ(keymap_load_bytes(r.kmp, "LOOP"), "");
}

TEST_F(Kbd, TheDefaultMapCompilesAndGivesTheUsualKeys) {
  KbdResult r = kbd_compile(test::default_kbd_source());
  ASSERT_TRUE(r.errors.empty()) << r.errors[0].line << ": " << r.errors[0].text;
  ASSERT_EQ(keymap_load_bytes(r.kmp, "DEFAULT"), "");
  EXPECT_EQ(keymap_key_text_of(kKeyHelp), "[F1]");
  EXPECT_EQ(keymap_key_text_of(kKeyAccept), "[F10]");
  EXPECT_EQ(keymap_key_text_of(kKeyCancel), "[Esc]");
  EXPECT_EQ(keymap_key_text_of(kKeyNext), "[Tab]");
  EXPECT_EQ(keymap_key_text_of(kKeyPrevious), "[Shift Tab]");
  EXPECT_EQ(keymap_key_text_of(kKeyLeave), "[Alt X]");
  EXPECT_EQ(keymap_key_text_of(kKeyScreenDump), "[F9]");
}

// ---- The loader ----

class KeymapLoad : public Kbd {};

TEST_F(KeymapLoad, EveryCutOfAMapIsLoadedWholeOrRefused) {
  std::string good = kbd_compile("ab 1\nac \"xyz\"\nd 3\n:5\ne 4").kmp;
  for (size_t n = 0; n < good.size(); ++n) {
    ASSERT_EQ(keymap_load_bytes(good, "GOOD"), "");
    std::string why = keymap_load_bytes(good.substr(0, n), "CUT");
    if (why.empty()) continue;  // a cut that still holds whole lists
    EXPECT_EQ(keymap_state().name, "GOOD") << n;  // the map in use stays
  }
}

TEST_F(KeymapLoad, DamagedNodesAreRefusedWithTheirReason) {
  std::string good = kbd_compile("ab 1\nd \"xy\"").kmp;  // a(prefix) d(macro) b(leaf)
  ASSERT_EQ(keymap_load_bytes(good, "GOOD"), "");
  struct Damage {
    size_t at;
    uint16_t value;
    const char* reason;
  };
  const Damage cases[] = {
      {98 + 4, 0, "leads back to node 0"},             // a's child list is itself
      {98 + 4, 40, "past the last"},                    // a's child list beyond the nodes
      {98 + 12, kNodeLeaf, "has no last node"},        // b no longer ends its list
      {98 + 6, kNodeMacro | kNodeLeaf | kNodeLast, "a key and a key string"},
      {98 + 10, 19, "outside the file"},               // d's string at an odd offset
      {98 + 10, 400, "outside the file"},
      {0, 0, "0 contexts"},
      {0, 60000, "60000 contexts"},
      {2 + 2 * 7, 9, "context 7"},
  };
  for (const Damage& d : cases) {
    std::string bad = good;
    le_put_u16(bad.data(), d.at, d.value);
    std::string why = keymap_load_bytes(bad, "BAD");
    EXPECT_NE(why.find(d.reason), std::string::npos) << d.at << ": " << why;
    EXPECT_EQ(keymap_state().name, "GOOD");
  }
  std::string unended = good.substr(0, good.size() - 2);  // the last string loses its 0 word
  EXPECT_NE(keymap_load_bytes(unended, "BAD").find("has no end"), std::string::npos);
}

TEST_F(KeymapLoad, TheFileIsReadFromTheConfigurationDirectory) {
  test::TempDir dir;
  rt_config().config_dir = dir.path();
  EXPECT_EQ(keymap_check("MINE"), kKeymapMissing);
  dir.write("MINE.KMP", kbd_compile("a b").kmp);
  EXPECT_EQ(keymap_check("mine"), "");
  EXPECT_EQ(keymap_state().name, "mine");
  dir.write("BAD.KMP", "\x30");
  EXPECT_NE(keymap_check("BAD").find("it is damaged"), std::string::npos);
  EXPECT_EQ(keymap_state().name, "mine");
}

// ---- The lookup ----

class KeymapRead : public HeadlessScreen {
 protected:
  void SetUp() override {
    HeadlessScreen::SetUp();
    key_names_from_catalogue();
    keymap_install();
  }
  void load(const char* source) {
    KbdResult r = kbd_compile(source);
    ASSERT_TRUE(r.errors.empty()) << r.errors[0].text;
    ASSERT_EQ(keymap_load_bytes(r.kmp, "TEST"), "");
  }
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) backend.add_code(c);
  }
  int next() { return keymap_get_key(0); }
};

TEST_F(KeymapRead, TheModulesContextComesBeforeTheGeneralOne) {
  load("[F2] [K_ACCEPT]\n[F3] [K_CANCEL]\n:11\n[F2] [K_PRINT]");
  keys({kKeyF1 + 1, kKeyF1 + 2, 'q'});
  keymap_context_push(11);
  EXPECT_EQ(next(), kKeyPrint);
  EXPECT_EQ(next(), kKeyCancel);
  EXPECT_EQ(next(), 'q');  // bound nowhere: as it is
  keymap_context_push(0);  // a panel over the module: the general binding first
  keys({kKeyF1 + 1});
  EXPECT_EQ(next(), kKeyAccept);
  keymap_context_pop();
  keymap_context_pop();
  keys({kKeyF1 + 1});
  EXPECT_EQ(next(), kKeyAccept);
}

TEST_F(KeymapRead, SequencesFoldAfterAControlLetterAndAMissRingsAndLosesTheKeys) {
  load(":25\n^Kx [K_ACCEPT]");
  keymap_context_push(25);
  keys({11, 'x', 11, 'X', 11, 24, 11, 'q', 'z'});
  EXPECT_EQ(next(), kKeyAccept);
  EXPECT_EQ(next(), kKeyAccept);
  EXPECT_EQ(next(), kKeyAccept);
  int tones = backend.tones;
  EXPECT_EQ(next(), 'z');  // Ctrl+K q continues no binding: both are lost
  EXPECT_GT(backend.tones, tones);
}

TEST_F(KeymapRead, AKeyStringPlaysFromSuccessiveReadsAndDigitsMayPass) {
  load("a \"xy\"\n1 [K_HELP]");
  keys({'a', '1', '1'});
  EXPECT_EQ(next(), 'x');
  EXPECT_EQ(next(), 'y');
  EXPECT_EQ(next(), kKeyHelp);
  event_loop_state().direct_read = true;
  EXPECT_EQ(next(), '1');
}

TEST_F(KeymapRead, PushesAndPopsPairEvenPastTheStacksDepth) {
  load("a b\n:3\na c");
  keymap_context_push(3);
  for (int i = 0; i < 12; ++i) keymap_context_push(0);
  keymap_context_push(50);  // no context: it maps nothing
  EXPECT_EQ(keymap_depth(), kKeymapLevels);
  for (int i = 0; i < 13; ++i) keymap_context_pop();
  keys({'a'});
  EXPECT_EQ(next(), 'c');  // the module's level is still there
  keymap_context_pop();
  keymap_context_pop();  // the bottom level stays
  EXPECT_EQ(keymap_depth(), 1);
  keys({'a'});
  EXPECT_EQ(next(), 'b');
}

TEST_F(KeymapRead, ReverseLookupNamesTheTopmostBinding) {
  load("[Alt H] [K_HELP]\n:4\n[F1][F2] [K_HELP]\n^Kx [K_PRINT]");
  EXPECT_EQ(keymap_key_text_of(kKeyHelp), "[Alt H]");
  keymap_context_push(4);
  EXPECT_EQ(keymap_key_text_of(kKeyHelp), "[F1][F2]");
  EXPECT_EQ(keymap_key_text_of(kKeyPrint), "^KX");
  EXPECT_EQ(keymap_key_text_of(kKeyStopwatch), "[K_STOPWATCH]");
  EXPECT_EQ(expand_key_refs_text("{^K_HELP} or {^K_PRINT"), "[F1][F2] or ^KX");
}

}  // namespace
}  // namespace zq
