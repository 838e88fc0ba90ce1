// VALTAB's listing: each line on the screen (through the specification
// reader's listing), and with printing on a numbered listing on the
// printer: a page header ("JOB:", the job and its table letter, the
// specification's title, the page; "NUMBERED TAB SPECS " and the date and
// time), each table line under its table number, every line from column 6.
#pragma once

#include <string>
#include <string_view>

namespace zq {

// Lists a line; table is its table number for a T line, else 0.
void valtab_list(std::string_view line, int table);
void valtab_print_begin();
void valtab_print_end();
// The page header of page n at the time given (tests).
std::string valtab_page_header(int page, uint32_t time);

}  // namespace zq
