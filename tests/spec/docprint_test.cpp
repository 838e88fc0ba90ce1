// DOCPRINT: a document's topics printed page by page (a golden file), and
// the page breaks as a table of cases: margins by width, blocks kept on one
// page, headings near the end of a page, long blocks, and the contents'
// page numbers against the pages printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/core/startup.h"
#include "spec/tools/docprint.h"
#include "tests/spec/tools_fixture.h"

namespace zq::test {
namespace {

class Docprint : public ToolsJob {
 protected:
  // A document built from its source.
  DocFile document(const std::string& source) {
    DocBuild b = doc_build(source, kDocReference);
    EXPECT_TRUE(b.errors.empty()) << (b.errors.empty() ? "" : b.errors[0].text);
    write_file(dir.path() + "TEST.HLP", b.bytes);
    DocFile doc;
    EXPECT_EQ(doc_open(dir.path() + "TEST.HLP", doc), "");
    return doc;
  }
  // The pages printed (form feeds between them) and the page of each title.
  std::string printed(const DocFile& doc, int first, int last, DocPage page, std::vector<int>* pages = nullptr) {
    ReportOut out;
    std::string path = dir.path() + "OUT.PRN";
    out.open(ReportDevice::kFile, path);
    EXPECT_TRUE(docprint_print(doc, first, last, page, out, pages));
    EXPECT_EQ(out.close(), 0);
    return read_file(path);
  }
  static std::vector<std::string> pages_of(const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
      if (c == '\f') out.emplace_back();
      else out.back() += c;
    }
    return out;
  }
  static std::string lines(int n, const std::string& word) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += word + " " + std::to_string(k) + "\n";
    return s;
  }
};

TEST_F(Docprint, ADocumentsTopicsWithContentsHeadingsAndBlocks) {
  std::string source = "@0. The guide\nThis guide tells how the survey runs.\n\n"
                       "@1. Before the interview\nRead the questionnaire first.\n" +
                       lines(14, "Step") + "! A block that stays on one page:\n! line two of the block\n! line three\n" +
                       "@2. During the interview\nAsk every question as it is written.\n" + lines(10, "Rule");
  DocFile doc = document(source);
  DocPage page;
  page.length = 20;
  expect_tools_golden("DOCPRINT.printed", printed(doc, 0, 2, page));
}

TEST(DocprintRules, TheMarginByThePrintersWidth) {
  EXPECT_EQ(docprint_margin(80), 0);
  EXPECT_EQ(docprint_margin(88), 0);
  EXPECT_EQ(docprint_margin(89), 8);
  EXPECT_EQ(docprint_margin(132), 8);
}

struct BreakCase {
  const char* name;
  int before;       // lines of the topic before what is tried
  int block;        // lines of a block after them (0 none)
  bool heading;     // a second topic after them
  int length;       // lines a page
  int pages;        // pages printed after the contents
  const char* on;   // a text and the page (from 1) it must be on
  int on_page;
};

TEST_F(Docprint, PageBreaks) {
  const BreakCase cases[] = {
      {"a block of 10 five lines before the end moves whole", 10, 10, false, 20, 2, "Block 1", 2},
      {"a block that fits stays", 4, 10, false, 20, 1, "Block 10", 1},
      {"a block longer than a page is printed whole", 2, 150, false, 20, 11, "Block 150", 11},
      {"a heading in the last three lines starts the next page", 13, 0, true, 20, 2, "Second topic", 2},
      {"a heading with room stays", 8, 0, true, 20, 1, "Second topic", 1},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = "@1. First topic\n" + lines(c.before, "Line");
    for (int k = 1; k <= c.block; ++k) source += "! Block " + std::to_string(k) + "\n";
    if (c.heading) source += "@2. Second topic\nThe second topic's text.\n";
    DocFile doc = document(source);
    DocPage page;
    page.length = c.length;
    std::vector<std::string> pages = pages_of(printed(doc, 0, c.heading ? 1 : 0, page));
    // The contents page, then the body's pages.
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages + 1) << testing::PrintToString(pages);
    int found = 0;
    for (size_t k = 1; k < pages.size(); ++k)
      if (pages[k].find(c.on) != std::string::npos) found = static_cast<int>(k);
    EXPECT_EQ(found, c.on_page) << testing::PrintToString(pages);
    for (size_t k = 1; k < pages.size(); ++k)
      EXPECT_LE(std::count(pages[k].begin(), pages[k].end(), '\n'), c.length + 1) << pages[k];
    if (c.heading && c.on_page == 2) {
      EXPECT_EQ(pages[2].find("Second topic (cont)"), std::string::npos) << pages[2];
    }
  }
}

TEST_F(Docprint, TheContentsGiveThePagesPrinted) {
  std::string source;
  for (int t = 1; t <= 6; ++t) source += "@" + std::to_string(t) + ". Topic " + std::to_string(t) + "\n" + lines(7 * t, "Text");
  DocFile doc = document(source);
  DocPage page;
  page.length = 15;
  std::vector<int> printed_pages;
  std::string text = printed(doc, 0, 5, page, &printed_pages);
  std::vector<std::string> pages = pages_of(text);
  for (int t = 0; t < 6; ++t) {
    std::string heading = "Topic " + std::to_string(t + 1);
    int on = 0;
    for (size_t k = 1; k < pages.size() && on == 0; ++k)
      if (pages[k].find(heading + "\n") != std::string::npos) on = static_cast<int>(k);
    EXPECT_EQ(on, printed_pages[static_cast<size_t>(t)]) << heading;
    std::string dotted = "." + std::to_string(printed_pages[static_cast<size_t>(t)]) + "\n";
    size_t entry = pages[0].find(std::to_string(t + 1) + ". " + heading);
    ASSERT_NE(entry, std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].substr(pages[0].find('\n', entry) - dotted.size() + 1, dotted.size()), dotted) << pages[0];
  }
}

TEST_F(Docprint, AWidePrinterPrintsWithAMarginAndTheTitlesText) {
  DocFile doc = document("@0. The whole guide\nA line.\n");
  DocPage page;
  page.width = 132;
  page.margin = docprint_margin(132);
  std::string text = printed(doc, 0, 0, page);
  std::vector<std::string> pages = pages_of(text);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_NE(pages[1].find("- The whole guide 1 -"), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("\n        A line.\n"), std::string::npos) << pages[1];
}

}  // namespace
}  // namespace zq::test
