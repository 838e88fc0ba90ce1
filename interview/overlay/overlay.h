// Overlay fields: questions whose answer the interview fills in itself from
// outside the questionnaire: the elapsed time, a random number, a value
// kept between questions, the numeric value of an answer, the result of an
// outside command. The engine's computed answers hand them the computation
// number; the question's action line gives the arguments (field 3 n, field
// 5 q, field 10 a letter, the text of field 11).
//
// The outside command (number 36): the text is a command and its
// arguments, optionally followed by "<" with a file name and the items to
// write into it (separated by commas) and by ">" with the file name whose
// first n lines (at least 1) become the answer. Each word of the command
// and each item is expanded as question text (an answer by "^n"), and each
// expanded word is one argument of its own: the command runs directly,
// never through a command interpreter, so an answer cannot change what
// runs. The files named after "<" and ">" are plain names in the job's
// directory; a name that is absolute or climbs out is refused.
//
// The overlay questionnaire (number 30, overlay_run.h): its file is a
// plain name among the job's compiled questionnaires and may not be the
// questionnaire it runs in (nor one of the overlays running); one that is
// missing, damaged, too large or no compiled questionnaire is said and the
// case goes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

struct OutsideCommand {
  std::vector<std::string> argv;  // the command and its arguments, expanded
  std::string input;              // the file written before it runs (a host path; empty none)
  std::vector<std::string> items; // the lines written into it
  std::string output;             // the file read afterwards (a host path; empty none)
  std::string fault;              // why it cannot run (empty: it can)
};

// The command of an argument text; expand turns a word into its text.
OutsideCommand outside_command(std::string_view text, std::string (*expand)(std::string_view));
// Runs it: the first `lines` lines of the output file (at least one),
// joined by the separator; empty when it could not run (fault set).
std::string outside_command_run(OutsideCommand& c, int lines, char separator);

// A file name of an outside command: the host path in the job's
// directory, empty when the name is not a plain name.
std::string overlay_file_path(std::string_view name);
// An overlay questionnaire's file: the host path in the directory of the
// job's compiled questionnaires, empty when the name is not a plain name.
std::string overlay_questionnaire_path(std::string_view name);

// The value of overlay field `number` for the current question.
std::string overlay_field(int number);
void overlay_reset();

}  // namespace zq
