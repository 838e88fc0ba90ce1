// Opening files into edit buffers: names, file types, the in-use semaphore,
// the work file (a copy, a text's lines or a settings file's lines) and the
// checks a work file must pass before it is used.
#include "shell/editor/edfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/files/tempname.h"
#include "runtime/net/semaphores.h"
#include "runtime/platform/fd.h"
#include "shell/core/forms.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/convert.h"
#include "shell/editor/edfile_detail.h"
#include "shell/editor/edmessages.h"
#include "shell/panels/panel_calls.h"

namespace zq {

using namespace edfile_detail;

namespace {

constexpr int kMsgReasons = 3788;       // why a work file cannot be used, one reason a line
// The lines of the reasons message that opening gives (check_work_file gives 1 to 4).
constexpr int kReasonUnreadable = 5, kReasonNoWorkFile = 6, kReasonTooLong = 7;
constexpr int kReasonDanglingLink = 8, kReasonNotAFile = 9, kReasonLink = 10;
constexpr size_t kCopyBlock = 2048;
constexpr int kHeaderBytes = 26;

bool regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why a name that is there cannot be edited as a file: a link (the file is
// read and replaced whole, never through a link, so it is edited by its own
// name), or a directory, device or pipe; 0 for a regular file or no name.
int unusable_name(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  if (S_ISLNK(st.st_mode)) return stat(path.c_str(), &st) != 0 ? kReasonDanglingLink : kReasonLink;
  return S_ISREG(st.st_mode) ? 0 : kReasonNotAFile;
}

// The first bytes of a file: whether they open with our signature, and its type byte.
bool has_signature(const std::string& path, int& type) {
  Fd fd = fd_open(path, O_RDONLY | O_NOFOLLOW);
  unsigned char b[kHeaderBytes];
  ssize_t n = fd ? ::pread(fd.get(), b, sizeof b, 0) : -1;
  if (n != kHeaderBytes || std::memcmp(b, "\xFFZQC", 4) != 0) return false;
  type = b[9];
  return true;
}

std::string station_suffix(int station) {
  std::string n = std::to_string(station < 0 ? 0 : station % 1000);
  return std::string(n.size() < 3 ? 3 - n.size() : 0, '$') + n;
}

std::string reason_text(int reason) { return msg_line(kMsgReasons, reason - 1); }

// Header values of older files: the number width made valid, and the
// separator character given (in memory only where the buffer must not write).
void settle_header(EditBuffer& b) {
  EditFileHeader h = edbuf_header(b);
  bool change = false;
  if (h.layout_level == 0 && h.width_valid == 0) {
    h.width_valid = 1;
    h.width = 3;
    change = true;
  }
  if (h.separator == 0) {
    h.separator = 254;
    change = true;
  }
  if (h.width != 3 && h.width != 4) h.width = 3;
  if (change && !(b.flags & kBufReadOnly)) edbuf_put_header(b, h);
  b.width = h.width;
  if (b.file_type == kFileQuestionnaire && h.layout_level != 1) b.flags |= kBufConvert;
}

void free_buffer(EditBuffer* b) {
  EditBuffersState& s = edbuf_state();
  for (auto*& slot : s.slot)
    if (slot == b) slot = nullptr;
  for (EditBuffer* other : s.slot)
    if (other && other->linked == b) other->linked = nullptr;
  if (s.current == b) s.current = nullptr;
  delete b;
}

// Gives up a buffer whose opening failed: nothing of the file is touched.
bool abandon(EditBuffer* b) {
  if (b->channel) CLOSE(b->channel);
  if (b->own_work_file && !b->work_path.empty()) unlink(b->work_path.c_str());
  if (b->semaphore) close_semaphore(b->semaphore, 0);
  free_buffer(b);
  return false;
}

// The copy of a work file opened on its channel, read whole.
void read_image(EditBuffer& b) {
  std::string image(GetFCB(b.channel).length, '\0');
  image.resize(channel_read_at(b.channel, 0, image.data(), image.size()));
  edbuf_take_image(b, std::move(image), false);
}

// A work file that a run which did not end left behind: the user may go on
// with its edits; otherwise (or when it is not a work file of this kind) it
// is kept under a new name. True when it is taken as the buffer's work file.
bool recover_left_work_file(EditBuffer& b) {
  if (!regular_file(b.work_path)) return false;
  int type = -1;
  bool ours = has_signature(b.work_path, type) && type == b.file_type;
  if (ours) {
    b.channel = OPEN(vec_copy(b.work_path), 'R', kRecordSize);
    read_image(b);
    ours = edbuf_record_count(b) >= 2;
    if (ours) edbuf_counters_from_lines(b);
    ours = ours && check_work_file(b, b.file_type) == 0;
    if (ours && edit_ask(kPanelWorkFileLeft, {b.work_path, b.file_name}, false)) return true;
    CLOSE(b.channel);
    b.channel = 0;
  }
  std::string kept = unused_name(b.work_path);
  if (!kept.empty() && rename_text(b.work_path, kept, 0)) edit_tell(kPanelWorkFileKept, {b.work_path, kept});
  return false;
}

// The work file made new under its name and used on the descriptor that
// created it, never opened by the name again: false when it cannot be made.
bool claim_work_file(EditBuffer& b, bool reader) {
  Fd claimed;
  if (reader) {
    // A reader's own work file, beside the file, under a name nobody else has.
    std::string dir = b.file_name.substr(0, b.file_name.rfind('/') + 1);
    b.work_path = temp_claim_text(dir + "ZQR", ".WRK", claimed);
  } else {
    claimed = install_open(b.work_path, O_RDWR | O_CREAT | O_EXCL);
  }
  if (!claimed) return false;
  b.channel = OPEN_claimed(vec_copy(b.work_path), std::move(claimed), 'R', kRecordSize);
  return true;
}

// The type of a new file the caller leaves open: asked, plain text without a screen.
int ask_new_type(const std::string& path) {
  if (edit_messages_state().answer) return edit_messages_state().answer(kPanelNewFileType.msg, {path, ""});
  if (!ui_screen()) return kFileText;
  StrVar name(vec_copy(path)), answer;
  form_window(kPanelNewFileType, {name, answer});
  int t = answer.empty() ? kFileText : answer.view()[0] - '0';
  return t >= 0 && t <= kFileSettings ? t : kFileText;
}

// The form and type of an existing file opened with the caller's type. A
// text is read whole here (kept in `text`, `read` set, for the work file made
// from it): one that holds a zero byte is no text, but a work file whose
// signature was damaged, or a file of another program.
bool form_of_existing(const std::string& path, int asked, EditBuffer& b, std::string& text, bool& read) {
  int byte9 = 0;
  if (!has_signature(path, byte9)) {
    read = read_whole_file(path, text);
    if (read && text.find('\0') != std::string::npos) return false;
    b.form = FileForm::Text;
    b.file_type = static_cast<uint16_t>(asked >= kFileQuestionnaire && asked <= kFileSample ? asked : kFileText);
    return true;
  }
  if (byte9 < 0 || byte9 > kFileSettings) return false;
  b.file_type = static_cast<uint16_t>(byte9);
  b.form = byte9 == kFileSettings ? FileForm::Settings : FileForm::WorkFile;
  return true;
}

// The records of a work file made of lines, in order (a questionnaire's
// question index saved with them when the buffer keeps one): empty when
// they do not fit.
WorkImageForm image_form(const EditBuffer& b) {
  return {b.file_type, b.width, current_separator(), !(b.flags & kBufNoIndex), 1, !(b.flags & kBufReadOnly)};
}

std::string image_of_lines(const EditBuffer& b, const std::vector<std::string>& lines) {
  return work_image(lines, image_form(b));
}

// The copy of the work file of a buffer whose file is not a work file of its
// own: its text's or settings' lines, or none for a new file. 0, or the
// reason: the file cannot be read, or holds more lines than a work file takes.
// `text` is the file's bytes when they have been read already.
int image_of_file(EditBuffer& b, bool exists, std::string& image, const std::string* text) {
  b.width = setting_flag(kSettingFourDigitNumbers) ? 4 : 3;
  std::string read, decoded;
  if (exists && !text && !read_whole_file(b.file_name, read)) return kReasonUnreadable;
  const std::string& bytes = text ? *text : read;
  if (exists && b.form == FileForm::Settings) {
    image = image_of_lines(b, settings_lines(b, bytes));
  } else {
    // A text's lines go into the records straight from the text read.
    image = work_image_views(exists ? text_line_views(b, bytes, decoded) : std::vector<std::string_view>{}, image_form(b));
  }
  return image.empty() ? kReasonTooLong : 0;
}

// The work file of a buffer: the file itself (read in place), a copy, or a
// fresh file holding the text's or settings' lines, each written whole in
// one call. 0 when it is open, else the line of the reasons message.
int make_work_file(EditBuffer& b, bool exists, bool& recovered, const std::string* text) {
  bool reader = b.flags & kBufReadOnly;
  recovered = false;
  if (reader && exists && b.form == FileForm::WorkFile) {
    b.work_path = b.file_name;
    b.channel = OPEN(vec_copy(b.work_path), 'B', kRecordSize);
    read_image(b);
    return 0;
  }
  b.own_work_file = true;
  if (!reader) {
    b.work_path = work_file_name(b.file_name, rt_config().station);
    recovered = recover_left_work_file(b);
    if (recovered) return 0;
  }
  std::string image;
  if (exists && b.form == FileForm::WorkFile) {
    if (!read_whole_file(b.file_name, image)) return kReasonUnreadable;
  } else if (int why = image_of_file(b, exists, image, text)) {
    return why;
  }
  if (!claim_work_file(b, reader)) return kReasonNoWorkFile;
  edbuf_take_image(b, std::move(image), true);
  return 0;
}

// After a recovered text's work file: the text form comes from the file.
void text_form_of_file(EditBuffer& b) {
  std::string bytes;
  if (read_whole_file(b.file_name, bytes)) text_form_flags(b, bytes);
}

}  // namespace

// ---- Names ----

std::string path_without_extension(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t sep = path.find_last_of("\\/");
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string work_file_name(std::string_view path, int station) {
  return path_without_extension(path) + "." + station_suffix(station);
}

std::string backup_file_name(std::string_view path) {
  std::string base = path_without_extension(path);
  if (base.size() == path.size()) return base + ".BK!!";
  std::string ext = upper_name(path.substr(base.size() + 1));
  if (ext == "SPC") return base + ".BK!";
  return std::string(path) + ".BK!";
}

bool same_edit_file(std::string_view a, std::string_view b) {
  return same_name(path_without_extension(full_path_text(a)), path_without_extension(full_path_text(b)));
}

uint8_t current_separator() { return rt_config().charset == 0 ? 0xFE : 0x0E; }

int file_type_of(std::string_view path) {
  int type = kFileText;
  if (!has_signature(full_path_text(path), type)) return kFileText;
  return type;
}

// ---- In-use semaphore ----

bool job_semaphore_open(std::string_view path, bool sharing, uint32_t& handle) {
  handle = 0;
  if (path.empty() || !rt_config().network) return true;
  std::string name = installation_relative(full_path_text(path));
  for (;;) {
    handle = open_semaphore(name, 0);
    if (handle == 0 || sharing || open_count(handle, 0) <= 1) return true;
    close_semaphore(handle, 0);
    handle = 0;
    if (!edit_ask(kPanelFileInUse, {std::string(path)}, false)) return false;
  }
}

// ---- Copy ----

bool Copy(std::string_view from, std::string_view to, bool progress) {
  std::string src(from), dst(to);
  trace_printf(1, "Copy (%s -> %s)", src.c_str(), dst.c_str());
  Fd in = fd_open(src, O_RDONLY | O_NOFOLLOW);
  if (!in) return false;
  Fd out = install_open(dst, O_WRONLY | O_CREAT | O_EXCL);
  if (!out) return false;
  struct stat st;
  uint64_t blocks = fstat(in.get(), &st) == 0 && st.st_size > 0 ? (static_cast<uint64_t>(st.st_size) + kCopyBlock - 1) / kCopyBlock : 1;
  int window = progress ? edit_working_open() : -1;
  char buf[kCopyBlock];
  long shown = -1;
  bool ok = true;
  for (uint64_t done = 0;; ++done) {
    long share = static_cast<long>(done * 25 / blocks);
    if (progress && share != shown) {
      shown = share;
      edit_copy_progress(static_cast<int>(share));
    }
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && ::write(out.get(), buf, static_cast<size_t>(n)) != n)) {
      ok = false;
      break;
    }
    if (n < static_cast<ssize_t>(kCopyBlock)) break;
  }
  edit_working_close(window);
  if (!out.close()) ok = false;
  if (!ok) unlink(dst.c_str());
  return ok;
}

// ---- Opening ----

bool edbuf_load(std::string_view path, int slot, int type, int flags) {
  EditBuffersState& s = edbuf_state();
  std::string full = full_path_text(path);
  if (slot < 0 || slot >= kBufferSlots) return false;
  for (EditBuffer* other : s.slot) {
    if (other && same_edit_file(other->file_name, full)) {
      edit_tell(kPanelSameFileOpen, {path_without_extension(full) + ".???"});
      return false;
    }
  }
  if (int why = unusable_name(full)) {
    edit_tell(kPanelWorkFileBroken, {full, reason_text(why)});
    return false;
  }
  uint32_t semaphore = 0;
  if (!job_semaphore_open(full, false, semaphore)) return false;
  bool exists = regular_file(full);

  auto* b = new EditBuffer;
  if (s.slot[slot]) free_buffer(s.slot[slot]);
  s.slot[slot] = b;
  b->open = 1;
  b->semaphore = semaphore;
  b->file_name = full;
  b->undo_ring.assign(kUndoEntries * kUndoEntrySize, '\0');
  if (flags & kOpenNoIndex) b->flags |= kBufNoIndex;
  if (flags & (kOpenNoIndex | kOpenReadOnly)) b->flags |= kBufReadOnly;
  if (flags & kOpenCopy) b->flags |= kBufCopy;
  std::string text;
  bool text_read = false;
  if (exists) {
    if (!form_of_existing(full, type, *b, text, text_read)) {
      edit_tell(kPanelWorkFileBroken, {full, reason_text(1)});
      return abandon(b);
    }
  } else {
    int t = type < 0 ? ask_new_type(full) : type;
    b->file_type = static_cast<uint16_t>(t);
    b->form = t == kFileText ? FileForm::Text : t == kFileSettings ? FileForm::Settings : FileForm::WorkFile;
    b->flags |= kBufNew;
  }
  b->line_kind = b->file_type == kFileText ? 1 : 0;
  trace_printf(20, "ftype=%d", static_cast<int>(b->file_type));
  edbuf_select(b);

  bool recovered = false;
  int failed = make_work_file(*b, exists, recovered, text_read ? &text : nullptr);
  std::string().swap(text);
  if (failed == kReasonTooLong) edit_tell(kPanelTooManyLines, {full});
  else if (failed) edit_tell(kPanelWorkFileBroken, {full, reason_text(failed)});
  if (failed) return abandon(b);
  int reason = exists && b->form == FileForm::WorkFile && !recovered ? check_work_file(*b, b->file_type) : 0;
  if (reason) {
    edit_tell(kPanelWorkFileBroken, {full, reason_text(reason)});
    return abandon(b);
  }
  settle_header(*b);
  edbuf_select(b);
  if (recovered && b->form == FileForm::Text) text_form_of_file(*b);
  // A work file left behind never saved its index.
  if (b->file_type == kFileQuestionnaire && !(b->flags & kBufNoIndex) && (recovered || !qindex_load()))
    qindex_rebuild();
  b->undo_head = b->undo_tail = 0;
  b->changes = recovered ? 1 : 0;
  edbuf_top();
  edbuf_select(b);
  return true;
}

bool edbuf_open(std::string_view name, int slot, int type, int flags) {
  std::string path = qualify_path_text(std::string(name) + ".SPC", -1);
  if (!edbuf_load(path, slot, type, flags)) return false;
  EditBuffer& b = *edbuf_current();
  if (b.form != FileForm::WorkFile || (b.flags & (kBufNew | kBufReadOnly))) return true;
  EditFileHeader h = edbuf_header(b);
  bool rebuild = false;
  if (h.next_free > kMaxRecords || h.lines > kMaxRecords) {
    if (h.lines > kMaxRecords) {
      edit_tell(kPanelTooManyLines, {b.file_name});
      edbuf_close(false);
      return false;
    }
    if (!edit_ask(kPanelRebuildLarge, {b.file_name}, false)) {
      edbuf_close(false);
      return false;
    }
    rebuild = true;
  } else if (b.file_type == kFileQuestionnaire && (h.separator != current_separator() || h.layout_level < 1)) {
    bool only_character = h.layout_level >= 1;
    rebuild = edit_ask(only_character ? kPanelOtherCodePage : kPanelOlderLayout, {b.file_name}, false);
    if (!rebuild && only_character) {
      edbuf_close(false);
      return false;
    }
  }
  if (rebuild) {
    std::string file = b.file_name;
    int t = b.file_type;
    edbuf_close(false);
    workfile_rebuild(file, t, t != kFileQuestionnaire);
    if (!edbuf_load(file, slot, type, flags)) return false;
    edbuf_current()->flags &= static_cast<uint16_t>(~kBufConvert);
  }
  edbuf_top();
  return true;
}

}  // namespace zq
