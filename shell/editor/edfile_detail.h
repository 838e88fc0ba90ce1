// What the files of edit buffers share among themselves (not for callers
// outside the editor folder).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/editor/edbuf.h"

namespace zq::edfile_detail {

// ---- Whole files ----
// The file replaced by new bytes: written beside it under a fresh name,
// synced, the old file kept as the backup when one is named (an older backup
// goes), then renamed over it. False (the file as it was) on failure.
bool replace_with_bytes(const std::string& path, std::string_view bytes, const std::string& backup);
// A name beside a file that nothing uses yet: name.1, name.2, ...
std::string unused_name(const std::string& name);

// ---- Text form ----
// How a text ends its lines and writes its characters, into the buffer's
// text-form flags; the text as the buffer holds it (code page 437).
std::string text_form_flags(EditBuffer& b, std::string_view bytes);
// The lines of a text; the buffer's text-form flags are set from what the
// text holds.
std::vector<std::string> text_lines(EditBuffer& b, std::string_view bytes);
// The same lines as views into decoded, which holds the text as decoded.
std::vector<std::string_view> text_line_views(EditBuffer& b, std::string_view bytes, std::string& decoded);
// Lines joined in a buffer's text form.
std::string join_text(const std::vector<std::string>& lines, const EditBuffer& form);
std::string join_text_views(const std::vector<std::string_view>& lines, const EditBuffer& form);
// The current buffer's lines as text in its form.
std::string text_image(EditBuffer& b);

// ---- Settings form ----
// The lines of a settings file, one a setting it defines.
std::vector<std::string> settings_lines(const EditBuffer& b, std::string_view file);
// The settings file the lines make, over the old file's bytes (records it
// does not own are kept).
std::string settings_image(const EditBuffer& b, const std::vector<std::string>& lines, std::string_view old_file);

// ---- Checks ----
// 0 when the work file's header and line links hold together, else the
// line of the reasons message that says what is wrong.
int check_work_file(EditBuffer& b, int expected_type);

}  // namespace zq::edfile_detail
