// Reading and writing again the files a specification includes, for
// renumbering: names resolve only inside the job's specification
// directory, and a file is read once however often it is named.
#include "shell/editor/renumber_files.h"

#include <filesystem>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/editor/edfile.h"
#include "shell/editor/edmessages.h"
#include "shell/panels/panel_calls.h"

namespace zq {

namespace {

constexpr std::string_view kInclude = "/INCLUDE ";
constexpr std::string_view kMain = "/~MAIN ";

// name + ".SPC" in the job's specification directory; empty for a name
// that would lead out of it, and for a link (it may point anywhere).
std::string include_path(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos || name.find_first_of("/\\:") != std::string_view::npos)
    return {};
  std::string path = job_host_path(job_state().data_path[0], std::string(name) + ".SPC");
  std::error_code ec;
  return std::filesystem::is_symlink(path, ec) ? std::string() : path;
}

// A note about an include, whose message has no button, left on the
// screen until a key is pressed.
void note(const PanelCall& call, const std::string& name) {
  if (edit_messages_state().answer || !ui_screen()) return edit_tell(call, {name});
  int window = form_message_open(call.msg);
  MessageValues(call, {name}).run([&](PanelVars v) {
    form_then_key(call, v);
    return 0;
  });
  form_window_close(window);
}

// The lines of a file opened as a questionnaire reader in a free slot; the
// buffer current before stays current. False (said) without a free slot.
bool read_lines(const std::string& path, const std::string& name, IncludedFile& out) {
  EditBuffer* before = edbuf_current();
  int slot = free_handle_slot();
  if (slot == 0) {
    note(kPanelNoIncludeSlot, name);
    return false;
  }
  bool opened = edbuf_load(path, slot, kFileQuestionnaire, kOpenNoIndex | kOpenReadOnly);
  if (opened) {
    out.width = edbuf_current()->width;
    out.lines = edbuf_lines(*edbuf_current());
    edbuf_close(false);
  }
  edbuf_select(before);
  return opened;
}

struct Walk {
  std::vector<std::string> chain;   // the files being read, the edited one first
  std::vector<IncludedFile> out;
  int from = 1, to = 0xFFFF;        // the edited file's lines followed
};

bool among(const std::vector<std::string>& paths, std::string_view path) {
  for (const std::string& p : paths)
    if (same_edit_file(p, path)) return true;
  return false;
}

bool read_already(const Walk& w, std::string_view path) {
  for (const IncludedFile& f : w.out)
    if (same_edit_file(f.path, path)) return true;
  return false;
}

void walk(Walk& w, const std::vector<std::string>& lines, int include_line, int parent, bool through_main) {
  bool edited = w.chain.size() == 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (edited && (static_cast<int>(i) + 1 < w.from || static_cast<int>(i) + 1 > w.to)) continue;
    std::string name = include_name(lines[i], edited);
    if (name.empty()) continue;
    int at = edited ? static_cast<int>(i) + 1 : include_line;
    std::string path = include_path(name);
    if (path.empty() || !file_exists_text(path)) {
      edit_tell(kPanelNoFileMatches, {name + ".SPC"});
      continue;
    }
    if (among(w.chain, path)) {
      // The main file includes the file it was reached from: that one is
      // the file being edited, not a loop.
      if (!(through_main && same_edit_file(path, w.chain.front()))) note(kPanelIncludeItself, name + ".SPC");
      continue;
    }
    if (read_already(w, path)) continue;
    IncludedFile f;
    f.path = path;
    f.include_line = at;
    f.parent = parent;
    f.parent_line = static_cast<int>(i) + 1;
    bool via_main = through_main || lines[i].starts_with(kMain);
    f.through_main = via_main;
    if (!read_lines(path, name, f)) continue;
    std::vector<std::string> inner = f.lines;
    w.out.push_back(std::move(f));
    w.chain.push_back(path);
    walk(w, inner, at, static_cast<int>(w.out.size()) - 1, via_main);
    w.chain.pop_back();
  }
}

}  // namespace

std::string include_name(std::string_view line, bool main_too) {
  std::string_view rest;
  if (line.starts_with(kInclude)) rest = line.substr(kInclude.size());
  else if (main_too && line.starts_with(kMain)) rest = line.substr(kMain.size());
  else return {};
  size_t end = rest.find('(');
  if (end == std::string_view::npos) end = rest.find(' ');
  return std::string(rest.substr(0, end));
}

std::vector<IncludedFile> included_files(const std::vector<std::string>& lines, std::string_view own_path, int from,
                                         int to) {
  Walk w;
  w.from = from;
  w.to = to;
  w.chain.emplace_back(own_path);
  walk(w, lines, 0, -1, false);
  return std::move(w.out);
}

int included_at(const std::vector<IncludedFile>& files, int parent, int line) {
  for (size_t k = 0; k < files.size(); ++k)
    if (files[k].parent == parent && files[k].parent_line == line) return static_cast<int>(k);
  return -1;
}

bool included_file_write(const IncludedFile& f, const std::vector<std::string>& lines) {
  EditBuffer* before = edbuf_current();
  int slot = free_handle_slot();
  bool written = slot != 0 && edbuf_load(f.path, slot, kFileQuestionnaire, 0);
  if (written) {
    EditBuffer& b = *edbuf_current();
    written = edbuf_save_lines(b, lines, true);
    if (!written) edit_tell(kPanelSaveFailed, {b.file_name, b.work_path});
    edbuf_close(false);
  }
  edbuf_select(before);
  return written;
}

}  // namespace zq
