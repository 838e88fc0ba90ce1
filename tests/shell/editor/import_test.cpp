// Import of old card-image specifications: a table of old lines and the
// lines they become, continuation cards, inline number lists, and whole
// imports from card files with and without a run index into a buffer, as
// one undoable step.
#include "shell/editor/import.h"
#include "shell/editor/import_lines.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings_file.h"
#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

// Texts at 1-based positions, as the old cards were described.
std::string at(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string s;
  for (const auto& [pos, text] : parts) {
    size_t col = static_cast<size_t>(pos - 1);
    if (s.size() < col) s.resize(col, ' ');
    s.replace(col, text.size(), text);
  }
  return s;
}

std::string card(const std::string& text) {
  std::string c = text;
  c.resize(80, ' ');
  return c;
}

std::string group(char kind, const std::string& content) {
  return mark_stored(kMarkGroupOpen) + kind + content + mark_stored(kMarkGroupClose);
}

// The lines the reader gives for cards (width 3, separator 0xFE).
std::vector<std::string> read_all(const std::vector<std::string>& texts, int width = 3) {
  std::vector<std::string> cards;
  for (const std::string& t : texts) cards.push_back(card(t));
  ImportReader r(cards, width, 0xFE);
  std::vector<std::string> out;
  for (std::string l; r.next(l);) out.push_back(l);
  return out;
}

class ImportTest : public EditorTest {};

TEST_F(ImportTest, OldLinesAndWhatTheyBecome) {
  struct Case {
    const char* name;
    std::string old_line, now;
  };
  const Case cases[] = {
      {"computation: a '/' in position 5", at({{1, "="}, {21, "5(1)"}}), at({{1, "="}, {5, "/"}, {21, "5(1)"}})},
      {"computation kept", at({{1, "=  1"}, {5, "X"}, {21, "5(1)"}}), at({{1, "=  1X"}, {21, "5(1)"}})},
      {"code: '/' gives L", at({{1, "C  1/"}, {22, "Yes"}}), at({{1, "C  1"}, {22, "Yes;L"}})},
      {"code: S and E", at({{1, "C  3S"}, {22, "Maybe;E"}}), at({{1, "C  3"}, {22, "Maybe;SE"}})},
      {"code: a computation after ';'", at({{1, "C  4"}, {22, "Other;5(1)"}}), at({{1, "C  4"}, {22, "Other;=5(1)"}})},
      {"code: nothing after ';'", at({{1, "C  5"}, {22, "Last;"}}), at({{1, "C  5"}, {22, "Last;="}})},
      {"code: a jump", at({{1, "C  6"}, {22, "Go;EJ12"}}), at({{1, "C  6"}, {22, "Go;EJ12"}})},
      {"code: '=' and a backslash", at({{1, "C  7=12\\"}, {22, "Text"}}), at({{1, "C  7=12"}, {22, "Text;L"}})},
      {"code: an open list", at({{1, "C  8"}, {22, "|Open"}}), at({{1, "C  8"}, {22, "|Open;C"}})},
      {"heading: an ordinary kind", "H2,5,3 Heading text",
       at({{1, "H"}, {2, "  2"}, {6, "  5"}, {10, "  2"}, {14, "  2"}, {22, "Heading text"}})},
      {"heading: kind 13", "H13 4 7 5 T", at({{1, "H"}, {2, " 13"}, {6, "  7"}, {10, "  2"}, {14, "  4"}, {18, "  4"}, {22, "T"}})},
      {"heading: kind 98 with three numbers", "H98 7 9 txt", at({{1, "H"}, {2, " 98"}, {6, "  7"}, {10, "  9"}})},
      {"heading: kind 98 with text", "H98 3 txt", at({{1, "H"}, {2, " 98"}, {6, "  3"}, {22, "txt"}})},
      {"heading: kind 98 without fields", "H98 50 txt", "H"},
      {"heading: kind 99 with F", "H99 45 0-7 Text", at({{1, "H"}, {2, " 99"}, {6, " 45"}, {9, "F"}, {10, "  7"}, {22, "Text"}})},
      {"heading: kind 0", "H0 anything", "H"},
      {"question: A moves, 9998 gives R", at({{1, "Q  1T"}, {17, "A"}, {18, "9998"}}), at({{1, "Q  1T"}, {13, "R"}})},
      {"question: 9999 gives Q", at({{1, "QT 2"}, {18, "9999"}}), at({{1, "QT 2"}, {17, "Q"}})},
      {"question: E and a blank", "Q  2E X", "Q  2ETX"},
      {"table: a statistics group", at({{1, "T  1  2"}, {18, "ABC;5(1)"}}),
       std::string("T  1  2") + std::string(10, ' ') + group('B', "ABC") + " 5(1)"},
      {"table: ';' too early", "T;x", "T;x"},
      {"question kept as it is", "q  1 text", "Q  1 text"},
      {"the end line", "E", "*E"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all({c.old_line}), std::vector<std::string>{c.now}) << c.name;
}

TEST_F(ImportTest, ContinuationCards) {
  const char sep = '\xFE';
  // Text lines: each part after the separator; a second "~IF" closes the first.
  EXPECT_EQ(read_all({"/Text", "/~IF 5(1)=", "/~IF 6(1)="}),
            std::vector<std::string>{std::string("/Text") + sep + "~IF 5(1)=" + sep + "~END" + sep + "~IF 6(1)=" + sep + "~END"});
  EXPECT_EQ(read_all({"/A", "/~if x=", "/~END", "/B"}),
            std::vector<std::string>{std::string("/A") + sep + "~if x=" + sep + "~END" + sep + "B"});
  // An include card is a line of its own.
  EXPECT_EQ(read_all({"/Text", "/INCLUDE PART"}), (std::vector<std::string>{"/Text", "/INCLUDE PART"}));
  // Group and variable lines join without blanks between.
  EXPECT_EQ(read_all({at({{1, "G"}, {22, "1,2,"}}), "/3,4"}), std::vector<std::string>{at({{1, "G"}, {22, "1,2,3,4"}})});
  // Other lines join after all 80 characters of the card.
  EXPECT_EQ(read_all({"=  1 x", "/more"}), std::vector<std::string>{card("=  1 x") + "more"});
  // Question lines take no continuation: the card after is a text line.
  EXPECT_EQ(read_all({"Q  1", "/Text"}), (std::vector<std::string>{"Q  1", "/Text"}));
}

TEST_F(ImportTest, InlineNumberListsBecomeSequenceGroups) {
  // The list is the next line; on question lines the values pad with blanks.
  EXPECT_EQ(read_all({"Q<2 Label", "1,2,3", "*next"}),
            (std::vector<std::string>{"Q" + group('<', " 2:1,2,3") + " Label", "*next"}));
  // On computation lines with zeros, level 1 has no prefix.
  EXPECT_EQ(read_all({"=<1", "5/9"}), std::vector<std::string>{"=" + group('<', "5/9")});
  // On code lines only inside the condition.
  EXPECT_EQ(read_all({at({{1, "C<1"}, {22, "x<1;"}}), "1,2", "3,4"}),
            std::vector<std::string>{"C" + group('<', "1,2") + std::string(18, ' ') + "x" + group('<', " 3,4") + ";="});
}

class ImportFileTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_TRUE(edbuf_load(path("SURVEY.SPC"), kSlotEditor, kFileQuestionnaire, 0));
    for (const char* l : {"Q  9", "/x"}) {
      while (edbuf_line_next() != 0) {
      }
      edbuf_insert(l);
    }
    edbuf_top();
    edbuf_line_next();  // on "/x"
  }
  void write_cards(const std::string& name, const std::vector<std::string>& texts) {
    std::string f;
    for (const std::string& t : texts) f += card(t);
    write_file(path(name), f);
  }
  // An index of runs (first card, last card).
  void write_index(const std::string& name, const std::vector<std::pair<int, int>>& runs) {
    std::string f(80, '\0');
    le_put_u16(f.data(), 2, static_cast<uint16_t>(runs.size()));
    for (size_t k = 0; k < runs.size(); ++k) {
      size_t at = 80 * (1 + k / 20) + 4 * (k % 20);
      if (f.size() < at + 80) f.resize(80 * (2 + k / 20), '\0');
      le_put_u16(f.data(), at, static_cast<uint16_t>(runs[k].first));
      le_put_u16(f.data(), at + 2, static_cast<uint16_t>(runs[k].second));
    }
    write_file(path(name), f);
  }
};

TEST_F(ImportFileTest, RunIndexGivesTheOrderAndTheEndLineStopsIt) {
  write_cards("OLD.SP", {"Q  1  Label", "/Text", at({{1, "C  1"}, {22, "Yes"}}), "E", "*after the end"});
  write_index("OLD.SI", {{3, 3}, {1, 2}, {4, 5}});
  EditBuffer& b = *edbuf_current();
  uint16_t before = b.undo_head;
  EXPECT_EQ(import_old_spec_file(path("OLD.SP")), 4);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  9", at({{1, "C  1"}, {22, "Yes"}}), "Q  1  Label", "/Text", "*E", "/x"}));
  EXPECT_EQ(header().lines, 7);
  // One undoable step: an entry 6 and an entry 7 naming the record before
  // the block and the number of lines.
  ASSERT_EQ((b.undo_head + 100 - before) % 100, 2);
  const char* six = b.undo_ring.data() + ((before + 1) % 100) * kUndoEntrySize;
  const char* seven = b.undo_ring.data() + b.undo_head * kUndoEntrySize;
  EXPECT_EQ(six[0], 6);
  EXPECT_EQ(le_u16(six, 3), 2);
  EXPECT_EQ(seven[0], 7);
  EXPECT_EQ(le_u16(seven, 1), chain()[0]);
  EXPECT_EQ(le_u16(seven, 3), 4);
}

TEST_F(ImportFileTest, WithoutAnIndexTheCardsAreReadInOrder) {
  write_cards("OLD.SP", {"Q  1", "/Text"});
  EXPECT_EQ(import_old_spec_file(path("OLD")), 2);
  EditBuffer& b = *edbuf_current();
  // The cursor stands on the first line imported.
  EXPECT_EQ(edbuf_text(), "Q  1");
  EXPECT_EQ(b.line_number, 2);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  9", "Q  1", "/Text", "/x"}));
}

TEST_F(ImportFileTest, LinesAreReLaidToTheBuffersWidth) {
  edbuf_close(false);
  settings_clear();
  store_flag(kSettingFourDigitNumbers.n, kLayerInstall, true);
  ASSERT_TRUE(edbuf_load(path("WIDE.SPC"), kSlotEditor, kFileQuestionnaire, 0));
  ASSERT_EQ(edbuf_current()->width, 4);
  load_demo_layouts();
  write_cards("OLD.SP", {at({{1, "Q 12SM"}, {10, "  5"}, {22, "Age"}}), "q  1 as it is"});
  EXPECT_EQ(import_old_spec_file(path("OLD.SP")), 2);
  EXPECT_EQ(lines()[0], at({{1, "Q12"}, {6, "SM"}, {12, "  5"}, {27, "Age"}}));
  EXPECT_EQ(lines()[1], "Q  1 as it is");
}

TEST_F(ImportFileTest, MissingCardFileImportsNothing) {
  EXPECT_EQ(import_old_spec_file(path("NONE")), -1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Q  9", "/x"}));
}

}  // namespace
}  // namespace zq
