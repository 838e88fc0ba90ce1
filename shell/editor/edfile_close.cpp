// Closing an edit buffer, and writing it back in the form its file had.
#include <unistd.h>

#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/timers.h"
#include "shell/core/settings.h"
#include "shell/editor/convert.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace edfile_detail;

namespace {

// The file's bytes that the lines make in the buffer's form.
std::string file_bytes(EditBuffer& b, const std::vector<std::string_view>& lines) {
  switch (b.form) {
    case FileForm::WorkFile: {
      EditFileHeader h = edbuf_header(b);
      WorkImageForm form{b.file_type, b.width, static_cast<uint8_t>(h.separator), b.file_type == kFileQuestionnaire,
                         h.layout_level};
      return work_image_views(lines, form);
    }
    case FileForm::Text: return join_text_views(lines, b);
    case FileForm::Settings: {
      std::string old;
      if (!read_whole_file(b.file_name, old)) old.clear();
      return settings_image(b, std::vector<std::string>(lines.begin(), lines.end()), old);
    }
  }
  return {};
}

bool write_file_of(EditBuffer& b, const std::vector<std::string_view>& lines, bool backup) {
  std::string bytes = file_bytes(b, lines);
  // A work file too large for its lines (a compact one always fits) is
  // written from the buffer's own work file, as it is.
  if (bytes.empty() && b.form == FileForm::WorkFile) bytes = b.image;
  bool ok = replace_with_bytes(b.file_name, bytes, backup ? backup_file_name(b.file_name) : std::string());
  // The store reopens the settings file it writes into: the old one is gone.
  if (b.form == FileForm::Settings) settings_close_file();
  return ok;
}

}  // namespace

bool edbuf_write_text(const std::string& path) {
  EditBuffer* b = edbuf_current();
  return b && b->channel && replace_with_bytes(path, text_image(*b), {});
}

bool edbuf_save_lines(EditBuffer& b, const std::vector<std::string>& lines, bool backup) {
  return edbuf_save_views(b, std::vector<std::string_view>(lines.begin(), lines.end()), backup);
}

bool edbuf_save_views(EditBuffer& b, const std::vector<std::string_view>& lines, bool backup) {
  if (!b.channel || (b.flags & kBufReadOnly)) return false;
  if (!write_file_of(b, lines, backup)) return false;
  b.changes = 0;
  b.changed2 = 0;
  b.flags |= kBufWritten;
  return true;
}

int edbuf_close(bool save) {
  EditBuffersState& s = edbuf_state();
  EditBuffer* bp = s.current;
  if (!bp) return 0;
  EditBuffer& b = *bp;
  b.open = 0;
  if (b.autosave_timer) timer_remove(b.autosave_timer);
  b.autosave_timer = 0;
  bool saved = true;
  if (save && b.channel && !(b.flags & kBufReadOnly)) {
    saved = write_file_of(b, edbuf_line_views(b).lines, b.flags & kBufCopy);
    if (saved) b.flags |= kBufWritten;
    else edit_tell(kPanelSaveFailed, {b.file_name, b.work_path});
  }
  if (b.channel) CLOSE(b.channel);
  b.channel = 0;
  if (saved && b.own_work_file && !b.work_path.empty()) unlink(b.work_path.c_str());
  if (b.semaphore) close_semaphore(b.semaphore, 0);
  for (auto*& slot : s.slot)
    if (slot == bp) slot = nullptr;
  for (EditBuffer* other : s.slot)
    if (other && other->linked == bp) other->linked = nullptr;
  s.current = nullptr;
  delete bp;
  return saved ? 1 : 0;
}

void edbuf_close_all() {
  EditBuffersState& s = edbuf_state();
  for (EditBuffer* b : s.slot) {
    if (!b) continue;
    edbuf_select(b);
    edbuf_close(false);
  }
  s.current = nullptr;
}

}  // namespace zq
