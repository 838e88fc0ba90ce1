// Closing an edit buffer, and writing it back in the form its file had.
#include <unistd.h>

#include "runtime/files/channels.h"
#include "runtime/files/paths.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/timers.h"
#include "shell/core/settings.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace edfile_detail;

namespace {

// The buffer's lines into its file; false when the file could not be
// written (it is then as it was, and the work file keeps the edits).
bool save_buffer(EditBuffer& b) {
  std::string backup = (b.flags & kBufCopy) ? backup_file_name(b.file_name) : std::string();
  switch (b.form) {
    case FileForm::WorkFile: {
      if (b.file_type == kFileQuestionnaire) qindex_save();
      // The copy in memory is the work file's every byte.
      return replace_with_bytes(b.file_name, b.image, backup);
    }
    case FileForm::Text: return replace_with_bytes(b.file_name, text_image(b), backup);
    case FileForm::Settings: {
      std::string old;
      if (!read_whole_file(b.file_name, old)) old.clear();
      bool ok = replace_with_bytes(b.file_name, settings_image(b, old), backup);
      // The store reopens the file it writes into: the old one is gone.
      settings_close_file();
      return ok;
    }
  }
  return false;
}

}  // namespace

bool edbuf_write_text(const std::string& path) {
  EditBuffer* b = edbuf_current();
  return b && b->channel && replace_with_bytes(path, text_image(*b), {});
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
    saved = save_buffer(b);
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
