// The job list of an analysis run (TAB, TABSEQ, TABINV, RECODE, ANALYSE,
// TABWEIGHT): the data files to read, each with its case ranges and the
// filter its cases must meet. It comes from a dialog (one entry: the job's
// own data file) or from a job list file <name>.INC in data path 2
// (setting 86: 0 the dialog, 1 the job list file, 2 ask), whose lines are,
// by their first character (either case) and the text behind the ':':
//   *  a comment (the whole line, with or without a ':')
//   C  the case ranges of the current data file
//   G  the filter of the next data file
//   J  the next data file: it becomes the current entry
// Blank lines are passed over. A list without a J line is the job's own
// data file. A case range text is empty (every case) or ranges joined by
// ','; a range is one case number or two joined by '/'.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct JobListEntry {
  std::string file;     // the data file's name ("" the job's own)
  std::string ranges;
  std::string filter;
};

// A case count for ranges that nothing bounds (a text case file).
constexpr long kNoCaseCount = 1L << 30;

// The ranges of a text: pairs (first, last); false (said) when it is bad:
// 112 a character out of place, 113 an end below its start, 114 past the
// case count, 115 a start not above the previous end (with `ascending`).
bool tab_ranges(const std::string& text, long case_count, bool ascending, std::vector<std::pair<long, long>>& out);

// What a job list's reader checks a data file with: true when the file can
// be opened, has a header and holds cases.
using DataFileCheck = bool (*)(const std::string& name);
// Reads a job list file: false (said, with the line's fault) when it is
// bad: 1 a filter that does not parse, 2 one data file too many (setting
// 274), 3 a line without ':', 4 an unknown line, 5 a data file that cannot
// be read, 6 bad case ranges. Filters may name questions up to
// max_question; ranges must rise with `ascending`.
bool tab_job_list_read(const std::string& path, int max_question, bool ascending, DataFileCheck check,
                       std::vector<JobListEntry>& out);

// Where the data files come from (setting 86, asking when it is 2): 0 a
// dialog, 1 a job list file, -1 cancelled.
int job_list_source();

// 0 when a filter parses with questions up to max_question, else the
// position of its fault (negative: a question beyond).
int job_filter_fault(const std::string& filter, int max_question);

}  // namespace zq
