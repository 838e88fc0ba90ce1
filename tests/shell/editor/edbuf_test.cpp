// Edit buffers on real work files: a table of line-operation scenarios with
// the links and header counts they must leave, long lines and their
// continuation records, broken links, the record limit checked on every
// allocation, batch mode, the undo ring and the question index.
#include <functional>

#include "shell/editor/convert.h"
#include "tests/shell/editor/editor_fixture.h"

namespace zq {
namespace {

using namespace test;

class EditBufferTest : public EditorTest {
 protected:
  // A new plain-text buffer (its own work file), current.
  void open_new(const std::string& name = "NEW.TXT", int type = kFileText) {
    ASSERT_TRUE(edbuf_load(path(name), kSlotEditor, type, 0));
  }
};

TEST_F(EditBufferTest, NewBufferHoldsOnlyTheEndLine) {
  open_new();
  EditFileHeader h = header();
  EXPECT_EQ(h.next_free, 3u);
  EXPECT_EQ(h.first_line, 2);
  EXPECT_EQ(h.lines, 1);
  EXPECT_EQ(edbuf_text(), std::string(122, '-'));
  EXPECT_EQ(edbuf_line_next(), 0u);
  EXPECT_EQ(edbuf_line_unlink(), 0);
  EXPECT_EQ(edbuf_replace("x"), 0);
  EXPECT_EQ(header().lines, 1);
  EXPECT_EQ(header().next_free, 3u);
}

// One scenario: operations on a new buffer and what they must leave.
struct Scenario {
  const char* name;
  std::function<void()> run;
  std::vector<std::string> lines;
  uint16_t header_lines;
  uint32_t next_free;
  uint16_t first_line;
};

void insert_at_end(const std::string& t) {
  while (edbuf_line_next() != 0) {
  }
  edbuf_insert(t);
}

TEST_F(EditBufferTest, ScenarioTable) {
  const std::string long_line(300, 'L');
  std::vector<Scenario> cases = {
      {"one insert", [] { edbuf_insert("a"); }, {"a"}, 2, 4, 3},
      {"insert at the first line moves the first-line word",
       [] {
         edbuf_insert("b");
         edbuf_top();
         edbuf_insert("a");
       },
       {"a", "b"}, 3, 5, 4},
      {"appending keeps the order",
       [] {
         insert_at_end("a");
         insert_at_end("b");
         insert_at_end("c");
       },
       {"a", "b", "c"}, 4, 6, 3},
      {"replace keeps the count and leaves the old record behind",
       [] {
         insert_at_end("a");
         insert_at_end("b");
         edbuf_top();
         edbuf_replace("A");
       },
       {"A", "b"}, 3, 6, 5},
      {"unlink the middle line",
       [] {
         insert_at_end("a");
         insert_at_end("b");
         insert_at_end("c");
         edbuf_top();
         edbuf_line_next();
         edbuf_line_unlink();
       },
       {"a", "c"}, 3, 6, 3},
      {"unlink the first line moves the first-line word",
       [] {
         insert_at_end("a");
         insert_at_end("b");
         edbuf_top();
         edbuf_line_unlink();
       },
       {"b"}, 2, 5, 4},
      {"a 300-byte line takes three records",
       [&] { edbuf_insert(long_line); },
       {long_line}, 2, 6, 3},
      {"a 300-byte line written again as 10 bytes",
       [&] {
         edbuf_insert(long_line);
         edbuf_replace("0123456789");
       },
       {"0123456789"}, 2, 7, 6},
  };
  for (const Scenario& c : cases) {
    SCOPED_TRACE(c.name);
    open_new();
    c.run();
    EXPECT_EQ(lines(), c.lines);
    EditFileHeader h = header();
    EXPECT_EQ(h.lines, c.header_lines);
    EXPECT_EQ(h.next_free, c.next_free);
    EXPECT_EQ(h.first_line, c.first_line);
    EXPECT_EQ(chain().size(), c.lines.size() + 1);
    EXPECT_TRUE(links_agree());
    edbuf_close(false);
  }
}

TEST_F(EditBufferTest, LongLineContinuationRecords) {
  open_new();
  std::string line = std::string(122, 'a') + std::string(122, 'b') + std::string(56, 'c');
  edbuf_insert(line);
  EditBuffer& b = *edbuf_current();
  // Head 3, continuations 4 and 5: 122 + 122 + 56 bytes.
  edbuf_get(b, 3);
  EXPECT_EQ(le_u16(b.rec, kLinkCont), 4);
  edbuf_get(b, 4);
  EXPECT_EQ(le_u16(b.rec, kLinkCont), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.rec + kLineText), 122), std::string(122, 'b'));
  edbuf_get(b, 5);
  EXPECT_EQ(le_u16(b.rec, kLinkCont), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.rec + kLineText), 56), std::string(56, 'c'));
  EXPECT_EQ(b.rec[kLineText + 56], 0);
  // Written again shorter, in place: the continuation word is cleared and the
  // old continuation records stay in the file, unlinked.
  edbuf_top();
  b.text = "short";
  edbuf_get(b, b.record);
  edbuf_write_line(b.record, 1);
  edbuf_get(b, 3);
  EXPECT_EQ(le_u16(b.rec, kLinkCont), 0);
  EXPECT_EQ(header().next_free, 6u);
  edbuf_get(b, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.rec + kLineText), 3), "ccc");
  EXPECT_EQ(lines(), std::vector<std::string>{"short"});
}

TEST_F(EditBufferTest, EveryChangeReachesTheFileAtOnce) {
  open_new();
  edbuf_insert("written");
  std::string work = read_file(edbuf_current()->work_path);
  ASSERT_EQ(work.size(), 3u * 128);
  EXPECT_EQ(work.substr(2 * 128 + kLineText, 7), "written");
  // The first line changed: the header went out with it.
  EXPECT_EQ(le_u16(work.data(), 16), 3);
}

// The buffer reads from its copy of the work file; after every change the
// work file on disk holds exactly that copy, whichever way the buffer was
// opened (a new file, a text's lines, a copy of a questionnaire's work file).
TEST_F(EditBufferTest, WorkFileOnDiskIsTheCopyAfterEveryChange) {
  write_file(path("OLD.TXT"), "one\ntwo\nthree\n");
  write_file(path("SURVEY.SPC"), work_image({"Q  1", "C  1 Yes", "Q  2"}, {kFileQuestionnaire, 3, 0xFE, true}));
  struct Opened {
    const char* name;
    int type;
  };
  const Opened files[] = {{"NEW.TXT", kFileText}, {"OLD.TXT", kFileText}, {"SURVEY.SPC", kFileQuestionnaire}};
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"insert", [] { edbuf_insert("Q  3 inserted"); }},
      {"a long line", [] { edbuf_insert(std::string(300, 'x')); }},
      {"replace", [] { edbuf_replace("C  2 replaced"); }},
      {"move and unlink",
       [] {
         edbuf_line_next();
         edbuf_line_unlink();
       }},
      {"insert at the top",
       [] {
         edbuf_top();
         edbuf_insert("first");
       }},
      {"save the index", [] { qindex_save(); }},
  };
  for (const Opened& f : files) {
    ASSERT_TRUE(edbuf_load(path(f.name), kSlotEditor, f.type, kOpenCopy)) << f.name;
    EditBuffer& b = *edbuf_current();
    // The work file holds the copy, but for the header's two counters,
    // which it gets back from its length and its lines.
    auto same = [&b](const std::string& disk) {
      if (disk.size() != b.image.size() || disk.size() < 128) return false;
      std::string a = disk, c = b.image;
      for (std::string* s : {&a, &c}) {
        s->replace(12, 4, 4, '\0');
        s->replace(18, 2, 2, '\0');
      }
      EditBuffer left;
      left.image = disk;
      edbuf_counters_from_lines(left);
      return a == c && left.image.substr(0, 128) == b.image.substr(0, 128);
    };
    EXPECT_TRUE(same(read_file(b.work_path))) << f.name << " as opened";
    for (const auto& [what, step] : steps) {
      step();
      EXPECT_TRUE(same(read_file(b.work_path))) << f.name << ": " << what;
    }
    EXPECT_TRUE(links_agree()) << f.name;
    edbuf_close(false);
  }
}

TEST_F(EditBufferTest, BrokenLinkIsShownAndTheMoveMade) {
  open_new();
  insert_at_end("a");
  insert_at_end("b");
  EditBuffer& b = *edbuf_current();
  // Record 4 ("b") claims record 9 before it.
  edbuf_get(b, 4);
  le_put_u16(b.rec, kLinkPrev, 9);
  edbuf_put(b, 4);
  edbuf_top();
  EXPECT_EQ(edbuf_line_next(), 4u);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].msg, 219);
  EXPECT_EQ(shown[0].args, (std::vector<std::string>{"9", "3"}));
  EXPECT_EQ(edbuf_text(), "b");
  EXPECT_EQ(b.line_number, 2);
}

TEST_F(EditBufferTest, RecordLimitIsCheckedOnEveryAllocation) {
  open_new();
  EditBuffer& b = *edbuf_current();
  EditFileHeader h = header();
  h.next_free = kMaxRecords;
  edbuf_put_header(b, h);
  EXPECT_EQ(edbuf_insert("last one that fits"), 1);
  EXPECT_EQ(edbuf_insert("one too many"), 0);
  EXPECT_EQ(edbuf_insert(std::string(200, 'x')), 0);
  EXPECT_EQ(header().next_free, kMaxRecords + 1);
  EXPECT_EQ(header().lines, 2);
  EXPECT_EQ(lines(), std::vector<std::string>{"last one that fits"});
  int full = 0;
  for (const ShownMessage& m : shown) full += m.msg == 3783;
  EXPECT_EQ(full, 1);
}

TEST_F(EditBufferTest, LongLineNeedsRoomForAllItsRecords) {
  open_new();
  EditBuffer& b = *edbuf_current();
  EditFileHeader h = header();
  h.next_free = kMaxRecords - 1;
  edbuf_put_header(b, h);
  // Three records needed, two left: nothing is written.
  EXPECT_EQ(edbuf_insert(std::string(300, 'x')), 0);
  EXPECT_EQ(header().next_free, kMaxRecords - 1);
  EXPECT_EQ(edbuf_insert(std::string(200, 'x')), 1);
}

TEST_F(EditBufferTest, BatchModeKeepsTheCountersInTheBuffer) {
  open_new();
  EditBuffer* b = edbuf_current();
  edbuf_cache_header(b);
  insert_at_end("a");
  insert_at_end("b");
  // The file's counters have not moved yet; no undo entry was pushed.
  std::string work = read_file(b->work_path);
  EXPECT_EQ(le_u32(work.data(), 12), 3u);
  EXPECT_EQ(b->undo_head, 0);
  edbuf_flush_header(b);
  EXPECT_EQ(header().next_free, 5u);
  EXPECT_EQ(header().lines, 3);
  EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(EditBufferTest, UndoRingKeepsTheLast99Entries) {
  open_new();
  EditBuffer& b = *edbuf_current();
  for (int k = 0; k < 120; ++k) insert_at_end("line " + std::to_string(k));
  EXPECT_EQ(b.changes, 120u);
  EXPECT_EQ(b.undo_head, 120 % 100);
  EXPECT_EQ((b.undo_head + 100 - b.undo_tail) % 100, 99);
  // The newest entry: an insert (type 2) of line 120 at its record.
  const char* e = b.undo_ring.data() + b.undo_head * kUndoEntrySize;
  EXPECT_EQ(e[0], 2);
  EXPECT_EQ(le_u16(e, 3), 120);
  EXPECT_EQ(le_u16(e, 5), b.record);
}

TEST_F(EditBufferTest, QuestionIndexFollowsInsertsAndDeletes) {
  open_new("SURVEY.SPC", kFileQuestionnaire);
  EditBuffer& b = *edbuf_current();
  insert_at_end("Q  1  S");
  insert_at_end("/text");
  insert_at_end("Q  2M");
  auto index_lines = [&] {
    std::vector<int> v;
    for (int k = 1; k < b.qindex_count; ++k)
      if (qindex_entry(b, k).line) v.push_back(qindex_entry(b, k).line);
    return v;
  };
  EXPECT_EQ(index_lines(), (std::vector<int>{1, 3}));
  // A question line inserted above moves the others down.
  edbuf_top();
  edbuf_insert("Q  0");
  EXPECT_EQ(index_lines(), (std::vector<int>{1, 2, 4}));
  // The mask of a line is that of the nearest question above it.
  edbuf_top();
  edbuf_line_next();
  edbuf_line_next();
  EXPECT_EQ(edbuf_text(), "/text");
  EXPECT_EQ(b.mask, 1u << 5);  // S
  EXPECT_EQ(line_cursor_state().field[11], "S/");
  // Deleting a question line frees its entry.
  edbuf_line_prev();
  edbuf_line_unlink();
  EXPECT_EQ(index_lines(), (std::vector<int>{1, 3}));
  edbuf_line_next();
  EXPECT_EQ(edbuf_text(), "Q  2M");
  EXPECT_EQ(b.mask, 1u);  // M
}

TEST_F(EditBufferTest, QuestionMaskFromTheNumberFields) {
  struct Case {
    const char* line;
    int width;
    uint16_t mask;
  };
  const Case cases[] = {
      {"Q 12SM", 3, (1u << 5) | 1u},
      {"Q 12 M  F", 3, 1u},            // F stands in field 5, past field 3
      {"Q  12SM", 4, (1u << 5) | 1u},
      {"Q  7UB", 3, (1u << 1) | (1u << 15)},
      {"Q", 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(question_mask(c.line, c.width), c.mask) << c.line;
}

TEST_F(EditBufferTest, SavedIndexIsReadBackAndAShortOneRebuilt) {
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  insert_at_end("Q  1");
  insert_at_end("Q  2S");
  ASSERT_EQ(edbuf_close(true), 1);
  std::string file = read_file(path("SURVEY.SPC"));
  uint16_t index_record = le_u16(file.data(), 20);
  ASSERT_NE(index_record, 0);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  EditBuffer* b = edbuf_current();
  EXPECT_EQ(b->qindex_count, 3);
  EXPECT_EQ(qindex_entry(*b, 2).mask, 1u << 5);
  edbuf_close(false);
  // A count larger than the saved entries: rebuilt from the lines.
  le_put_u16(file.data() + (index_record - 1) * 128, kLinkNext, 60);
  write_file(path("SURVEY.SPC"), file);
  ASSERT_TRUE(edbuf_open(path("SURVEY"), kSlotEditor, kFileQuestionnaire, 0));
  b = edbuf_current();
  std::vector<int> at;
  for (int k = 1; k < b->qindex_count; ++k) at.push_back(qindex_entry(*b, k).line);
  EXPECT_EQ(at, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace zq
