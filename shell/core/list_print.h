// Two small routines of the shell's own for the tools above it: a list
// box printed whole, and the report of a compiler's full table.
#pragma once

#include "shell/input/listbox.h"
#include "shell/panels/panel.h"

namespace zq {

// Prints every item of a list box on the printer, pages of the printer's
// page length less 5 lines, each page headed by the heading panel printed
// with its page number (from 1; the panel takes one 16-bit value). Returns
// the number of lines printed.
int list_print(const ListWindow& list, const PanelCall& heading);

// The run-time error of a full table whose limit is setting `code` (from
// 260 up): its text names the table by line code - 260 of message 117.
[[noreturn]] void error_message_box(int code);

}  // namespace zq
