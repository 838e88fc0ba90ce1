// The interviewer's small windows over the interview: the question log,
// the timed-code report, the quota cells, the case numbers of a sample
// record and the interview note; and where the current answer lies in the
// case's data.
//
// A text window stands at rows 12 to 23, columns 1 to 78, titled by its
// message and the hint of how the text ends. Lines wider than the window
// are cut at its edge and a last line says so; more lines than its rows
// scroll. Without a terminal the title and the lines are printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "casedata/qdt/qdt.h"

namespace zq {

constexpr int kTextWindowWidth = 76;

struct InterviewWindowsState {
  std::string note;                      // the interview note outside a sample record
  bool shell_keys[2] = {false, false};   // the key pop-up and the stopwatch registered here
};
InterviewWindowsState& interview_windows_state();
void interview_windows_reset();

// The lines in the text window of message msg.
void text_window_show(int msg, const std::vector<std::string>& lines);
// The lines of a window's text: wide lines cut, with a last line saying so.
std::vector<std::string> text_window_lines(std::vector<std::string> lines);

// The question log's lines: each question, its screen text and its time;
// a log that is missing or empty, or cut off, says so.
std::vector<std::string> question_log_lines(const std::string& path);
int question_log_window();
int timed_codes_window();

// The quota cells: target, complete and pending counts in 8 characters
// each, four blanks, the cell's text.
std::vector<std::string> quota_lines(QdtHandle& h);
int quota_window();

// A case-number list: 8-byte entries (kind byte, a byte, u32 time, u16
// number); kind 128 a case number, any other an interviewer (the user of
// that number). Last entry first.
std::vector<std::string> case_number_lines(std::string_view list);
int case_numbers_window(std::string_view list);

// The note's text for editing ('|' a line feed, a line feed in front) and
// back; without the history setting a note that does not begin with a date
// gets today's in front.
std::string note_for_edit(std::string_view note);
std::string note_from_edit(std::string_view text, bool history, std::string_view today);
// Edits the interview note; false (and says why) outside telephone
// interviewing or in a partial re-run.
bool note_edit(std::string& note);

// The data position of the current question's answer: its first byte in
// the case's answer data (from 1).
int question_data_pos();
// Shows the current question's label, text and data position.
int question_line_refresh();

// The hot keys of these windows, for the run of an interview, with the
// key pop-up and (timing mode kTimingStopwatch) the stopwatch.
constexpr int kTimingStopwatch = 4;
void interview_windows_keys(bool on);
// The same windows by a command typed for the answer without a terminal
// ("@log", "@codes", "@quota", "@where", "@note"); false for another word.
bool interview_window_command(std::string_view word);
// The start of an interview run (the timed codes loaded, the question log
// opened, the keys registered) and its end.
void interview_windows_begin();
void interview_windows_end();

}  // namespace zq
