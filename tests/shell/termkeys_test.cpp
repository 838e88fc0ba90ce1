// The terminal key table: byte sequences that common terminals send, and the
// key codes they must come out as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/input/keyboard.h"
#include "shell/screen/termkeys.h"

namespace zq {
namespace {

// The key codes of a byte sequence fed in one piece and then left to time out.
std::vector<int> decode(const std::string& bytes, std::vector<InputEvent>* all = nullptr) {
  TermDecoder d;
  std::vector<InputEvent> events;
  d.feed(bytes, events);
  d.timeout(events);
  std::vector<int> codes;
  for (const InputEvent& e : events)
    if (e.kind != InputEvent::Kind::Mouse) codes.push_back(key_from_word(e.word));
  if (all) *all = events;
  return codes;
}

struct Case {
  const char* terminal;
  const char* bytes;
  int code;
};

// xterm (its terminfo and its modified-key forms), the Linux console (its
// terminfo), and what tmux 3.3 sends into a pane (recorded with send-keys).
const Case kCases[] = {
    {"xterm", "\x1bOP", 315},        {"xterm", "\x1bOS", 318},       {"xterm", "\x1b[15~", 319},
    {"xterm", "\x1b[21~", 324},      {"xterm", "\x1b[23~", 389},     {"xterm", "\x1b[24~", 390},
    {"xterm", "\x1b[1;2P", 340},     {"xterm", "\x1b[1;5P", 350},    {"xterm", "\x1b[1;3P", 360},
    {"xterm", "\x1b[15;2~", 344},    {"xterm", "\x1b[21;5~", 359},   {"xterm", "\x1b[21;3~", 369},
    {"xterm", "\x1bOA", 328},        {"xterm", "\x1b[B", 336},       {"xterm", "\x1b[C", 333},
    {"xterm", "\x1b[D", 331},        {"xterm", "\x1bOH", 327},       {"xterm", "\x1bOF", 335},
    {"xterm", "\x1b[H", 327},        {"xterm", "\x1b[F", 335},       {"xterm", "\x1b[2~", 338},
    {"xterm", "\x1b[3~", 339},       {"xterm", "\x1b[5~", 329},      {"xterm", "\x1b[6~", 337},
    {"xterm", "\x1bOE", 332},        {"xterm", "\x1b[1;5D", 371},    {"xterm", "\x1b[1;5C", 372},
    {"xterm", "\x1b[1;5F", 373},     {"xterm", "\x1b[6;5~", 374},    {"xterm", "\x1b[1;5H", 375},
    {"xterm", "\x1b[5;5~", 388},     {"xterm", "\x1b[Z", 271},       {"xterm", "\x7f", 8},
    {"xterm", "\r", 13},             {"xterm", "\t", 9},             {"xterm", "\x1b", 27},
    {"xterm", "\x1b" "a", 286},      {"xterm", "\x1bQ", 272},        {"xterm", "\x1b" "1", 376},
    {"xterm", "\x1b=", 387},         {"xterm", "\x01", 1},           {"xterm", "\x1a", 26},
    {"xterm", "\x1bOp", 437},        {"xterm", "\x1bOw", 426},       {"xterm", "\x1bOM", 441},
    {"xterm", "\x1bOj", 439},        {"xterm", "\x1bOo", 440},       {"xterm", "\x1bOk", 433},
    {"xterm", "\x1bOm", 429},        {"xterm", "\x1bOn", 438},       {"xterm", "A", 65},
    {"xterm", "\xc3\xa9", 0x82},     {"xterm", "\xe2\x94\x80", 0xC4}, {"xterm", "\x1bO", 280},
    {"linux", "\x1b[[A", 315},       {"linux", "\x1b[[E", 319},      {"linux", "\x1b[17~", 320},
    {"linux", "\x1b[25~", 342},      {"linux", "\x1b[34~", 349},     {"linux", "\x1b[1~", 327},
    {"linux", "\x1b[4~", 335},       {"linux", "\x1b[G", 332},       {"linux", "\x1b\t", 271},
    {"linux", "\x1b[A", 328},        {"linux", "\x7f", 8},           {"linux", "\x08", 8},
    {"tmux", "\x1bOP", 315},         {"tmux", "\x1b[15~", 319},      {"tmux", "\x1b[1;2P", 340},
    {"tmux", "\x1b[1;5P", 350},      {"tmux", "\x1b[1;3P", 360},     {"tmux", "\x1b[15;5~", 354},
    {"tmux", "\x1b[1~", 327},        {"tmux", "\x1b[4~", 335},       {"tmux", "\x1b[1;5A", 397},
    {"tmux", "\x1b[1;3A", 408},      {"tmux", "\x1b[1;3D", 411},     {"tmux", "\x1b[24;2~", 392},
    {"tmux", "\x1b\r", 284},         {"tmux", "\n", 10},             {"tmux", "\x1b[1;2A", 328},
    {"tmux", "\x1b[Z", 271},         {"tmux", "\x1bx", 301},         {"tmux", "\x1b[5;5~", 388},
};

TEST(TermKeys, SequencesOfCommonTerminals) {
  for (const Case& c : kCases) {
    std::vector<int> codes = decode(c.bytes);
    ASSERT_EQ(codes.size(), 1u) << c.terminal << " " << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(codes[0], c.code) << c.terminal << " " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(TermKeys, SequencesSplitAcrossReadsAndRunTogether) {
  TermDecoder d;
  std::vector<InputEvent> ev;
  d.feed("\x1b[1;", ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(d.waiting());
  d.feed("5D\x1bOPx", ev);
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(key_from_word(ev[0].word), 371);
  EXPECT_EQ(key_from_word(ev[1].word), 315);
  EXPECT_EQ(key_from_word(ev[2].word), 'x');
  EXPECT_FALSE(d.waiting());
}

TEST(TermKeys, EscapeThenKeyOrEscapeTwice) {
  EXPECT_EQ(decode("\x1b\x1b"), (std::vector<int>{27, 27}));
  EXPECT_EQ(decode("\x1b!"), (std::vector<int>{27, '!'}));
}

TEST(TermKeys, CtrlCIsTheBreakKey) {
  std::vector<InputEvent> ev;
  decode("\x03", &ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].kind, InputEvent::Kind::Break);
}

TEST(TermKeys, MouseReportsBothForms) {
  std::vector<InputEvent> ev;
  decode("\x1b[<0;11;6M\x1b[<0;11;6m\x1b[<2;1;1M\x1b[<1;80;25M", &ev);
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].mask, 2);
  EXPECT_EQ(ev[0].row, 5);
  EXPECT_EQ(ev[0].col, 10);
  EXPECT_EQ(ev[1].mask, 4);
  EXPECT_EQ(ev[2].mask, 8);
  EXPECT_EQ(ev[3].mask, 32);  // the middle button's press, as the driver reports it
  EXPECT_EQ(ev[3].row, 24);
  EXPECT_EQ(ev[3].col, 79);
  // The older form: button + 32, column and row + 33; release names no button.
  decode(std::string("\x1b[M") + char(32) + char(33 + 4) + char(33 + 2) + "\x1b[M" + char(35) +
             char(33 + 4) + char(33 + 2),
         &ev);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].mask, 2);
  EXPECT_EQ(ev[0].col, 4);
  EXPECT_EQ(ev[0].row, 2);
  EXPECT_EQ(ev[1].mask, 4);
}

TEST(TermKeys, GarbageAndHalfReportsLeaveNoStuckKey) {
  // Half a mouse report, then the terminal is quiet: nothing comes out.
  EXPECT_TRUE(decode("\x1b[M!").empty());
  EXPECT_TRUE(decode("\x1b[<0;11").empty());
  EXPECT_TRUE(decode("\xc3").empty());
  // A burst of every byte value, twice, then a key: the decoder is not stuck
  // and the key still comes through.
  std::string garbage;
  for (int round = 0; round < 2; ++round)
    for (int b = 255; b >= 0; --b) garbage += static_cast<char>(b);
  TermDecoder d;
  std::vector<InputEvent> ev;
  d.feed(garbage, ev);
  d.timeout(ev);
  ev.clear();
  d.feed("\x1b[A", ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(key_from_word(ev[0].word), 328);
  // An endless parameter list is dropped once it is too long.
  d.feed(std::string(200, '1').insert(0, "\x1b["), ev);
  EXPECT_FALSE(d.pending.size() > 64);
}

TEST(KeyboardWords, TranslationOfTheKeyboardService) {
  EXPECT_EQ(key_from_word(0x4737), 426);   // keypad 7 with Num Lock
  EXPECT_EQ(key_from_word(0x372A), 439);   // keypad *
  EXPECT_EQ(key_from_word(0xE00D), 441);   // keypad Enter
  EXPECT_EQ(key_from_word(0xE02F), 440);   // keypad /
  EXPECT_EQ(key_from_word(0x48E0), 328);   // grey Up
  EXPECT_EQ(key_from_word(0x4800), 328);   // keypad Up
  EXPECT_EQ(key_from_word(0x1E61), 'a');
  for (int code : {1, 8, 9, 13, 27, 65, 127, 271, 315, 328, 371, 388, 426, 438, 439, 440, 441})
    EXPECT_EQ(key_from_word(keyboard_word_for_code(code)), code) << code;
  // Every character a script types comes back as itself, 0xE0 (alpha) too.
  for (int code = 32; code <= 255; ++code)
    EXPECT_EQ(key_from_word(keyboard_word_for_code(code)), code) << code;
}

}  // namespace
}  // namespace zq
