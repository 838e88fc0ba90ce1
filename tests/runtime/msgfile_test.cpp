// The message file reader: index, pages, variants, the '^' cache and damaged files.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/platform/dates.h"
#include "tests/support/files_fixture.h"

namespace zq {
namespace {

using namespace test;

// Builds message file images: the index right after the header, then the
// records, so that a read past the index would meet text bytes.
struct Image {
  std::vector<std::string> variant_names;
  std::map<int, std::string> texts;
  std::map<int, std::vector<std::string>> variants;  // element 0 the default
  int entries = -1;                                  // N; -1: highest number + 1

  static void put(std::string& s, size_t at, uint32_t v, int width) {
    for (int k = 0; k < width; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  static uint32_t record(std::string& s, const std::string& bytes) {
    uint32_t at = static_cast<uint32_t>(s.size());
    s.append(2, '\0');
    put(s, at, static_cast<uint32_t>(bytes.size()), 2);
    s += bytes;
    return at;
  }
  std::string bytes() const {
    int highest = 0;
    for (auto& [n, t] : texts) highest = std::max(highest, n);
    for (auto& [n, v] : variants) highest = std::max(highest, n);
    int n_entries = entries >= 0 ? entries : highest + 1;
    std::string s(20, '\0');
    s.replace(0, 4, "\xFFZQC");
    s[9] = 102;
    s[10] = 7;
    s[11] = 9;
    put(s, 12, 20, 4);
    put(s, 16, static_cast<uint32_t>(n_entries), 2);
    put(s, 18, static_cast<uint32_t>(n_entries * 4), 2);
    s.append(static_cast<size_t>(n_entries) * 4, '\0');
    auto index = [&](int n, uint32_t v) {
      if (n < n_entries) put(s, 20 + 4u * static_cast<size_t>(n), v, 4);
    };
    if (!variant_names.empty()) {
      std::string names;
      for (auto& v : variant_names) names += v + '\0';
      index(0, record(s, names));
    }
    for (auto& [n, t] : texts) index(n, record(s, t));
    for (auto& [n, v] : variants) {
      std::string offsets(4 * v.size(), '\0');
      for (size_t k = 0; k < v.size(); ++k) put(offsets, 4 * k, record(s, v[k]), 4);
      index(n, record(s, offsets) | kMsgVariant);
    }
    return s;
  }
};

class MsgFileTest : public FilesTest {
 protected:
  int channel = 0;
  void load(const Image& img, const char* variants = "") {
    write_file(path("MSG.BIN"), img.bytes());
    channel = open("MSG.BIN", 'B', 1);
    msg_load(channel, vec_copy(variants));
  }
  static std::string text(uint16_t n) { return take(msg_text(n)); }
};

TEST_F(MsgFileTest, ResidentAndPagedMessages) {
  Image img;
  for (int n : {1, 299, 300, 599, 600, 901}) img.texts[n] = "text " + std::to_string(n);
  load(img);
  EXPECT_EQ(text(1), "text 1");
  EXPECT_EQ(text(299), "text 299");
  EXPECT_EQ(msg_state().page_base, 0);
  EXPECT_EQ(text(300), "text 300");
  EXPECT_EQ(msg_state().page_base, 300);
  EXPECT_EQ(text(599), "text 599");
  EXPECT_EQ(msg_state().page_base, 300);
  EXPECT_EQ(text(600), "text 600");
  EXPECT_EQ(msg_state().page_base, 600);
  EXPECT_EQ(text(901), "text 901");
  EXPECT_EQ(msg_state().page_base, 900);
  EXPECT_EQ(text(2), "");   // no text
  EXPECT_EQ(text(0), "");   // message 0 is never a text
}

TEST_F(MsgFileTest, NumbersPastTheIndexAreEmpty) {
  Image img;
  img.texts[3] = "three";
  img.texts[320] = "three-twenty";
  img.entries = 330;  // the index ends in the middle of the page 300..599
  load(img);
  EXPECT_EQ(text(3), "three");
  EXPECT_EQ(text(320), "three-twenty");
  for (uint16_t n : {330, 400, 599, 600, 12000, 65535}) EXPECT_EQ(text(n), "") << n;
  Image small;
  small.texts[4] = "four";
  load(small);  // five entries: the resident slots past them must be empty
  for (uint16_t n : {5, 6, 100, 299}) EXPECT_EQ(text(n), "") << n;
  EXPECT_EQ(text(4), "four");
}

TEST_F(MsgFileTest, MarkedTextsAreCachedWithoutTheMark) {
  Image img;
  img.texts[5] = "Title^\nsecond line";
  img.texts[6] = "plain";
  img.texts[450] = "paged^";
  load(img);
  StringVector a = msg_text(5);
  EXPECT_EQ(vec_view(a), "Title\nsecond line");
  EXPECT_EQ(vec_type(a) & kVecTempBit, 0);  // the table's own permanent vector
  // Change the file: a cached text is not read again, a plain one is.
  std::string bytes = read_file(path("MSG.BIN"));
  bytes.replace(bytes.find("Title"), 5, "TITLE");
  bytes.replace(bytes.find("plain"), 5, "PLAIN");
  write_file(path("MSG.BIN"), bytes);
  EXPECT_EQ(msg_text(5), a);
  EXPECT_EQ(vec_view(a), "Title\nsecond line");
  EXPECT_EQ(text(6), "PLAIN");
  StringVector p = msg_text(450);
  EXPECT_EQ(vec_view(p).back(), 'd');
  EXPECT_TRUE(msg_state().page_dirty);
  int before = test::in_use();
  msg_text(700);  // switching pages frees the page's cached text
  EXPECT_EQ(test::in_use(), before - 1);
  msg_open(channel);  // and reloading the index frees the resident ones
  EXPECT_EQ(test::in_use(), before - 2);
}

TEST_F(MsgFileTest, LongMarkedTextsAreCachedToo) {
  Image img;
  img.texts[8] = std::string(5000, 'x') + "^\nform";  // longer than a small heap holds
  load(img);
  StringVector a = msg_text(8);
  EXPECT_EQ(vec_view(a), std::string(5000, 'x') + "\nform");
  EXPECT_EQ(msg_text(8), a);
}

TEST_F(MsgFileTest, PreferredVariants) {
  Image img;
  img.variant_names = {"ENGLISH", "DEUTSCH", "FRANCAIS"};
  img.variants[10] = {"hello", "hallo", "bonjour"};
  load(img, "francais:DEUTSCH");
  EXPECT_EQ(msg_variants(), 2);
  EXPECT_EQ(text(10), "bonjour");
  load(img, "DEUTSCH:FRANCAIS");
  EXPECT_EQ(text(10), "hallo");
  load(img, "ITALIANO::?DEUTSCH");  // unknown names and '?' names (not double-byte) skipped
  EXPECT_EQ(msg_variants(), 0);
  EXPECT_EQ(text(10), "hello");
}

TEST_F(MsgFileTest, AVariantEqualToTheDefaultFallsThrough) {
  Image img;
  img.variant_names = {"A", "B", "C"};
  img.variants[11] = {"default", "bee", "sea"};
  std::string bytes = img.bytes();
  load(img, "C:B");
  EXPECT_EQ(text(11), "sea");
  // Give variant C the default's offset: B is taken instead.
  uint32_t idx = 20 + 4 * 11;
  uint32_t rec = le_u32(bytes.data(), idx) & kMsgOffsetMask;
  bytes.replace(rec + 2 + 8, 4, bytes.substr(rec + 2, 4));
  write_file(path("MSG.BIN"), bytes);
  msg_open(channel);
  EXPECT_EQ(text(11), "bee");
  EXPECT_EQ(msg_set_variants(channel, 0), 2);
  EXPECT_EQ(text(11), "default");
  EXPECT_EQ(msg_set_variants(channel, 2), 0);
  EXPECT_EQ(text(11), "bee");
}

TEST_F(MsgFileTest, LinesOfAText) {
  Image img;
  img.texts[107] = "January\nFebruary\nMarch";
  load(img);
  EXPECT_EQ(take(text_line(107, 0)), "January");
  EXPECT_EQ(take(text_line(107, 2)), "March");
  EXPECT_EQ(take(text_line(107, 5)), "");
}

TEST_F(MsgFileTest, HeaderChecks) {
  std::string good = Image{{}, {{1, "x"}}, {}, -1}.bytes();
  struct Case {
    std::string bytes;
    int check;
  } cases[] = {
      {good.substr(0, 19), 1},
      {"\xFFZQX" + good.substr(4), 2},
      {good.substr(0, 8) + '\x01' + good.substr(9), 3},
      {good.substr(0, 9) + '\x63' + good.substr(10), 4},
      {good.substr(0, 18) + '\x05' + good.substr(19), 5},  // an index size that is not 4 per entry
  };
  for (const Case& c : cases) {
    write_file(path("BAD.BIN"), c.bytes);
    int ch = open("BAD.BIN", 'B', 1);
    try {
      msg_open(ch);
      ADD_FAILURE() << c.check;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 188);
      EXPECT_EQ(e.args.at(0).text, path("BAD.BIN"));
      EXPECT_EQ(e.args.at(1).i, c.check);
    }
    CLOSE(ch);
  }
  write_file(path("GOOD.BIN"), good);
  int ch = open("GOOD.BIN", 'B', 1);
  uint8_t b10 = 0, b11 = 0;
  msgfile_header(ch, &b10, &b11);
  EXPECT_EQ(b10, 7);
  EXPECT_EQ(b11, 9);
  msgfile_header(ch, nullptr, nullptr);
}

// A file cut short is refused when it is opened (check 6), wherever the cut
// falls: in the last text, in the index, just after the header.
TEST_F(MsgFileTest, FilesCutShortAreRefusedWhenOpened) {
  Image img;
  img.texts[1] = "first";
  img.texts[2] = "second text";
  std::string bytes = img.bytes();
  for (size_t keep : {bytes.size() - 1, bytes.size() - 4, size_t{30}, size_t{20}}) {
    write_file(path("CUT.BIN"), bytes.substr(0, keep));
    int ch = open("CUT.BIN", 'B', 1);
    try {
      msg_open(ch);
      ADD_FAILURE() << keep;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, 188) << keep;
      EXPECT_EQ(e.args.at(0).text, path("CUT.BIN"));
      EXPECT_EQ(e.args.at(1).i, 6) << keep;
    }
    msg_shutdown();
    CLOSE(ch);
  }
  write_file(path("MSG.BIN"), bytes);
  channel = open("MSG.BIN", 'B', 1);
  msg_open(channel);
  EXPECT_EQ(text(1), "first");
  EXPECT_EQ(text(2), "second text");
}

TEST_F(MsgFileTest, NoFileGivesEmptyTexts) {
  EXPECT_EQ(msg_file_open(), 0);
  EXPECT_EQ(text(5), "");
  Image img;
  img.texts[5] = "five";
  load(img);
  EXPECT_EQ(msg_file_open(), 1);
}

// Loading the message file gives the dates layer its day and month names,
// in the preferred variant; what the file lacks stays as it was.
TEST_F(MsgFileTest, DayAndMonthNamesComeWithTheFile) {
  Image img;
  img.variant_names = {"EN", "DE"};
  std::string months, shorts;
  for (const char* m : {"Januar", "Februar", "M\x84rz", "April", "Mai", "Juni", "Juli", "August", "September",
                        "Oktober", "November", "Dezember"})
    months += std::string(m) + "\n";
  img.variants[107] = {"January\n", months};
  img.texts[108] = "Jan\nFeb\n\nApr";  // only some short names
  img.texts[109] = "Sonntag\nMontag\nDienstag\nMittwoch\nDonnerstag\nFreitag\nSamstag";
  dates_reset();
  load(img, "DE");
  const DatesState& d = dates_state();
  EXPECT_EQ(d.month_long[0], "Januar");
  EXPECT_EQ(d.month_long[2], "M\x84rz");
  EXPECT_EQ(d.month_long[11], "Dezember");
  EXPECT_EQ(d.month_short[1], "Feb");
  EXPECT_EQ(d.month_short[2], "Mar");  // an empty line keeps the name
  EXPECT_EQ(d.month_short[4], "May");
  EXPECT_EQ(d.day_long[6], "Samstag");
  EXPECT_EQ(d.day_short[0], "Sun");  // no message 110
  std::string_view when = "5/3/93";
  EXPECT_EQ(format_date("FL", &when), "5 M\x84rz 1993");
  dates_reset();
}

}  // namespace
}  // namespace zq
