// The field transfer's command files: jobs set up and removed, files
// moved, sample header flags set, outside commands run, each line checked
// before it is obeyed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "export/transfer/transfer_internal.h"
#include "casedata/qdt/qdt.h"
#include "runtime/core/bytes.h"
#include "runtime/files/channels.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/platform/dates.h"
#include "sample/comms/activejobs.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/index/textindex.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/core/settings_file.h"
#include "shell/panels/panel_calls.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

constexpr int kMsgWords = 1190;
constexpr int kMsgFlagWords = 1194;
constexpr int kMsgOn = 1195;
constexpr int kMsgReasons = 7149;
constexpr size_t kLineMost = 128;

enum Reason : int {
  kTooLong = 0, kUnknownWord, kNoOutside, kOutside, kStandsAlready, kNotMoved, kNoJob, kNoRight, kBadJobName,
  kJobUnchanged, kNoMerge, kNotBuilt, kNoSample, kBadFlag, kBadIndex, kBadSetting, kBadCount, kDataInUse,
  kDataDamaged, kDataNotMoved, kDataNotWritten,
};

enum Word : int { kMove = 1, kJob, kRemove, kSet, kSize, kMerge, kIndex, kFlag };

// The header flag bits by the lines of message 1194.
constexpr uint16_t kFlagBits[] = {1, 2, 8, 16, 64, 128, 256};

struct Commands {
  TransferRun& t;
  long line = 0;
  std::string job;  // the job selected in this file
};

bool refuse(Commands& k, int reason) {
  std::string why = msg_line(kMsgReasons, reason);
  tab_say(kPanelTransferCommandRefused, {transfer_file_name(k.t.file), k.line, why});
  transfer_log(transfer_file_name(k.t.file) + ", line " + std::to_string(k.line) + ": " + why);
  ++k.t.r.refused;
  return false;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  for (size_t at = 0; (at = line.find_first_not_of(' ', at)) != std::string::npos;) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

// The host path of a file a command names: a plain name in the job's data
// directory; empty when it lies outside the installation (its directory,
// links resolved, must lie inside it).
std::string confined(const std::string& name) {
  std::string full = name.find_first_of("/\\:") == std::string::npos ? as_directory(job_state().data_path[2]) + upper_name(name)
                                                                      : full_path_text(name);
  size_t slash = full.find_last_of('/');
  if (slash == std::string::npos || full.size() == slash + 1) return {};
  char* real = realpath(full.substr(0, slash + 1).c_str(), nullptr);
  if (!real) return {};
  std::string dir = real;
  std::free(real);
  std::string rest;
  if (!installation_part(dir, &rest)) return {};
  return dir + "/" + full.substr(slash + 1);
}

// Copies src to a new dst in 512-byte blocks and removes src when every
// block was copied and the copy is on the disk; a copy that ends short is
// removed. dst is made new: a file that stands there already is never
// replaced.
bool move_file(Commands& k, const std::string& from, const std::string& to) {
  std::string src = confined(from), dst = confined(to);
  if (src.empty() || dst.empty()) return refuse(k, kOutside);
  Fd in(open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!in || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse(k, kNotMoved);
  Fd out = install_open(dst, O_WRONLY | O_CREAT | O_EXCL);
  if (!out) return refuse(k, errno == EEXIST ? kStandsAlready : kNotMoved);
  char block[512];
  bool whole = true;
  for (;;) {
    ssize_t got = read(in.get(), block, sizeof block);
    if (got == 0) break;
    if (got < 0 || write(out.get(), block, static_cast<size_t>(got)) != got) {
      whole = false;
      break;
    }
  }
  if (whole && fsync(out.get()) != 0) whole = false;
  out = Fd();
  if (!whole) {
    unlink(dst.c_str());
    return refuse(k, kNotMoved);
  }
  unlink(src.c_str());
  return true;
}

// The job's .CFG line: 17 blanks, then the description.
void write_cfg_line(const std::string& job, const std::string& description) {
  OpenChannel ch = cfg_open(job);
  char* b = GetFCB(ch.get()).buffer;
  std::memset(b, ' ', kCfgRecord);
  std::memcpy(b + kCfgAltName, description.data(), std::min<size_t>(description.size(), kCfgDescription));
  rec_access_long(kPut, ch.get(), 1);
}

// The job entered in the active-job table (the first free slot, the
// current data directory) when it is not there; or taken out.
void active_table(const std::string& job, bool enter) {
  SMSDesc comms;
  if (!comms_open(comms, kCommsStations)) return;
  ActiveJobTable table;
  ActiveJobLoad(comms, table, true);
  int slot = active_job_find(table, job);
  bool changed = false;
  if (enter && slot == 0) {
    for (int s = 1; s <= kActiveJobs; ++s) {
      if (table[static_cast<size_t>(s)].status != 0) continue;
      std::string stored;
      if (!active_job_path_store(job_state().data_path[2], stored)) stored.clear();
      table[static_cast<size_t>(s)] = ActiveJob{job, stored, 'A'};
      changed = true;
      break;
    }
  } else if (!enter && slot != 0) {
    table[static_cast<size_t>(slot)] = ActiveJob{};
    changed = true;
  }
  if (changed) ActiveJobSave(comms, table);
  comms_close(comms);
}

bool select_job(Commands& k, const std::vector<std::string>& w, const std::string& line) {
  if (w.size() < 2 || !job_name_valid(upper_name(w[1]))) return refuse(k, kBadJobName);
  if (!module_allowed(kModuleJob) || !module_allowed(kModuleJobact)) return refuse(k, kNoRight);
  std::string job = upper_name(w[1]);
  size_t at = line.find(w[1]) + w[1].size();
  std::string description = line.substr(std::min(line.size(), at + 1));
  if (cfg_damaged(job)) return refuse(k, kJobUnchanged);
  write_cfg_line(job, description);
  active_table(job, true);
  k.job = job;
  return true;
}

bool remove_job(Commands& k, const std::vector<std::string>& w) {
  if (w.size() < 2 || !job_name_valid(upper_name(w[1]))) return refuse(k, kBadJobName);
  if (!module_allowed(kModuleJobact)) return refuse(k, kNoRight);
  std::string job = upper_name(w[1]);
  if (job == job_state().job_name) return refuse(k, kJobUnchanged);
  unlink(cfg_path(job).c_str());
  active_table(job, false);
  if (k.job == job) k.job.clear();
  return true;
}

// A header flag of the selected job's sample, or its end time.
bool header_flag(Commands& k, const std::vector<std::string>& w) {
  int which = w.size() >= 2 ? msg_choice_index(w[1], kMsgFlagWords) : 0;
  if (which == 0) return refuse(k, kBadFlag);
  if (!module_allowed(kModuleConfig)) return refuse(k, kNoRight);
  SMSDesc d;
  if (SMSOpen(d, k.job, false) != 1) return refuse(k, kNoSample);
  bool on = w.size() >= 3 && same_name(w[2], msg_line(kMsgOn, 0));
  uint32_t closing = 0;
  if (which == 8 && w.size() >= 3) closing = text_to_time(vec_copy("23:59:00 " + w[2]));
  {
    SmsTransaction tr(d);
    SMSLockExcl(d, 1);
    sms_raw_read(d, 1);
    unsigned char* b = d.buffer();
    if (which == 8) {
      le_put_u32(b, kHdrValue, closing);
    } else {
      uint16_t bit = kFlagBits[which - 1], flags = le_u16(b, kHdrFlags);
      le_put_u16(b, kHdrFlags, static_cast<uint16_t>(on ? flags | bit : flags & ~bit));
    }
    sms_raw_write(d, 1);
    SMSUnlock(d, 1);
  }
  SMSClose(d);
  return true;
}

// INDEX n field flags text: hashed index n of the selected job's sample,
// on a field of the CATI_ section ("M" in the flags 2, "A" 4).
bool define_index(Commands& k, const std::vector<std::string>& w, const std::string& line) {
  if (w.size() < 3 || w[1].find_first_not_of("0123456789") != std::string::npos ||
      w[2].find_first_not_of("0123456789") != std::string::npos)
    return refuse(k, kBadIndex);
  if (!module_allowed(kModuleConfig)) return refuse(k, kNoRight);
  SMSDesc d;
  if (SMSOpen(d, k.job, false) != 1) return refuse(k, kNoSample);
  int n = std::atoi(w[1].c_str());
  IndexDesc desc;
  desc.field = static_cast<uint16_t>(std::atoi(w[2].c_str()));
  std::string flags = w.size() > 3 ? upper_name(w[3]) : std::string();
  desc.flags = static_cast<uint16_t>((flags.find('M') != std::string::npos ? 2 : 0) | (flags.find('A') != std::string::npos ? 4 : 0));
  if (w.size() > 4) desc.name = line.substr(line.find(w[4], line.find(w[3]) + w[3].size())).substr(0, kIndexNameMax);
  bool ok = n >= 0 && n < SMSIndexCount(d) && SMSIndexDescPut(d, n, desc) == 1 && index_create(d, n) != 0;
  SMSClose(d);
  return ok || refuse(k, kBadIndex);
}

// SET letter+number value: a setting of the selected job (B a flag, L a
// number, S a text), for the ZQREF right. The letter must be the
// setting's type.
bool set_setting(Commands& k, const std::vector<std::string>& w, const std::string& line) {
  if (w.size() < 2 || w[1].size() < 2 || w[1].find_first_not_of("0123456789", 1) != std::string::npos)
    return refuse(k, kBadSetting);
  if (!module_allowed(kModuleZqref)) return refuse(k, kNoRight);
  int n = std::atoi(w[1].c_str() + 1);
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(w[1][0])));
  int want = letter == 'B' ? kSetFlag : letter == 'L' ? kSetNumber : letter == 'S' ? kSetText : 0;
  if (n < 1 || n >= kSettings || want == 0 || (settings().type[n] & 0x0F) != want) return refuse(k, kBadSetting);
  size_t at = line.find(w[1]) + w[1].size();
  at = line.find_first_not_of(' ', at);
  std::string value = at == std::string::npos ? std::string() : line.substr(at);
  return settings_job_write(k.job, n, value) || refuse(k, kBadSetting);
}

// A "$" line: only from a command file of the installation's own
// directory, for a user with the right to outside commands.
bool outside_command(Commands& k, const std::string& line) {
  std::string dir = k.t.file.substr(0, k.t.file.find_last_of('/') + 1);
  char* real = realpath(dir.c_str(), nullptr);
  std::string here = real ? std::string(real) + "/" : std::string();
  std::free(real);
  char* root = realpath(installation_root().c_str(), nullptr);
  std::string home = root ? std::string(root) + "/" : std::string();
  std::free(root);
  if (here.empty() || here != home || !outside_command_right()) return refuse(k, kNoOutside);
  run_command(line.substr(1));
  return true;
}

// SIZE n: the selected job's data file re-indexed for n cases when it takes
// fewer; refused, the file as it was, while another station has it open.
// This station's own job files (the current job's data file that REVAVAR
// opened) are closed for it and opened again.
bool size_data(Commands& k, const std::vector<std::string>& w) {
  if (w.size() < 2 || w[1].size() > 9 || w[1].find_first_not_of("0123456789") != std::string::npos)
    return refuse(k, kBadCount);
  long cases = std::strtol(w[1].c_str(), nullptr, 10);
  if (cases < 1) return refuse(k, kBadCount);
  if (!module_allowed(kModuleConfig)) return refuse(k, kNoRight);
  std::string qdt = job_host_path(job_state().data_path[2], k.job + ".QDT");
  switch (qdt_resize_own(qdt, static_cast<int32_t>(cases))) {
    case QdtResize::kDone:
    case QdtResize::kNotAbove: return true;
    case QdtResize::kInUse: return refuse(k, kDataInUse);
    case QdtResize::kDamaged: return refuse(k, kDataDamaged);
    case QdtResize::kCannotMove: return refuse(k, kDataNotMoved);
    case QdtResize::kFailed: break;
  }
  return refuse(k, kDataNotWritten);
}

bool obey(Commands& k, const std::string& line) {
  if (line[0] == '$') return outside_command(k, line);
  std::vector<std::string> w = words_of(line);
  int word = msg_choice_index(w[0], kMsgWords);
  if (word == 0) return refuse(k, kUnknownWord);
  if (word == kMove) return w.size() < 3 ? refuse(k, kNotMoved) : move_file(k, w[1], w[2]);
  if (word == kJob) return select_job(k, w, line);
  if (word == kRemove) return remove_job(k, w);
  if (k.job.empty()) return refuse(k, kNoJob);
  if (word == kFlag) return header_flag(k, w);
  if (word == kMerge) return refuse(k, kNoMerge);
  if (word == kIndex) return define_index(k, w, line);
  if (word == kSet) return set_setting(k, w, line);
  return size_data(k, w);
}

}  // namespace

void transfer_commands(TransferRun& t) {
  std::ifstream in(t.file, std::ios::binary);
  Commands k{t, 0, {}};
  std::string line;
  while (std::getline(in, line)) {
    ++k.line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos || line[0] == '*') continue;
    if (line.size() > kLineMost) {
      refuse(k, kTooLong);
      t.whole = false;
      continue;
    }
    if (obey(k, line)) ++t.r.commands;
    else t.whole = false;
  }
}

}  // namespace zq
