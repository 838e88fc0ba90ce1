// Converting a specification between its text and its work file.
#include "shell/editor/convert.h"

#include "runtime/files/paths.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"

namespace zq {

using namespace edfile_detail;

// The whole image is built in memory before work_path is written, so an unreadable text or one
// with too many lines leaves an existing work file as it was.
std::string spec_text_to_work(const std::string& text_path, const std::string& work_path, int file_type, int width) {
  std::string bytes;
  if (!read_whole_file(text_path, bytes)) return text_path + " cannot be read";
  EditBuffer form;
  std::vector<std::string> lines = text_lines(form, bytes);
  std::string image = work_image(lines, {file_type, width, current_separator(), true});
  // Even a text without lines needs the header and the end line, two records or 256 bytes, so an
  // empty image is never a valid result.
  if (image.empty()) return text_path + " holds more lines than a work file can";
  if (!replace_with_bytes(work_path, image, {})) return work_path + " cannot be written";
  return {};
}

std::string spec_work_to_text(const std::string& work_path, const std::string& text_path, bool cp437) {
  int type = file_type_of(work_path);
  std::string bytes;
  if (!read_whole_file(work_path, bytes)) return work_path + " cannot be read";
  // The header's last field, the separator, takes bytes 24 and 25, hence at least 26.
  if (bytes.size() < 26 || bytes.compare(0, 4, "\xFFZQC") != 0) return work_path + " is not a work file";
  int slot = free_handle_slot();
  if (slot == 0 || !edbuf_load(work_path, slot, type, kOpenReadOnly | kOpenNoIndex))
    return work_path + " is not a work file that can be read";
  // Taken as copies while the buffer is still current; they outlive the close.
  std::vector<std::string> lines = buffer_lines();
  edbuf_close(false);
  EditBuffer form;
  // crlf and no_final_newline keep their false defaults, so the last line gets its LF too.
  form.utf8 = !cp437;
  if (!replace_with_bytes(text_path, join_text(lines, form), {})) return text_path + " cannot be written";
  return {};
}

}  // namespace zq
