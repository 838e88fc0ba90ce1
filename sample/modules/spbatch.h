// SPBATCH's command files and what they do to one record: the statements
// read (lines joined, comments skipped, each "#" line parsed into a field
// and its value), a record tested against a Select's lines, edited by an
// Edit's and shown by a Report's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sample/files/smsfile.h"

namespace zq {

constexpr int kMsgBatchFields = 2754;
// Field numbers beyond the named ones.
constexpr int kBatchRefnum = 100, kBatchIndex = 101, kBatchData = 102;
constexpr int kBatchDataLimit = 50;

struct BatchLine {
  int field = -1;     // a line of message 2754 (0 on), or kBatch...
  int item = 0;       // the PARM_ item of field 15, the field of #data, the index of #index
  std::string name;   // as the file wrote it, for the report and the log
  std::string value;
  int line = 0;
};

struct BatchStatement {
  std::string word;   // the command word as written
  int line = 0;
  std::vector<BatchLine> lines;
};

// The statements of a command file's text; each fault (a line that names
// no field, a value no field can take) is "line n: what" in faults, and
// its line is left out.
std::vector<BatchStatement> spbatch_read(std::string_view text, const std::vector<std::string>& names,
                                         std::vector<std::string>& faults);

// The descriptor's current record passes every test of the lines.
bool spbatch_passes(SMSDesc& d, const std::vector<BatchLine>& tests);
// Edits the descriptor's current record by the lines (its sections set
// again): the log lines of the changes; a value that cannot be applied is
// a fault line and changes nothing.
std::vector<std::string> spbatch_edit(SMSDesc& d, const std::vector<BatchLine>& edits, std::vector<std::string>& faults);
// The report line of the current record.
std::string spbatch_report(SMSDesc& d, uint32_t record, const std::vector<BatchLine>& fields);

// A command file of the job's directory run over the job's sample file,
// its lines on the screen (the standard output without one), as the module
// runs it once the files are chosen: the records done.
int spbatch_run_file(const std::string& job, const std::string& command);

// Numbers: separated by anything but digits, "a/b" a range.
bool spbatch_number_in(std::string_view list, uint32_t value);
// Date-time ranges "from-to" separated by ','; either side may be empty,
// a date alone ends at the end of its day; true when the time is in one.
// A range that does not parse, or whose end comes before its start, is
// false with why set.
bool spbatch_time_in(std::string_view ranges, uint32_t time, std::string* why = nullptr);

}  // namespace zq
