#include "shell/modules/help.h"

#include <algorithm>
#include <cctype>

#include "runtime/core/output.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/modules.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "shell/core/startup.h"
#include "shell/input/eventloop.h"
#include "shell/input/keyboard.h"
#include "shell/input/keymap.h"
#include "shell/input/keys.h"
#include "shell/modules/small.h"
#include "shell/panels/panel_calls.h"
#include "shell/panels/panel_state.h"
#include "shell/screen/open_window.h"
#include "shell/screen/video.h"
#include "shell/screen/window.h"

namespace zq {

namespace {

HelpState g_help;

constexpr int kMsgStatusWindow = 264, kMsgTextWindow = 265;
constexpr int kMostNested = 4;
constexpr const char* kContentsTopic = "0.";  // deeper references replace the topic shown

// A reference on the page: where it stands and the topic it names.
struct Reference {
  int row, col, length;
  std::string topic;
};

bool contains_nocase(const std::string& text, const std::string& what) {
  auto it = std::search(text.begin(), text.end(), what.begin(), what.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

void say_unusable(const std::string& file, const std::string& why) {
  StrVar f(vec_copy(file)), w(vec_copy(why));
  form_window(kPanelHelpUnusable, {f, w});
}

// Finds the topic, or says that the document has none.
bool topic_found_or_said(const std::string& topic, DocLine& line, DocFile& doc) {
  if (doc_find_topic(topic, line, doc, nullptr)) return true;
  StrVar t(vec_copy(topic)), f(vec_copy(doc.name));
  form_window(kPanelHelpTopicMissing, {t, f});
  return false;
}

// The keys of a topic, in the status window.
void status_keys() {
  windows_state().current = g_help.status_window;
  window_cls();
  form(kPanelHelpKeys);
}

// A question in a dialog over the help windows.
int ask(const PanelCall& call, StrVar& answer) {
  OpenWindow dialog(form_dialog_open());
  return form(call, {answer});
}

// One browse level: the page shown and the references on it.
class Browse {
 public:
  Browse(const DocLine& line, DocFile& doc) : doc_(doc), first_(line.offset), top_(line) {}

  int run() {
    draw();
    for (;;) {
      int k = get_key_nomouse(0);
      if (k == kKeyAccept) return kKeyAccept;
      if (k == kKeyCancel || k == kKeyEsc) return kKeyCancel;
      if (int r = act(k); r != 0) return r;
    }
  }

 private:
  int height() const { return std::max(1, window_height(g_help.text_window)); }

  void draw() {
    windows_state().current = g_help.text_window;
    window_cls();
    refs_.clear();
    DocLine l = top_;
    last_ = top_;
    bool more = !(l.flags & kDocEnd);
    for (int row = 0; row < height() && more; ++row) {
      locate(row, 0);
      std::vector<DocReference> refs;
      std::string shown = doc_show_references(doc_, l.text, &refs);
      window_write(shown.data(), static_cast<int>(std::min<size_t>(shown.size(), static_cast<size_t>(window_width(g_help.text_window)))));
      for (const DocReference& r : refs) refs_.push_back({row, r.col, r.length, r.topic});
      last_ = l;
      more = doc_next_line(l, doc_);
    }
    selected_ = refs_.empty() ? -1 : 0;
    mark_text(search_mark_);
    search_mark_.clear();
    paint_selected();
  }

  void mark_text(const std::string& what) {
    if (what.empty()) return;
    DocLine l = top_;
    for (int row = 0; row < height() && !(l.flags & kDocEnd); ++row) {
      std::string upper = doc_show_references(doc_, l.text), w = what;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (size_t at = upper.find(w); at != std::string::npos; at = upper.find(w, at + 1))
        paint_field(row, static_cast<int>(at), static_cast<int>(w.size()), 2);
      if (!doc_next_line(l, doc_)) break;
    }
  }

  void paint_selected() {
    if (selected_ < 0) return;
    const Reference& r = refs_[static_cast<size_t>(selected_)];
    paint_field(r.row, r.col, r.length, 2);
  }

  void select(int step) {
    if (refs_.empty()) return alarm_beep();
    const Reference& r = refs_[static_cast<size_t>(selected_)];
    paint_field(r.row, r.col, r.length, 0);
    selected_ = (selected_ + step + static_cast<int>(refs_.size())) % static_cast<int>(refs_.size());
    paint_selected();
  }

  void show_from(const DocLine& l) {
    top_ = l;
    draw();
  }

  // Replaces the topic shown by the one at l.
  void replace(const DocLine& l) {
    first_ = l.offset;
    show_from(l);
  }

  int follow() {
    if (selected_ < 0) {
      alarm_beep();
      return 0;
    }
    DocFile saved = doc_;
    DocLine l;
    if (!topic_found_or_said(refs_[static_cast<size_t>(selected_)].topic, l, doc_)) return 0;
    if (g_help.depth > kMostNested) {
      replace(l);
      return 0;
    }
    int r = doc_browse(l, doc_);
    if (r == kKeyAccept) return r;
    doc_ = std::move(saved);
    show_from(top_);
    return 0;
  }

  // From the line after the page's first to the end of the document: the
  // page starts at the first line that holds the text, in its own topic.
  // The headings passed (each topic's title among them) are shown under
  // the keys, so that a long search shows where it is; a key stops it.
  void search() {
    StrVar text(vec_copy(g_help.search));
    if (ask(kPanelHelpSearch, text) == 0 || text.view().empty()) return;
    g_help.search = std::string(text.view());
    DocLine l = top_;
    uint32_t topic = first_;
    bool found = false, stopped = false;
    for (;;) {
      if (!doc_next_line(l, doc_)) {
        if (!doc_next_topic(l, doc_)) break;
        topic = l.offset;
      }
      if (l.flags & kDocHeading) show_search_heading(l.text);
      if ((found = contains_nocase(doc_show_references(doc_, l.text), g_help.search))) break;
      if ((stopped = search_stopped())) break;
    }
    // The keys come back under the text in place of the headings passed.
    status_keys();
    windows_state().current = g_help.text_window;
    if (found) {
      search_mark_ = g_help.search;
      first_ = topic;
      return show_from(l);
    }
    alarm_beep();
    if (stopped) return;
    StrVar what(vec_copy(g_help.search));
    form_window(kPanelHelpNotFound, {what});
    windows_state().current = g_help.text_window;
  }

  void show_search_heading(const std::string& heading) {
    windows_state().current = g_help.status_window;
    locate(std::min(1, window_height(g_help.status_window) - 1), 0);
    window_write(heading.data(), static_cast<int>(std::min<size_t>(heading.size(), static_cast<size_t>(window_width(g_help.status_window)))));
    clear_row_tail();
    vid_refresh();
    windows_state().current = g_help.text_window;
  }

  // A key typed while the search runs stops it (and is dropped).
  static bool search_stopped() {
    if (!kbd_key_ready()) return false;
    if (!keyboard_state().buffer.empty()) (void)kbd_key_read();
    return true;
  }

  // Another document: asked until one opens or the answer is empty.
  void other_file() {
    for (;;) {
      StrVar name;
      if (ask(kPanelHelpFile, name) == 0 || name.view().empty()) return;
      DocFile other;
      std::string why = doc_open(name.view(), other);
      if (why.empty()) {
        doc_ = std::move(other);
        return index();
      }
      say_unusable(doc_path(name.view()), why);
    }
  }

  void index() {
    DocLine l;
    bool chosen = doc_index(l, doc_);
    status_keys();
    if (chosen) replace(l);
    else show_from(top_);
  }

  int act(int k) {
    switch (k) {
      case kKeyUp: {
        DocLine l = top_;
        doc_back_lines(l, doc_, 1, first_);
        show_from(l);
        return 0;
      }
      case kKeyPgUp: {
        DocLine l = top_;
        doc_back_lines(l, doc_, height(), first_);
        show_from(l);
        return 0;
      }
      case kKeyDown: {
        DocLine l = last_;
        if ((last_.flags & kDocLast) || !doc_next_line(l, doc_)) {
          alarm_beep();
          return 0;
        }
        DocLine t = top_;
        doc_next_line(t, doc_);
        show_from(t);
        return 0;
      }
      case kKeyPgDn: {
        DocLine l = last_;
        if ((last_.flags & kDocLast) || !doc_next_line(l, doc_)) {
          alarm_beep();
          return 0;
        }
        show_from(l);
        return 0;
      }
      case kKeyLeft: case kKeyPrevious: select(-1); return 0;
      case kKeyRight: case kKeyNext: select(1); return 0;
      case kKeySearch: search(); return 0;
      case kKeyEnter: return follow();
      case kKeyHelp:
        if (!g_help.question_mode) other_file();
        return 0;
      case kKeyHelpIndex: index(); return 0;
      default: alarm_beep(); return 0;
    }
  }

  DocFile& doc_;
  uint32_t first_;
  DocLine top_, last_;
  std::vector<Reference> refs_;
  int selected_ = -1;
  std::string search_mark_;
};

class Depth {
 public:
  Depth() { ++g_help.depth; }
  ~Depth() { --g_help.depth; }
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;
};

// The topic of the current screen: the form's help context while a form
// runs, else the help key the module and the menus set.
std::string context_topic() {
  std::string_view panel = vec_view(panels_state().help_context);
  if (!panel.empty()) return std::string(panel);
  std::string key(dispatcher_state().help_key.view());
  return key.empty() ? kContentsTopic : key;  // a screen without a topic of its own
}

// The screen's topic as the document has it: the topic itself, else the
// nearest topic above it ("99.38.1." falls back to "99.38."), so that a
// screen inside a module shows the module's help; the topic as it is when
// the document has none of them (and says so when it is shown).
std::string topic_in(const std::string& file, const std::string& topic) {
  DocFile doc;
  if (!doc_open(file, doc).empty()) return topic;
  DocLine line;
  for (std::string t = topic; std::count(t.begin(), t.end(), '.') >= 2;) {
    if (doc_find_topic(t, line, doc, nullptr)) return t;
    t.pop_back();
    t.erase(t.rfind('.') + 1);
  }
  return topic;
}

class KeymapContext {
 public:
  KeymapContext() { keymap_context_push(0); }
  ~KeymapContext() { keymap_context_pop(); }
  KeymapContext(const KeymapContext&) = delete;
  KeymapContext& operator=(const KeymapContext&) = delete;
};

}  // namespace

HelpState& help_state() { return g_help; }
void help_reset() { g_help = HelpState{}; }

std::string program_help_file() {
  std::string tag = startup_state().program_tag;
  return tag.substr(0, tag.find(' '));
}

int doc_browse(DocLine& line, DocFile& doc) {
  Depth d;
  status_keys();
  return Browse(line, doc).run();
}

bool doc_index(DocLine& line, DocFile& doc) {
  std::vector<std::string> titles;
  std::vector<uint32_t> offsets = doc_title_list(doc);
  for (uint32_t o : offsets) {
    DocTitle t;
    titles.push_back(doc_title_at(doc, o, t) ? t.text : std::string());
  }
  if (titles.empty()) {
    alarm_beep();
    return false;
  }
  windows_state().current = g_help.status_window;
  window_cls();
  form(kPanelHelpIndexKeys);
  windows_state().current = g_help.text_window;
  window_cls();
  int chosen = 0;
  if (form_list({}, titles, &chosen, {}) != kKeyEnter) return false;
  DocTitle t;
  if (!doc_title_at(doc, offsets[static_cast<size_t>(chosen)], t)) return false;
  line = DocLine{};
  line.offset = t.link & kDocOffsetMask;
  doc_read_line(line, doc);
  return true;
}

int help_show(const std::string& file, const std::string& topic) {
  DocFile doc;
  if (std::string why = doc_open(file, doc); !why.empty()) {
    say_unusable(doc_path(file), why);
    return 0;
  }
  DocLine line;
  if (!topic_found_or_said(topic, line, doc)) return 0;
  return doc_browse(line, doc);
}

std::string question_help_file() {
  return job_host_path(job_state().data_path[5], job_state().job_name + ".HLP");
}

namespace {

// Help on the interview's question from the job's document: its topic, or
// the document's contents when it has none for the question; false when
// the job has no document (the screen's own help is shown then).
bool question_help() {
  std::string file = g_help.document.empty() ? question_help_file() : g_help.document;
  if (g_help.question <= 0 || job_state().job_name.empty() || !file_present(file)) return false;
  DocFile doc;
  if (std::string why = doc_open(file, doc); !why.empty()) {
    say_unusable(file, why);
    return true;
  }
  g_help.question_mode = true;
  DocLine line;
  if (doc_find_topic(std::to_string(g_help.question) + ".", line, doc, nullptr) ||
      topic_found_or_said(kContentsTopic, line, doc))
    doc_browse(line, doc);
  g_help.question_mode = false;
  return true;
}

}  // namespace

int help_print(const std::string& file, const std::string& topic) {
  DocFile doc;
  if (std::string why = doc_open(file, doc); !why.empty()) {
    say_unusable(doc_path(file), why);
    return 0;
  }
  DocLine line;
  if (!topic_found_or_said(topic, line, doc)) return 0;
  for (bool more = !(line.flags & kDocEnd); more; more = doc_next_line(line, doc)) {
    std::string text = doc_show_references(doc, line.text);
    std::replace(text.begin(), text.end(), kDocReference, '>');
    out_printf("%s\n", text.c_str());
  }
  out_flush();
  return 1;
}

int help_viewer(int key) {
  if (g_help.running) return 0;
  // Without a screen there is nothing to browse: the topic is printed.
  if (!ui_screen()) {
    if (key == kKeyHelp) help_print(program_help_file(), topic_in(program_help_file(), context_topic()));
    return 0;
  }
  g_help.running = true;
  KeymapContext context;
  int before = windows_state().current;
  {
    OpenWindow status(form_window_open(kMsgStatusWindow));
    OpenWindow text(form_window_open(kMsgTextWindow));
    g_help.status_window = status.get();
    g_help.text_window = text.get();
    std::string topic = key == kKeyModuleHelp
                            ? "0." + std::to_string(dispatcher_state().current_module) + "."
                            : topic_in(program_help_file(), context_topic());
    if (key == kKeyModuleHelp || !question_help()) help_show(program_help_file(), topic);
  }
  windows_state().current = before;
  g_help.running = false;
  return 0;
}

}  // namespace zq
