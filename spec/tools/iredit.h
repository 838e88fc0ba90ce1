// IREDIT: texts of the job's compiled questionnaire corrected in place,
// without compiling the specification again. The user picks a question,
// one of its items (its text, a code block, other lines) and one of the
// item's records, and edits that record's text on one line. Only texts
// change: every record keeps its length (a shorter text is padded with
// blanks, a longer one cut), and records, items and tables stay as they
// are. A code entry keeps the columns before its label, its '|' and the
// zero that ends it; a text line keeps its '/', a question line its kind
// and numbers. A text with control bytes is refused, and Esc leaves the
// record as it was.
//
// IREDIT holds the compiler's claim on the questionnaire while it runs
// (spec/compiler/claim.h): a station compiling it is refused, as IREDIT is
// while a station compiles. It edits the file the loader follows, the
// newest version file when there is one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/core/modules.h"
#include "spec/questionnaire/vqformat.h"

namespace zq {

// The list line of an item of the current question (79 columns).
std::string iredit_item_line(const QItem& item);
// The text of record n of an item of the current question (what the list
// shows: a code's line for a code block).
std::string iredit_record_text(int n, const QItem& item);
// The part of record n that is edited: a code's whole line (its number
// and field 2 are kept), the text after a text line's '/', field 11 on of
// any other line.
std::string iredit_editable(int n, const QItem& item);
// Replaces the editable part of record n of the item with a new text:
// empty when written, else why it is refused (nothing is written then).
std::string iredit_record_store(int n, const QItem& item, const std::string& text);

int IREDIT(ModuleCall& call);

}  // namespace zq
