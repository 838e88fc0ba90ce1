// DOCPRINT: a range of topics of a document file (.HLP, the program's help
// document say) printed on a printer of the installation, page by page:
// each page begins with a line of the document's title and the page number
// and a line of the heading in force (" (cont)" after it when its section
// began on an earlier page); blocks of lines are kept on one page when they
// fit on one (a longer block is printed whole across pages); a heading that
// would fall in the last lines of a page starts the next page; and a table
// of contents in front gives each topic the page on which it is printed,
// counted by a first pass over the same layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/core/modules.h"
#include "shell/modules/docfile.h"
#include "spec/tools/report_out.h"

namespace zq {

// The page and the printer's texts.
struct DocPage {
  int width = 80;     // the printer's width
  int margin = 0;     // 0 when the width is 88 or less, else 8
  int length = 66;    // lines a page
  std::string bold_on, bold_off;
};
// The margin a width takes.
int docprint_margin(int width);

// Prints the topics first .. last (indexes of the document's title list,
// in file order) with the contents in front: false when the output stopped.
// The page table (the page of each title printed) is left in pages.
bool docprint_print(const DocFile& doc, int first, int last, const DocPage& page, ReportOut& out,
                    std::vector<int>* pages = nullptr);

// Marks the range in the list of titles (the screen), or asks for the two
// numbers (without it): true when a range was marked, first <= last.
bool docprint_select(const DocFile& doc, const std::vector<uint32_t>& titles, int& first, int& last);

int DOCPRINT(ModuleCall& call);

}  // namespace zq
