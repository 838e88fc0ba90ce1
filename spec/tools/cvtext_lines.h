// CVTEXT's lines in the buffer (the current one): made before its cursor,
// rewritten in their records, deleted; and the fields of a line at the
// buffer's number width, left-aligned, each overwriting at most its width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq::cvtext_detail {

// A line of a kind: its letter and blanks through field 10.
std::string kind_line(char kind);
void put_field(std::string& line, int k, std::string_view value);
std::string get_field(const std::string& line, int k);

// A line made before the cursor: its record (0 when it could not be made).
uint32_t produce(const std::string& text);
// A line made after the line of a record (before the cursor when 0).
uint32_t produce_after(uint32_t after, const std::string& text);
// The text of a line, the cursor left where it is.
std::string line_at(uint32_t record);
// A line's new text; its new record (the tables that name it follow).
uint32_t rewrite(uint32_t record, const std::string& text);
void delete_line(uint32_t record);

}  // namespace zq::cvtext_detail
