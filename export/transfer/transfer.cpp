// The field transfer: the module, its dialog, the pattern, the run over
// the files and the log.
#include "export/transfer/transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "casedata/qdt/qdt.h"
#include "casedata/seq/seqfile.h"
#include "export/export/export_internal.h"
#include "export/transfer/transfer_internal.h"
#include "runtime/files/install_open.h"
#include "runtime/files/paths.h"
#include "runtime/platform/dates.h"
#include "shell/core/chooser.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/panels/panel_calls.h"
#include "shell/users/bnd.h"
#include "spec/questionnaire/loader.h"
#include "tab/spec/tabsay.h"

namespace zq {

namespace {

// Takes the files a pattern names into the current job, one after another in sorted order.
// field_transfer makes a choice from the module argument or the dialog, transfer_run expands the
// pattern and prepares the job, and take_file passes each file to the routine for its kind. They
// share one TransferRun, whose whole flag starts true for each file and is cleared by whatever
// could not be taken in. finish_file reads that flag last, to decide whether the file may be
// renamed.
constexpr int kMsgExtensions = 1174;

bool wild(std::string_view s) { return s.find_first_of("?*") != std::string_view::npos; }

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of a directory that a name stands for, whatever its case (the
// name itself when there is none).
std::string entry_of(const std::string& dir, const std::string& name) {
  // transfer_expand upper-cases its pattern, so "/DATA/WAVE" finds "/data/wave" only through the
  // scan below. An exact match wins without it.
  if (access((dir + name).c_str(), F_OK) == 0) return name;
  DIR* d = opendir(dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d))
    if (same_name(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  closedir(d);
  return found;
}

// The names below dir that parts[i ..] match.
void glob_from(const std::string& dir, const std::vector<std::string>& parts, size_t i, std::vector<std::string>& out) {
  const std::string& p = parts[i];
  bool last = i + 1 == parts.size();
  // A last part is put out without a look at whether it exists; transfer_expand drops what is no
  // regular file. Earlier parts must be directories to be followed.
  auto take = [&](const std::string& path) {
    if (last) out.push_back(path);
    else if (is_directory(path)) glob_from(path + "/", parts, i + 1, out);
  };
  // A part without wildcards does not go through the test for a leading ".", so ".." passes here.
  // That is why transfer_expand checks the resolved path afterwards.
  if (!wild(p)) return take(dir + entry_of(dir, p));
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  // The names are gathered and the directory closed before going deeper, so no stream stays open
  // during the recursion.
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.' && fnmatch(p.c_str(), e->d_name, FNM_CASEFOLD) == 0) names.push_back(e->d_name);
  closedir(d);
  for (const std::string& n : names) take(dir + n);
}

// The groups of a pattern replaced; false for a group that is not one.
bool replace_groups(std::string& p) {
  // Built apart from p, so the pattern is unchanged when a group is refused.
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '<') {
      out += p[i];
      continue;
    }
    size_t close = p.find('>', i);
    if (close == std::string::npos || close == i + 1) return false;
    // Only the first character of a group counts: "<J>" and "<JOB>" both give the job's name.
    char letter = p[i + 1];
    if (letter == '*') {
      out += '*';
    } else if (letter == 'D') {
      std::string d = vec_take(date_text_full());
      if (d.size() < 10) return false;
      // Takes positions 0-1, 3-4 and 6-9 and drops the separators: "AB-CD-EFGH" becomes
      // "ABCDEFGH".
      out += d.substr(0, 2) + d.substr(3, 2) + d.substr(6, 4);
    } else if (letter == 'J') {
      out += job_state().job_name;
    } else {
      return false;
    }
    i = close;
  }
  p = out;
  return true;
}

// Resolves links and ".."; empty when the path cannot be resolved, which inside_installation
// counts as outside. The buffer comes from realpath and has to be freed here.
std::string real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string r = real;
  std::free(real);
  return r;
}

bool inside_installation(const std::string& path) {
  std::string r = real_path(path), rest;
  return !r.empty() && installation_part(r, &rest);
}

// The QDT file that holds an interview input file's data records.
std::string partner_of(const std::string& qin) { return qin.substr(0, qin.size() - 4) + qin.substr(qin.size() - 4, 1) + "QDT"; }

}  // namespace

std::string transfer_extension(int kind) { return msg_line(kMsgExtensions, kind == 0 ? 0 : kind - 2); }

int transfer_kind_of(const std::string& name) {
  if (name.size() < 4) return kTransferNone;
  std::string ext = name.substr(name.size() - 4);
  if (same_name(ext, ".QDT")) return kTransferCases;
  if (same_name(ext, ".QIN")) return kTransferQin;
  for (int k = kTransferSeq; k <= kTransferCommands; ++k)
    if (same_name(ext, transfer_extension(k))) return k;
  return kTransferNone;
}

bool transfer_expand(const std::string& pattern, std::vector<std::string>& files, std::vector<std::string>* outside) {
  files.clear();
  std::string p = upper_name(pattern);
  if (!replace_groups(p) || p.empty()) return false;
  std::string full;
  // A pattern that names no drive and does not begin at the root lies in
  // the job's data directory.
  bool rooted = p[0] == '/' || p[0] == '\\' || p.find(':') != std::string::npos;
  if (!rooted) full = as_directory(job_state().data_path[2]) + p;
  else full = net_path_text(p);
  std::replace(full.begin(), full.end(), '\\', '/');
  std::vector<std::string> parts;
  // Starts behind the leading slash and drops empty parts, so "/A//B" gives "A" and "B".
  for (size_t at = 1; at <= full.size();) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    if (slash > at) parts.push_back(full.substr(at, slash - at));
    at = slash + 1;
  }
  // The walk begins at "/", so a path that does not start there cannot be followed.
  if (parts.empty() || full[0] != '/') return false;
  std::vector<std::string> found;
  glob_from("/", parts, 0, found);
  for (const std::string& f : found) {
    // Comes before the installation test, so only files of a known kind are reported as outside.
    if (!is_file(f) || transfer_kind_of(f) == kTransferNone) continue;
    if (!inside_installation(f)) {
      if (outside) outside->push_back(f);
      continue;
    }
    files.push_back(f);
  }
  // This is also the order of the run: when cases are numbered on from a first number, it decides
  // which file's cases get the lower ones.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return text_compare_nocase(a, b) < 0; });
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return true;
}

std::string transfer_file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A log that cannot be opened or written is passed over in silence; it does not stop the transfer.
void transfer_log(const std::string& line) {
  std::string path = as_directory(job_state().data_path[2]) + job_state().job_name + ".CMT";
  Fd fd = install_open(path, O_WRONLY | O_APPEND | O_CREAT);
  if (!fd) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &tm);
  // Stamp, text and line end go out in one write on an O_APPEND descriptor, so the line is added
  // at the end of the file as one piece.
  std::string text = stamp + line + "\r\n";
  if (write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
}

TransferRun::TransferRun(const TransferChoice& choice, TransferResult& result) : c(choice), r(result) {}
TransferRun::~TransferRun() = default;

namespace {

// Renames a file taken in whole: the third character from the end of its
// name becomes "@"; an existing file of that name is never replaced.
void rename_taken(const std::string& path) {
  std::string to = path;
  // The index is valid because transfer_kind_of gives a kind only to names of four characters or
  // more.
  to[to.size() - 3] = '@';
  // RENAME_NOREPLACE leaves the test for an existing name to the system, so no file can appear
  // between a check and the rename.
  if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    tab_say(kPanelTransferRenameTaken, {transfer_file_name(path), transfer_file_name(to)});
    transfer_log(transfer_file_name(path) + ": not renamed, " + transfer_file_name(to) + " stands already");
    return;
  }
  tab_say(kPanelTransferRenamed, {transfer_file_name(path), transfer_file_name(to)});
}

void finish_file(TransferRun& t, int kind) {
  // The kept-aside file is committed before whole is tested. If that fails, the file taken in is
  // still the only place its cases stand, and it must keep its name.
  if (t.kept) {
    if (!t.kept->commit()) t.whole = false;
    t.kept.reset();
  }
  t.r.processed.push_back(t.file);
  ++t.r.files;
  if (!t.c.rename) return;
  if (!t.whole) {
    tab_say(kPanelTransferNotRenamed, {transfer_file_name(t.file)});
    transfer_log(transfer_file_name(t.file) + ": not renamed, not all of it was taken in");
    return;
  }
  rename_taken(t.file);
  // The partner follows its .QIN file. Left behind as .QDT, it would no longer be known as a
  // partner, and a later run would take it for a case data file.
  if (kind == kTransferQin && is_file(partner_of(t.file))) rename_taken(partner_of(t.file));
}

void take_file(TransferRun& t, int kind) {
  // The run object lives on from file to file, so what belongs to one file is set back here.
  t.whole = true;
  t.kept_path.clear();
  tab_progress(kPanelTransferFile, {job_state().job_name, transfer_file_name(t.file)});
  // The counters run over the whole transfer; the log line needs the difference. 40 cases before
  // and 52 after make 12 for this file.
  long cases = t.r.cases, kept = t.r.kept_aside;
  switch (kind) {
    case kTransferCases: transfer_qdt(t); break;
    case kTransferQin: transfer_qin(t); break;
    case kTransferSeq: transfer_seq(t); break;
    case kTransferSample: transfer_samples(t); break;
    case kTransferJournal: transfer_journal(t); break;
    // Only command files are left here, since transfer_expand lets no file without a kind through.
    default: transfer_commands(t); break;
  }
  if (kind <= kTransferSeq)
    transfer_log(transfer_file_name(t.file) + ": " + std::to_string(t.r.cases - cases) + " cases taken in, " +
                 std::to_string(t.r.kept_aside - kept) + " kept aside" +
                 (t.kept_path.empty() ? std::string() : " in " + transfer_file_name(t.kept_path)));
  finish_file(t, kind);
}

}  // namespace

bool transfer_run(const TransferChoice& c, TransferResult& r) {
  r = TransferResult{};
  std::vector<std::string> files, outside;
  if (!transfer_expand(c.pattern, files, &outside)) {
    tab_say(kPanelTransferBadPattern, {c.pattern});
    return false;
  }
  for (const std::string& f : outside) tab_say(kPanelTransferOutside, {f});
  TransferRun t(c, r);
  // Counts on across files: with first 500, files bringing 3 and then 2 cases get 500 to 504. A
  // case kept aside uses up its number too.
  t.next = c.first;
  std::vector<std::string> partners;
  // Gathered before the run starts, because A.QDT sorts ahead of A.QIN and would be reached before
  // its partner was known.
  for (const std::string& f : files)
    if (transfer_kind_of(f) == kTransferQin) partners.push_back(partner_of(f));
  // Command files need neither questionnaire nor data file, so with commands_only t.h is not set
  // and the test for the job's own file falls away.
  if (!c.commands_only) {
    if (!questionnaire_load_checked(kLoadTransfer).empty()) {
      tab_say(kPanelExportNoQuestionnaire, {job_state().job_name});
      return false;
    }
    t.count = loaded_questionnaire().ques - 2;
    t.h = &qdt_state().job_files[0];
  }
  // The job's own data file is never taken in as a field computer's.
  std::string own = t.h ? real_path(t.h->path) : std::string();
  // Adding a case sets the result, keep_old and rewrite fields of this shared engine state; the
  // copy is put back after the last file.
  QdtEngine saved = qdt_state().engine;
  for (const std::string& f : files) {
    int kind = transfer_kind_of(f);
    if (c.commands_only && kind != kTransferCommands) continue;
    // Compared as resolved paths, so a link to the job's data file, or another spelling of its
    // path, is recognised too.
    if (!own.empty() && real_path(f) == own) continue;
    // The data records of an interview input file are no case data file.
    if (kind == kTransferCases && std::find(partners.begin(), partners.end(), f) != partners.end()) continue;
    if (!is_file(f)) continue;  // renamed or moved by a command file of the run
    t.file = f;
    take_file(t, kind);
  }
  qdt_state().engine = saved;
  tab_progress_end();
  // A pattern that matches nothing also ends here, with zero counts and true; only a bad pattern
  // or an unusable questionnaire gives false.
  tab_say(kPanelTransferDone, {r.files, r.cases, r.kept_aside, r.samples, r.journal});
  return true;
}

namespace {

bool yes(const std::string& v) { return !v.empty() && (v[0] == 'Y' || v[0] == 'y'); }

// For a text of blanks the first erase starts at npos + 1, which is 0, and empties it; the min
// then keeps the second count at 0.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  return s;
}

}  // namespace

int field_transfer(ModuleCall& call, int argument) {
  TransferChoice c;
  c.commands_only = argument == 1;
  std::string word = vec_take(arg_next_word(call.argument));
  // The "#" counts only as a word of its own. Given without a pattern it still holds, and the
  // dialog then asks for the rest.
  if (word == "#") {
    c.rename = true;
    word = vec_take(arg_next_word(call.argument));
  }
  c.pattern = word;
  if (c.pattern.empty()) {
    std::vector<std::string> v = {"", "", "N", "N", "0"};
    if (!tab_dialog(kPanelTransferDialog, v)) return -1;
    c.pattern = trimmed(v[0]);
    if (c.pattern.empty()) return -1;
    std::string list = trimmed(v[1]);
    // Numbers may be parted by blanks as well: "3 7 12" is parsed as "3,7,12".
    std::replace(list.begin(), list.end(), ' ', ',');
    if (!list.empty() && !seq_list_parse(list, c.leave_out)) {
      tab_say(kPanelExportBadList, {v[1]});
      return -1;
    }
    // The bits equal the kind values, so transfer_add_case can test a kind against the mask
    // directly: "N" and "Y" give 2, which leaves out kind 2 alone.
    c.kind_mask = (yes(v[2]) ? 1 : 0) | (yes(v[3]) ? 2 : 0);
    // Text that is no number, or a negative one, ends as 0, and each case keeps its own number.
    c.first = std::max(0L, std::atol(v[4].c_str()));
  }
  TransferResult r;
  return transfer_run(c, r) ? 0 : -1;
}

int REVAVAR(ModuleCall& call) { return field_transfer(call, 0); }
int RADEVOR(ModuleCall& call) { return field_transfer(call, 1); }

}  // namespace zq
