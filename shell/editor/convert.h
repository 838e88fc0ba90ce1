// A specification's two forms on disk, and the conversion between them: the
// text users write and keep in version control, and the work file that the
// system's readers open in place. Both keep every byte of every line; the
// text is written as UTF-8 (characters of code page 437) or, when asked, as
// the code page's own bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// What a new compact work file is made with.
struct WorkImageForm {
  int file_type = 0;
  int width = 3;
  uint8_t separator = 0xFE;
  bool with_index = true;   // a questionnaire's question index
  uint8_t layout_level = 1; // 0 for a file of the older layout
  bool for_editing = false;  // made with the room an edited buffer grows into
};

// The bytes of a work file holding the lines in order with no unlinked
// records (the end line in record 2, the lines from record 3); empty when
// the lines do not fit in a work file.
std::string work_image(const std::vector<std::string>& lines, const WorkImageForm& form);
std::string work_image_views(const std::vector<std::string_view>& lines, const WorkImageForm& form);
// The lines of the current buffer, the end line left out.
std::vector<std::string> buffer_lines();

// Text to work file: the text's lines (LF or CR LF ends, UTF-8 or code page
// 437) as a work file of the type and number width. Work file to text: its
// lines ended by LF, in UTF-8 unless cp437 is set. Each returns an empty
// string when it worked, else what went wrong.
std::string spec_text_to_work(const std::string& text_path, const std::string& work_path, int file_type, int width);
std::string spec_work_to_text(const std::string& work_path, const std::string& text_path, bool cp437);

}  // namespace zq
