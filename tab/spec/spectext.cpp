// Specification texts read and rewritten through edit buffers.
#include "tab/spec/spectext.h"

#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"

namespace zq {

namespace {

// Reads and replaces whole specification texts by walking an edit buffer line by line. The end is
// found by stepping forward and then back, so the current line is unchanged when more follow.
bool at_end_line() {
  EditBuffer* b = edbuf_current();
  if (!b) return true;
  uint32_t next = edbuf_line_next();
  if (next == 0) return true;
  edbuf_line_prev();
  return false;
}

}  // namespace

bool spec_text_read(const std::string& name, int type, std::vector<std::string>& lines) {
  lines.clear();
  int slot = free_handle_slot();
  if (slot == 0 || !edbuf_open(name, slot, type, kOpenNoIndex | kOpenReadOnly)) return false;
  edbuf_top();
  while (!at_end_line()) {
    lines.emplace_back(edbuf_text());
    edbuf_line_next();
  }
  edbuf_close(false);
  return true;
}

// Removes the old lines from the top, then inserts the new ones in order. The first failure stops
// the work, and ok then tells the close not to save.
bool spec_text_write(const std::string& name, int type, const std::vector<std::string>& lines) {
  int slot = free_handle_slot();
  if (slot == 0 || !edbuf_open(name, slot, type, kOpenCopy)) return false;
  edbuf_top();
  bool ok = true;
  while (ok && !at_end_line()) ok = edbuf_line_unlink() == 1;
  for (const std::string& l : lines) {
    if (!ok) break;
    ok = edbuf_insert(l) == 1;
    edbuf_line_next();
  }
  return edbuf_close(ok) == 1 && ok;
}

}  // namespace zq
