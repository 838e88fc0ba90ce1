// A specification text (the job's questionnaire or table specification,
// <name>.SPC: a work file or plain text) read whole and written back
// through an edit buffer: the new text is written beside the old one, the
// old one kept as its backup (.BK!) and the new one renamed over it, so a
// failure leaves the file as it was. While the buffer is open its file's
// in-use semaphore is held: a second station that opens it is told to
// wait, as for any edit.
#pragma once

#include <string>
#include <vector>

namespace zq {

// The lines of name + ".SPC" (type: 0 questionnaire, 1 table
// specification); false when it cannot be read.
bool spec_text_read(const std::string& name, int type, std::vector<std::string>& lines);
// Writes the lines as the whole text: false (the file as it was) when the
// file cannot be opened for the edit or saved.
bool spec_text_write(const std::string& name, int type, const std::vector<std::string>& lines);

}  // namespace zq
