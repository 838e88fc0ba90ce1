// CVTEXT's command: the file and the mode asked, the windows, the
// conversion as one undoable step (insert mode), the .MAP written.
#include "spec/tools/cvtext.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/files/paths.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/panels/panel_calls.h"
#include "shell/screen/open_window.h"
#include "shell/screen/window.h"
#include "spec/compiler/compile.h"
#include "spec/tools/cvtext_detail.h"

namespace zq {

namespace cvtext_detail {

namespace {

// Runs a conversion from command to .MAP. CVTEXT checks that the editor has a buffer open,
// cvtext_command asks for file and mode, cvtext_convert fills the shared Run and lets convert_all
// work through the text, and write_map saves the questions. The input and statement code reach
// this one Run through run(), so conversions cannot overlap. It is reset before its fields are
// set, and again once the result has been copied out.
Run g_run;

constexpr int kMsgKeywords = 334, kMsgDirectives = 335;
constexpr int kMostKeywords = 100, kMostDirectives = 30;
constexpr int kMsgInputWindow = 583, kMsgWordWindow = 584, kMsgOutputWindow = 585;

// Blank lines inside the message are kept and only those at its end are dropped, because a line's
// place is its number: closing a gap would give every later keyword or directive another role.
std::vector<std::string> message_lines(int msg, int most) {
  std::vector<std::string> out;
  for (int k = 0; k < most; ++k) {
    std::string l = msg_line(msg, k);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The three windows: the lines as read, the current word, the lines made.
struct Windows {
  OpenWindow input, word, output;
  // Writes on the bottom row after scrolling up by one, then makes the former window current
  // again, since the conversion can be called from code that has its own window selected. A number
  // below 1 means there is no window, and nothing is drawn.
  static void line_into(int w, const std::string& text) {
    if (w < 1) return;
    int was = windows_state().current;
    windows_state().current = w;
    window_scroll(1);
    locate(window_height(w) - 1, 0);
    window_write(text.data(), static_cast<int>(std::min<size_t>(text.size(), 78)));
    windows_state().current = was;
  }
  // The window numbers are static because the show_ callbacks in Run are plain function pointers:
  // their lambdas can capture nothing, so they find their window here.
  static int& slot(int k) {
    static int w[3] = {-1, -1, -1};
    return w[k];
  }
  // Has to run after the Run is reset, which would clear the callbacks again. Without a screen
  // they stay null, and the callers test for that.
  void open() {
    if (!ui_screen()) return;
    input = OpenWindow(form_window_open(kMsgInputWindow));
    word = OpenWindow(form_window_open(kMsgWordWindow));
    output = OpenWindow(form_window_open(kMsgOutputWindow));
    slot(0) = input.get();
    slot(1) = word.get();
    slot(2) = output.get();
    Run& r = g_run;
    r.show_input = [](const std::string& t) { line_into(slot(0), t); };
    r.show_word = [](const std::string& t) {
      int w = slot(1);
      if (w < 1) return;
      int was = windows_state().current;
      windows_state().current = w;
      window_cls();
      locate(0, 0);
      window_write(t.data(), static_cast<int>(std::min<size_t>(t.size(), 60)));
      windows_state().current = was;
    };
    r.show_output = [](const std::string& t) { line_into(slot(2), t); };
  }
  // After a failed push_file the Run keeps its callbacks. With the slots at -1 they return before
  // touching a window that belonged to this conversion.
  ~Windows() { slot(0) = slot(1) = slot(2) = -1; }
};

}  // namespace

Run& run() { return g_run; }

}  // namespace cvtext_detail

using namespace cvtext_detail;

CvtextResult cvtext_convert(const std::string& path, int mode) {
  Run& r = run();
  r = Run{};
  // The fault count and the skipping state live outside Run, so resetting Run alone would carry
  // them over from the last conversion.
  input_reset();
  r.mode = mode;
  EditBuffer* b = edbuf_current();
  if (!b) return {};
  r.width = b->width == 4 ? 4 : 3;
  r.separator = static_cast<char>(current_separator());
  r.keywords = message_lines(kMsgKeywords, kMostKeywords);
  r.directives = message_lines(kMsgDirectives, kMostDirectives);
  // The setting can only raise the limit: 500 still gives 1000, while 2500 gives 2500.
  r.most_questions = std::max<int32_t>(1000, setting_number(kSettingQuestionLimit));
  r.most_jumps = std::max<int32_t>(1, setting_number(kSettingJumpLimit));
  int32_t headings = setting_number(kSettingSubGroupLimit);
  r.most_headings = headings > 0 ? headings : 100;
  // One more than the limit because questions are indexed by their number, which starts at 1;
  // entry 0 stands for no question.
  r.questions.assign(static_cast<size_t>(r.most_questions) + 1, QuestionMade{});
  Windows windows;
  windows.open();
  // Without a '/' find_last_of gives npos, and npos + 1 is 0, so the whole path becomes the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  // Comes before any undo entry is pushed, so a file that cannot be read leaves the buffer and its
  // undo list as they were.
  if (!push_file(name, path)) return {};
  // Insert mode is one undoable step: the block's two entries around
  // changes made with undo kept off.
  uint16_t first_line = b->line_number, row = b->row;
  // Read now, because the lines inserted before the cursor will change what precedes it; the
  // closing undo entry needs the link as it was.
  uint32_t before = le_u16(b->rec, kLinkPrev);
  bool insert = mode == kCvtextInsert;
  bool was_disabled = edbuf_state().undo_disabled;
  if (insert) {
    // The opening entry is pushed before undo goes off, and the closing one after the earlier
    // setting is back, so neither falls in the stretch where undo is disabled.
    undo_push(6);
    edbuf_state().undo_disabled = true;
  }
  convert_all();
  if (int more = faults_beyond(); more > 0) compile_say(kPanelCvtextMoreFaults, {more});
  if (r.full) compile_say(kPanelWorkFileFull, {b->file_name});
  if (insert) {
    edbuf_state().undo_disabled = was_disabled;
    undo_push_entry(*b, 7, static_cast<uint16_t>(before), static_cast<uint16_t>(r.result.lines), 0);
    if (r.result.first_record) {
      edbuf_seek(static_cast<uint32_t>(r.result.first_record), 1);
      b->line_number = first_line;
      b->row = row;
      qindex_locate();
    }
  } else {
    edbuf_top();
  }
  // Copied out first, as the reset on the next line clears the result held in Run.
  CvtextResult result = r.result;
  r = Run{};
  return result;
}

namespace {

// The text file typed: a name without ':' or '\' lies in the job's
// directory; asked again until it is there. Empty when cancelled.
std::string ask_file(int& mode) {
  // Declared outside the loop so that a name that was not found is still in the field when the
  // form comes up again.
  StrVar name;
  for (;;) {
    int answer;
    {
      // The inner block ends this window's life before the answer is handled, so the panel for a
      // missing file comes after it.
      OpenWindow w(form_window_open(6060));
      answer = form(kPanelCvtextFile, {name});
    }
    if (answer == kPanelCancelled || answer == kFormInputEnded) return {};
    std::string typed(name.view());
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    if (typed.empty()) return {};
    std::string path = full_path_text(qualify_path_text(typed, -1));
    if (file_exists_text(path)) {
      // Any answer other than -1 is passed on as the mode unchanged, so the panel's answer for
      // update has to equal kCvtextUpdate.
      mode = answer == -1 ? kCvtextInsert : answer;
      return path;
    }
    StrVar shown(vec_copy(typed));
    form_window(kPanelCvtextNoFile, {shown});
  }
}

// The .MAP, in the job's directory: the questions made.
void write_map(const std::vector<std::string>& map) {
  std::string text;
  for (const std::string& l : map) text += l + "\n";
  std::string path = full_path_text(qualify_path_text(job_state().job_name + ".MAP", -1));
  // A failure is only reported, with the error number put into words; the lines already in the
  // buffer stay.
  if (int err = replace_file(path, text); err != 0) compile_say(kPanelCvtextMapNotWritten, {path, std::string(std::strerror(err))});
}

}  // namespace

int cvtext_command(EditBuffer& buffer) {
  // cvtext_convert works on whichever buffer is current, so the one passed in has to be selected
  // first.
  if (edbuf_current() != &buffer) edbuf_select(&buffer);
  int mode = kCvtextInsert;
  std::string path = ask_file(mode);
  if (path.empty()) return 0;
  CvtextResult r = cvtext_convert(path, mode);
  write_map(r.map);
  return r.lines;
}

int CVTEXT(ModuleCall& call) {
  // The conversion works on the buffer the editor has open; from the menu
  // there is none, and the module says where it runs.
  EditBuffer* b = edbuf_current();
  if (!b || !(b->flags & kBufEditor)) {
    form_window(kPanelCvtextFromEditor);
    call.result = -1;
    return -1;
  }
  return cvtext_command(*b);
}

}  // namespace zq
