/*
 * Reads the job's specification line by line, adapts each line and gathers the result as
 * fixed-length records. spgen_run resets the shared reader, puts the specification at the bottom
 * of its chain and pulls lines from it; an include line isn't copied but opens its file in the
 * same reader. The other lines go through spgen_lines, which moves attribute letters or splits
 * texts, and then spgen_records, which cuts and pads. The output stays in one string until the
 * buffers are closed, so a run cancelled at the width question leaves the .TG file untouched.
 */
#include "spec/tools/spgen.h"

#include <cstring>

#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/startup.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/editor/layout.h"
#include "shell/editor/linecursor.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"
#include "spec/compiler/compile.h"
#include "spec/compiler/reader.h"

namespace zq {

namespace {

constexpr size_t kRecord = 80;
constexpr int kMsgTitle = 1732;

size_t col(int k, int w) { return static_cast<size_t>(field_col_w(k, w)); }

// Pads a short line with blanks up to the column, so a field past the line's end can still be set.
void set_at(std::string& line, size_t at, char c) {
  if (line.size() <= at) line.resize(at + 1, ' ');
  line[at] = c;
}

// A code line's attribute letters moved into its fields (see spgen.h).
std::string code_line(std::string line, int w) {
  size_t semi = line.rfind(';');
  // A ';' up to and including field 11's first column doesn't begin attributes, and the line stays
  // as it is.
  if (semi == std::string::npos || semi <= col(11, w)) return line;
  size_t end = semi + 1;
  while (end < line.size() && line[end] != ' ' && line[end] != 'J' && line[end] != '=') ++end;
  // Only an '=' that directly ends the letters is taken out here; the letters before it then stay
  // in place and nothing moves to field 2.
  if (end < line.size() && line[end] == '=') return line.erase(end, 1);
  bool jump = end < line.size() && line[end] == 'J';
  std::string kept;
  size_t f2 = col(2, w);
  for (size_t i = semi + 1; i < end; ++i) {
    char c = line[i];
    if (c == 'L') {
      if (f2 < line.size() && line[f2] == '=') {
        size_t blank = line.find(' ', f2);
        if (blank != std::string::npos) line[blank] = '\\';
      } else {
        set_at(line, f2, '/');
      }
    } else if (c == 'S' || c == 's') {
      set_at(line, f2, c);
    } else {
      kept += c;
    }
  }
  // The ';' must stay while something after it still needs it. At the end of a line ";L"
  // disappears altogether, ";LX" becomes ";X", and ";LJ" becomes ";J".
  bool drop_semi = kept.empty() && !jump && line.find('=', end) == std::string::npos;
  return line.substr(0, drop_semi ? semi : semi + 1) + kept + line.substr(end);
}

// A question line's 'A' of field 6 moved to field 8.
std::string question_line(std::string line, int w) {
  size_t f6 = col(6, w), f8 = col(8, w);
  if (f6 < line.size() && line[f6] == 'A') {
    line[f6] = ' ';
    set_at(line, f8, 'A');
  }
  return line;
}

}  // namespace

// An empty line gives no text at all, which also keeps line[0] valid below.
std::vector<std::string> spgen_lines(const std::string& line, int width, char separator) {
  if (line.empty()) return {};
  switch (line[0]) {
    case '/': {
      std::vector<std::string> out;
      std::string_view rest = std::string_view(line).substr(1);
      // With '|' as the separator "/ab|cd" gives "/ab" and "/cd". Empty pieces are kept, so a
      // separator at the end adds a lone "/".
      for (;;) {
        size_t at = rest.find(separator);
        out.push_back("/" + std::string(rest.substr(0, at)));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
      }
      return out;
    }
    case 'C': return {code_line(line, width)};
    case 'Q': return {question_line(line, width)};
    default: return {line};
  }
}

std::vector<std::string> spgen_records(const std::string& text) {
  std::vector<std::string> out;
  std::string first = text.substr(0, kRecord);
  first.resize(kRecord, ' ');
  out.push_back(first);
  // The added "/" takes one byte of each further record, hence steps of 79: a text of 200
  // characters gives records with 80, 79 and 41 of them. An empty text still gives one blank
  // record.
  for (size_t at = kRecord; at < text.size(); at += kRecord - 1) {
    std::string r = "/" + text.substr(at, kRecord - 1);
    r.resize(kRecord, ' ');
    out.push_back(r);
  }
  return out;
}

namespace {

// The working windows: the title, the listing and the progress rows.
struct SpgenWindows {
  OpenWindow title, listing, progress;
  void open() {
    if (!ui_screen()) return;
    int r = startup_state().reserved_rows;
    title = OpenWindow(window_open(0, 0, 0, 79, kWinPlain, 1, 0));
    std::string text = " " + msg_line(kMsgTitle, 0) + " " + job_state().job_name;
    locate(0, 0);
    window_write(text.data(), static_cast<int>(text.size()));
    progress = OpenWindow(window_open(1, 0, 2, 79, kWinPlain, 0, 0));
    listing = OpenWindow(window_open(3, 0, 24 - r, 79, kWinPlain, 0, 0));
    spec_reader().progress_window = progress.get();
    spec_reader().listing_window = listing.get();
  }
  // The reader's state outlives these windows, so their numbers are taken out of it before the
  // members are destroyed.
  ~SpgenWindows() { spec_reader().progress_window = spec_reader().listing_window = -1; }
};

// The include of a line, opened in place; a fault is said and the line
// passed over.
void include(const std::string& line) {
  std::string name;
  switch (spec_include_open_line(line, name)) {
    case IncludeOpen::kOpened: spec_progress(line); return;
    case IncludeOpen::kMissing: compile_say(kPanelSpgenNoInclude, {name + ".SPC"}); return;
    case IncludeOpen::kItself: compile_say(kPanelIncludeItself, {name + ".SPC"}); return;
    case IncludeOpen::kNoSlot:
      compile_say(kPanelNoIncludeSlot, {name});
      ++compile_errors();
      return;
  }
}

// 0 ends the run, 1 re-lays every line to width 3, 2 keeps the width.
int width_answer(int given) {
  if (given >= 0) return given;
  OpenWindow w(form_dialog_open());
  int a = compile_say(kPanelSpgenWidth, {});
  return a < 0 ? 2 : a;
}

}  // namespace

int spgen_run(int relayout_answer) {
  spec_reader_reset();
  compile_errors() = 0;
  compile_stopped() = false;
  if (!spec_keywords_loaded()) spec_keywords_load();
  JobState& j = job_state();
  std::string spec = qualify_path_text(j.job_name + ".SPC", -1);
  if (j.job_name.empty() || !file_exists_text(spec) || !edbuf_open(j.job_name, kSlotReader, kFileQuestionnaire, kOpenNoIndex)) {
    compile_say(kPanelNoSpecification, {j.job_name + ".SPC"});
    return -1;
  }
  SpecReaderState& r = spec_reader();
  // The specification itself is the first entry of the chain.
  r.chain.push_back({edbuf_current(), kSlotReader, 0});
  int w = edbuf_current()->width == 4 ? 4 : 3;
  r.width = w;
  r.mode = ui_screen() ? kListScreen : kListNone;
  SpgenWindows windows;
  windows.open();
  bool relay = false;
  if (w != 3) {
    int a = width_answer(relayout_answer);
    if (a == 0) {
      spec_buffers_close();
      return 1;
    }
    relay = a == 1;
  }
  char separator = static_cast<char>(current_separator());
  std::string out;
  while (!compile_stopped() && spec_next_line(false)) {
    std::string line = r.line;
    if (line.empty()) continue;
    if (r.at_end) {
      // True means that an include has ended and reading goes on; false means that no include was
      // left, which ends the loop.
      if (spec_include_close()) continue;
      break;
    }
    // Re-laying comes before everything that looks at columns, which is why spgen_lines below gets
    // width 3 for such a line and w otherwise.
    if (relay) line = edbuf_reformat_line(line, w, 3);
    if (line.starts_with("/INCLUDE ")) {
      include(line);
      continue;
    }
    if (line[0] == 'Q') spec_progress(line);
    spec_list_line(line);
    for (const std::string& text : spgen_lines(line, relay ? 3 : w, separator))
      for (const std::string& rec : spgen_records(text)) out += rec;
  }
  spec_buffers_close();
  // One record with "E" and 79 blanks ends the file.
  out += spgen_records("E")[0];
  std::string path = job_host_path(j.data_path[0], j.data_name + ".TG");
  if (int err = replace_file(path, out); err != 0) {
    compile_say(kPanelSpgenNotWritten, {path, std::string(std::strerror(err))});
    return -1;
  }
  return 0;
}

int SPGEN(ModuleCall&) {
  int r = spgen_run();
  if (r == 0) compile_say(kPanelSpgenWritten, {job_host_path(job_state().data_path[0], job_state().data_name + ".TG")});
  // A cancelled run also returns 1, but without the message that the file was written.
  return r < 0 ? -1 : 1;
}

}  // namespace zq
