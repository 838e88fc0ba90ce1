// The job's files by kind, and the job configuration file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/net/semaphores.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/neighbours.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

// Indexed by kind; valid_kind refuses 0, so the empty first entry is not reached.
const char* const kExtension[kJobKinds] = {"",    "VSM", "DOC", "VSM", "QIN", "QDT", "INV",
                                           "VQ",  "VT",  "Y#",  "SI",  "SP",  "SPC", "BTR",
                                           "BTI", "NBR", "STA", "QUE", "PRE"};

bool valid_kind(int kind) { return kind > 0 && kind < kJobKinds; }

// Looks for a dot only after the last slash, backslash or colon, so a dotted directory as in
// "C:\A.B\FILE" does not count as an extension.
bool has_extension(std::string_view name) {
  size_t slash = name.find_last_of("/\\:");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

// The kind's directory in front of the name, unless the name is a full one.
std::string with_directory(int kind, std::string_view name) {
  if (name.find(":\\") != std::string_view::npos || (!name.empty() && name[0] == '/')) return std::string(name);
  return as_directory(job_state().kind_dir[kind]) + std::string(name);
}

// A directory or device of that name counts as absent. *size is written only when the answer is
// true.
bool file_is_there(const std::string& path, off_t* size = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (size) *size = st.st_size;
  return true;
}

// Deleting an empty job file is safe only when no other station may have
// the job open and write to its copy: with the network off there is one
// station; with it on, the job-activity check of the station layer decides.
bool empty_file_may_go() {
  // With the network on and no job-activity entry set, the answer is no and the empty file stays.
  if (!rt_config().network) return true;
  auto f = neighbours().job_activity.job_open_elsewhere;
  return f && !f(job_state().data_name);
}

}  // namespace

std::string job_host_path(std::string_view dir, std::string_view name) {
  return full_path_text(std::string(dir) + std::string(name));
}

// A kind below -1 asks for the same file opened as text: -4 is kind 4, read only. Returns 1 when
// the file is open, 0 for a bad kind, a missing file that may not be made, or a refusal by the
// case-data layer. A channel still open for the kind is closed first.
int job_file_open(int kind, int length, int create, std::string_view name) {
  bool text = kind < -1;
  if (text) kind = -kind;
  if (!valid_kind(kind)) return 0;
  JobState& j = job_state();
  JobFile& f = j.files[kind];
  if (f.channel) job_file_close(kind);
  // Must be worked out before the next line replaces the -1 by the job's record length.
  bool plain = length == -1 && (kind == kKindQDT || kind == kKindINV);
  if (length <= 0) length = j.record_length[kind];
  if (length == 0) text = true;
  std::string base = with_directory(kind, name);
  // For this kind only the name is set: no channel is opened, and 1 does not say that the file
  // exists.
  if (kind == kKindY) {
    f.name = job_host_path("", base + j.table_name.substr(0, j.table_letter == ' ' ? 0 : 1) + ".ZAS");
    return 1;
  }
  if (!has_extension(base)) {
    // The table letter ends the name, before the dot: name "JOB" with letter B becomes "JOBB" and
    // then takes the extension.
    if (kind >= kKindVT && kind <= kKindSP && j.table_letter != ' ') base += j.table_letter;
    base += std::string(".") + (plain && kind == kKindQDT ? "QAR" : kExtension[kind]);
  }
  f.name = job_host_path("", base);
  bool present = file_is_there(f.name);
  // A text open never creates a file, whatever create says.
  if (!present && (create == 0 || text)) return 0;
  if (!text && (kind == kKindQIN || kind == kKindQDT)) tts_mark_file(f.name, -1);
  if (text) {
    f.channel = OPEN(vec_copy(f.name), 'I', 0);
    return 1;
  }
  if ((kind == kKindQDT || kind == kKindINV) && !plain) {
    auto qdt = neighbours().case_data.qdt_open_file;
    if (!qdt || !qdt(kind == kKindQDT ? 0 : 1, f.name, kind == kKindINV)) return 0;
    f.case_data = true;
    // Any value but 0 marks the kind as open; with 0 job_file_close would return early and never
    // reach qdt_close.
    f.channel = -1;  // held by the case-data layer
    if (kind == kKindQDT) j.case_record_length = length;
    return 1;
  }
  f.channel = OPEN(vec_copy(f.name), kind == kKindDOC ? 'B' : 'R', length);
  // The field leaves out the record's last byte for kKindQDT at any length, and for the other
  // kinds except kKindVQ from 256 up: 256 gives 255, while 255 stays 255.
  bool shorter = kind == kKindQDT || (length >= 256 && kind != kKindVQ);
  FIELD(f.channel, {{shorter ? length - 1 : length, &f.field}});
  if (kind == kKindQDT) j.case_record_length = length;
  return 1;
}

void job_file_close(int kind) {
  if (!valid_kind(kind)) return;
  JobFile& f = job_state().files[kind];
  if (f.channel == 0) return;
  // The -1 of a case-data file is no real channel, so it must go back to its layer and not to
  // CLOSE.
  if (f.case_data) {
    if (auto close = neighbours().case_data.qdt_close) close(kind == kKindQDT ? 0 : 1);
  } else {
    CLOSE(f.channel);
  }
  f.channel = 0;
  f.case_data = false;
  f.field = 0;  // a view of the closed channel's buffer
  off_t size = 0;
  // f.name outlives the close, so a file that was created but never written can still be found and
  // removed here.
  if (!f.name.empty() && file_is_there(f.name, &size) && size == 0 && empty_file_may_go()) unlink(f.name.c_str());
}

void job_files_close() {
  JobState& j = job_state();
  // Bit 0 stands for kind 2 and bit 15 for kind 17; kind 1 has no bit and is not closed here.
  for (int bit = 0; bit < 16; ++bit)
    if (j.open_mask & (1u << bit)) job_file_close(bit + 2);
  j.open_mask = 0;
}

OpenChannel cfg_open(std::string_view name) {
  std::string path = cfg_path(name);
  // Asked before the open, which may create the file and so hide that it was missing.
  bool fresh = !file_is_there(path);
  OpenChannel ch(vec_copy(path), 'R', kCfgRecord);
  char* b = GetFCB(ch.get()).buffer;
  if (fresh || GetFCB(ch.get()).length == 0) {
    // The buffer is blanked once and put as records 1 to kCfgRecords - 1. Record 1 is then read
    // back, so the caller gets the channel with that record, or blanks, in the buffer.
    std::memset(b, ' ', kCfgRecord);
    for (int r = 1; r < kCfgRecords; ++r) rec_access_long(kPut, ch.get(), r);
  }
  if (!rec_access_long(kGet, ch.get(), 1)) std::memset(b, ' ', kCfgRecord);
  return ch;
}

std::string cfg_path(std::string_view name) {
  // Only the part before the first blank names the file: "MAIN  " gives MAIN.CFG.
  std::string_view word = name.substr(0, name.find(' '));
  return job_host_path(job_state().data_path[9], std::string(word) + ".CFG");
}

// Damaged means a length that is no multiple of the record, a control byte, or more than
// kCfgRecords records. Bytes from 128 up pass, thanks to the unsigned cast. A missing or empty
// file is not damaged.
bool cfg_damaged(std::string_view name) {
  std::FILE* f = std::fopen(cfg_path(name).c_str(), "rb");
  if (!f) return false;
  char b[kCfgRecord];
  size_t total = 0, got = 0;
  bool damaged = false;
  while (!damaged && (got = std::fread(b, 1, sizeof b, f)) > 0) {
    total += got;
    damaged = got != sizeof b ||
              std::any_of(b, b + got, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
  }
  std::fclose(f);
  return damaged || total > static_cast<size_t>(kCfgRecords) * kCfgRecord;
}

// The result is always false, so a caller can show the window and refuse in one return statement.
bool job_file_refused(std::string_view name) {
  StrVar shown(vec_copy(cfg_path(name)));
  form_window(kPanelJobDamaged, {shown});
  return false;
}

// False means only that the file already exists: O_EXCL lets just one of two stations create it,
// and the other learns it came second.
bool cfg_create(std::string_view name) {
  Fd fd = install_open(cfg_path(name), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!fd) return errno != EEXIST;  // another fault: the open that follows reports it
  // Written blank at once; a write that falls short leaves records that
  // the readers write blank when they miss them.
  std::string blank(static_cast<size_t>(kCfgRecords - 1) * kCfgRecord, ' ');
  if (write(fd.get(), blank.data(), blank.size()) != static_cast<ssize_t>(blank.size())) errno = 0;
  return true;
}

}  // namespace zq
