// Compact work files: the lines of a file written in order into a new work
// file with no unlinked records, and the rebuild of a work file that grew
// past its limit or was written under another code page.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edfile_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/editor/convert.h"

namespace zq {

using namespace edfile_detail;

namespace {

constexpr int kEntryBytes = 6;

size_t records_for(size_t length) {
  return length <= kLineTextBytes ? 1 : (length + kLineTextBytes - 1) / kLineTextBytes;
}

unsigned char* record(std::string& image, uint32_t r) {
  size_t need = static_cast<size_t>(r) * kRecordSize;
  if (image.size() < need) image.resize(need, '\0');
  return reinterpret_cast<unsigned char*>(image.data()) + static_cast<size_t>(r - 1) * kRecordSize;
}

// A chain of records from r holding the text; the head's links are set by the caller.
void put_chain(std::string& image, uint32_t r, std::string_view text) {
  size_t n = records_for(text.size());
  if (n == 1 && image.size() == static_cast<size_t>(r - 1) * kRecordSize) {
    // The usual case, a line of one record at the copy's end: made whole
    // and added in one step.
    unsigned char rec[kRecordSize] = {};
    if (!text.empty()) std::memcpy(rec + kLineText, text.data(), text.size());
    image.append(reinterpret_cast<const char*>(rec), kRecordSize);
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    unsigned char* rec = record(image, r + static_cast<uint32_t>(k));
    std::string_view piece = text.substr(std::min(text.size(), k * kLineTextBytes), kLineTextBytes);
    std::memcpy(rec + kLineText, piece.data(), piece.size());
    le_put_u16(rec, kLinkCont, k + 1 < n ? static_cast<uint16_t>(r + k + 1) : 0);
  }
}

}  // namespace

std::string work_image_views(const std::vector<std::string_view>& lines, const WorkImageForm& form) {
  size_t total = 2;
  for (std::string_view l : lines) total += records_for(l.size());
  if (total + 1 > kMaxRecords) return {};
  // Made at its full size at once, with room for the question index (and,
  // for a buffer to edit, the room it grows into) so that nothing copies it.
  size_t questions = 0;
  if (form.with_index && form.file_type == kFileQuestionnaire)
    for (std::string_view l : lines) questions += !l.empty() && l[0] == 'Q';
  size_t room = (total + records_for((questions + 1) * kEntryBytes)) * kRecordSize;
  std::string image;
  image.reserve(form.for_editing ? std::max(room, edbuf_room_for(room)) : room);
  // Each line's records and its links in one pass (the next line's head
  // follows its chain; the last line's next is the end line), and the heads
  // of the question lines for the index. The copy grows a record at a time
  // as the lines fill it (zeroed then written while it is at hand, not the
  // whole copy zeroed first and written over afterwards).
  std::vector<uint32_t> question_heads;
  question_heads.reserve(questions);
  uint32_t r = 3, last = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string_view l = lines[k];
    uint32_t next = r + static_cast<uint32_t>(records_for(l.size()));
    put_chain(image, r, l);
    unsigned char* head = record(image, r);
    le_put_u16(head, kLinkPrev, static_cast<uint16_t>(last));
    le_put_u16(head, kLinkNext, static_cast<uint16_t>(k + 1 < lines.size() ? next : 2));
    if (questions > 0 && !l.empty() && l[0] == 'Q') question_heads.push_back(r);
    last = r;
    r = next;
  }
  unsigned char* end = record(image, 2);
  std::memset(end + kLineText, '-', kLineTextBytes);
  le_put_u16(end, kLinkPrev, static_cast<uint16_t>(last));
  EditFileHeader h;
  h.file_type = static_cast<uint8_t>(form.file_type);
  h.width = static_cast<uint16_t>(form.width);
  h.separator = form.separator;
  h.layout_level = form.layout_level;
  h.first_line = lines.empty() ? 2 : 3;
  h.lines = static_cast<uint16_t>(lines.size() + 1);
  if (form.with_index && form.file_type == kFileQuestionnaire) {
    std::string entries(kEntryBytes, '\0');
    entries.reserve((questions + 1) * kEntryBytes);
    size_t q = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].empty() || lines[k][0] != 'Q') continue;
      entries.resize(entries.size() + kEntryBytes);
      char* e = entries.data() + entries.size() - kEntryBytes;
      le_put_u16(e, 0, static_cast<uint16_t>(k + 1));                        // line number
      le_put_u16(e, 2, static_cast<uint16_t>(question_heads[q++]));          // line record
      le_put_u16(e, 4, question_mask(lines[k], form.width));                 // mark mask
    }
    uint16_t count = static_cast<uint16_t>(entries.size() / kEntryBytes);
    if (count > 1 && r + records_for(entries.size()) <= kMaxRecords) {
      h.index_record = static_cast<uint16_t>(r);
      put_chain(image, r, entries);
      le_put_u16(record(image, r), kLinkNext, count);
      r += static_cast<uint32_t>(records_for(entries.size()));
    }
  }
  h.next_free = r;
  header_encode(h, record(image, 1));
  return image;
}

std::string work_image(const std::vector<std::string>& lines, const WorkImageForm& form) {
  return work_image_views(std::vector<std::string_view>(lines.begin(), lines.end()), form);
}

std::vector<std::string> buffer_lines() {
  EditBuffer* b = edbuf_current();
  return b ? edbuf_lines(*b) : std::vector<std::string>{};
}

int workfile_rebuild(std::string_view path, int file_type, bool no_index) {
  std::string file(path);
  int slot = free_handle_slot();
  if (slot == 0 || !edbuf_load(file, slot, file_type, kOpenNoIndex | kOpenReadOnly)) return 0;
  EditBuffer& b = *edbuf_current();
  EditFileHeader old = edbuf_header(b);
  int width = b.width;
  int window = edit_working_open();
  std::vector<std::string> lines = buffer_lines();
  edbuf_close(false);
  uint8_t now = current_separator();
  // In questionnaires the parts of "/" lines take this code page's separator.
  if (file_type == kFileQuestionnaire && old.separator != 0 && old.separator != now) {
    for (std::string& l : lines) {
      if (l.empty() || l[0] != '/') continue;
      for (char& c : l)
        if (static_cast<uint8_t>(c) == old.separator) c = static_cast<char>(now);
    }
  }
  WorkImageForm form{file_type, width, now, !no_index};
  std::string image = work_image(lines, form);
  edit_working_close(window);
  if (!image.empty()) replace_with_bytes(file, image, backup_file_name(file));
  return 0;
}

}  // namespace zq
