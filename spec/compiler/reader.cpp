// Reading specification lines: the buffers and their includes, insert
// groups, text definitions and sequence lines.
#include "spec/compiler/reader.h"

#include <algorithm>

#include "runtime/core/bytes.h"
#include "runtime/strings/nocase.h"
#include "shell/core/chooser.h"
#include "shell/core/textlines.h"
#include "shell/editor/edbuf.h"
#include "shell/editor/edfile.h"
#include "shell/input/linefields.h"
#include "shell/panels/panel_calls.h"
#include "spec/compiler/compile.h"

namespace zq {

namespace {

// Feeds the checkers one specification line at a time. spec_next_line looks first to a running
// sequence series, then to the checker's deferred lines, then to the innermost buffer of the
// chain, and sends a line with marks through resolve_groups. That pass collects the groups a
// series steps through and looks up texts and question names gathered from earlier lines, so its
// result depends on the reading order. These steps share g_reader, whose width has to be set
// before the first line is read, since the field columns follow from it.
SpecReaderState g_reader;

constexpr int kGroupOpenByte = kMarkGroupOpen - kMarkCodeBase;

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// A number wider than the width comes whole: 7 in 3 columns gives 007, but 1234 stays 1234.
std::string zero_padded(int n, int width) {
  std::string t = std::to_string(n);
  return t.size() >= static_cast<size_t>(width) ? t : std::string(static_cast<size_t>(width) - t.size(), '0') + t;
}

// A "*#T" line: its name (fields 3 to 10) and its text (field 11).
void text_definition(std::string_view line) {
  int w = g_reader.width;
  // A line that ends before a field's column gives an empty string for it; the size tests below
  // keep substr from starting past the end, which would throw.
  size_t a = static_cast<size_t>(field_col_w(3, w)), b = static_cast<size_t>(field_col_w(11, w));
  std::string name = line.size() > a ? trim(line.substr(a, b - a)) : std::string();
  std::string text = line.size() > b ? std::string(trim_end(line.substr(b))) : std::string();
  // A second definition of a name, in whatever case, replaces the text: later lines get the new
  // one, lines already resolved keep the old.
  for (auto& [n, t] : g_reader.texts)
    if (equal_nocase(n, name)) {
      t = text;
      return;
    }
  g_reader.texts.emplace_back(name, text);
}

int question_named(std::string_view name) {
  // Names are added without a test for duplicates, so the first question of a name wins; 0 means
  // not found.
  for (const auto& [n, q] : g_reader.names)
    if (equal_nocase(n, name)) return q;
  return 0;
}

// A sequence group's content: a blank first for blank-padding, "n:" for the
// level, then the number list.
SequenceGroup sequence_group(std::string_view content, size_t column, bool table_level) {
  SequenceGroup g;
  g.column = column;
  // The order of the parts is fixed: from " 2:1/5" the blank goes first, then level 2, and "1/5"
  // is left for the number list.
  if (!content.empty() && content[0] == ' ') {
    g.blank_pad = true;
    content.remove_prefix(1);
  }
  if (content.size() >= 2 && content[1] == ':' && content[0] >= '0' && content[0] <= '9') {
    g.level = content[0] - '0';
    if (g.level < 1) g.level = 1;
    content.remove_prefix(2);
  }
  // A level 1 group here steps as level 5, so it moves on only when the groups of levels 1 to 4 on
  // the line are used up.
  if (table_level) g.level += 4;
  g.values = number_list(content);
  // sequence_next indexes the values without a test for an empty list, so a group without numbers
  // gets the single value 0.
  if (g.values.empty()) g.values.push_back(0);
  return g;
}

// The line with its insert groups resolved; sequence groups are collected.
std::string resolve_groups(std::string_view text, bool names_only) {
  SpecReaderState& r = g_reader;
  const int w = r.width;
  char type = text.empty() ? 0 : text[0];
  std::string out;
  for (size_t i = 0; i < text.size();) {
    int code = mark_code_at(text, i);
    if (code == 0) {
      out += text[i++];
      continue;
    }
    if (code != kMarkGroupOpen) {
      // The mark keeps its two bytes either way, so the columns after it do not shift.
      bool attribute = is_attribute_mark(code) && !names_only;
      out += attribute ? kScreenMarkByte : text[i];
      out += text[i + 1];
      i += 2;
      continue;
    }
    size_t end = group_end(text, i);
    std::string_view group = text.substr(i + 2, end - i - 2);
    // The close mark is cut off only when it is there; a group without one keeps its whole
    // content.
    if (group.size() >= 2 && mark_code_at(group, group.size() - 2) == kMarkGroupClose) group.remove_suffix(2);
    char kind = group.empty() ? 0 : group[0];
    std::string_view content = group.empty() ? group : group.substr(1);
    if (names_only && kind != 'Q') {
      out += text.substr(i, end - i);
      i = end;
      continue;
    }
    switch (kind) {
      case '!': break;
      case '<': {
        if (r.groups.size() >= kSequenceGroups) {
          compile_error(1, kPanelSequenceGroups, {kSequenceGroups});
          break;
        }
        // The column is measured in the resolved text, not the raw line, so groups further left
        // count at the width they were replaced with.
        bool table_level = type == 'T' && out.size() < static_cast<size_t>(field_col_w(9, w));
        r.groups.push_back(sequence_group(content, out.size(), table_level));
        out.append(static_cast<size_t>(w), ' ');
        break;
      }
      case 'B': out += std::string(content) + ";"; break;
      case 'L': out += "L" + zero_padded(std::atoi(std::string(content).c_str()), w - 1); break;
      case 'Q': {
        std::string name = trim(content);
        // Only the type letter is out so far, so the group stands at the start of field 1. With
        // question 11 current and width 3 the name is recorded for 12 and "012" written;
        // current_question itself is not moved here.
        if (type == 'Q' && out.size() == 1 && !names_only) {
          int qn = r.current_question + 1;
          r.names.emplace_back(name, qn);
          out += zero_padded(qn, w);
        } else if ((type == 'J' || type == 'R') && !names_only) {
          // A jump or loop may name a question further down, whose number is unknown until its
          // line is read, so the whole group is kept for spec_resolve_names.
          out += text.substr(i, end - i);  // resolved when the line is written
        } else {
          int qn = question_named(name);
          out += qn > 0 ? zero_padded(qn, w) : std::string(static_cast<size_t>(w), '?');
        }
        break;
      }
      case 'T': {
        std::string name = trim(content);
        auto it = std::find_if(r.texts.begin(), r.texts.end(), [&](const auto& d) { return equal_nocase(d.first, name); });
        // The text goes in as it was defined; groups inside it are not resolved in this pass.
        out += it != r.texts.end() ? it->second : "^T" + name;
        break;
      }
      default: out += text.substr(i, end - i); break;  // 'A', '^' and others stay
    }
    i = end;
  }
  return out;
}

// The next line of the series a sequence line stands for.
std::string sequence_next() {
  SpecReaderState& r = g_reader;
  std::string line = r.sequence_template;
  const size_t w = static_cast<size_t>(r.width);
  for (SequenceGroup& g : r.groups) {
    // next is one past the value in use, so a group that is not stepped repeats values[next - 1].
    // With level 1 holding 1,2 and level 2 holding 5,6 the lines carry 1/5, 2/5, 1/6, 2/6: once
    // level 1 is used up the level rises to 2, which steps level 2 and starts level 1 again.
    if (g.level <= r.level) {
      if (g.next >= g.values.size()) g.next = 0;
      ++g.next;
    }
    std::string v = std::to_string(g.values[g.next - 1]);
    if (v.size() < w) v = std::string(w - v.size(), g.blank_pad ? ' ' : '0') + v;
    if (line.size() < g.column + v.size()) line.resize(g.column + v.size(), ' ');
    line.replace(g.column, v.size(), v);
  }
  int lowest = 11;
  for (const SequenceGroup& g : r.groups)
    if (g.next < g.values.size()) lowest = std::min(lowest, g.level);
  r.level = lowest;
  // The line just built is still returned; the next call goes back to the buffer.
  if (lowest > 10) r.expanding = false;
  // The equality asks once in a series, at its 500th line, and a null warn_generated counts as on.
  // Answer 2 clears the checker's own flag, so later series do not ask either. After a cancel this
  // line still goes out, and the next spec_next_line returns false.
  if (++r.generated == kGeneratedWarning && r.warn_this_line && (!r.warn_generated || *r.warn_generated)) {
    compile_say(kPanelManyGenerated, {kGeneratedWarning});
    int answer = compile_say(kPanelGoOnWarning);
    if (answer == 1) r.warn_this_line = false;
    if (answer == 2 && r.warn_generated) *r.warn_generated = false;
    if (answer == kPanelCancelled) compile_stopped() = true;
  }
  return line;
}

// The current buffer's line and whether it is the end line.
bool current_is_end(const EditBuffer& b) { return le_u16(b.rec, kLinkNext) == 0; }

}  // namespace

std::vector<int32_t> number_list(std::string_view text) {
  // Bounds the memory a huge range can take; values beyond this count are dropped without a
  // message.
  constexpr size_t kMostValues = 200000;
  NumberRange r;
  r.text = std::string(text);
  std::vector<int32_t> out;
  int32_t v = 0;
  while (out.size() < kMostValues && range_next(r, &v)) out.push_back(v);
  return out;
}

SpecReaderState& spec_reader() { return g_reader; }
// Forgets the chain without closing its buffers, so spec_buffers_close has to come first while one
// is open.
void spec_reader_reset() { g_reader = SpecReaderState{}; }

std::string spec_file_name() {
  if (g_reader.chain.empty() || !g_reader.chain.back().buffer) return {};
  const std::string& f = g_reader.chain.back().buffer->file_name;
  size_t slash = f.find_last_of("/\\");
  return slash == std::string::npos ? f : f.substr(slash + 1);
}

// Lines of a series share the number of their sequence line, because the count moves only when a
// buffer line is taken.
int spec_line_number() { return g_reader.chain.empty() ? 0 : g_reader.chain.back().line; }

SpecPlace spec_place() { return {spec_file_name(), spec_line_number(), g_reader.line}; }

bool spec_next_line(bool compiling) {
  SpecReaderState& r = g_reader;
  r.at_end = false;
  r.line_listed = r.fault_listed = false;
  for (;;) {
    if (compile_stopped()) return false;
    if (r.expanding) {
      r.line = sequence_next();
      return true;
    }
    if (r.chain.empty()) {
      r.line = "E";
      r.at_end = true;
      return true;
    }
    SpecReaderState::Level& lv = r.chain.back();
    edbuf_select(lv.buffer);
    bool end = current_is_end(*lv.buffer);
    std::string raw(trim_end(edbuf_text()));
    char type = end ? 'E' : (raw.empty() ? ' ' : raw[0]);
    // The buffer has not moved yet, so after a deferred line the same buffer line is looked at
    // again, until the hook returns false.
    if (compiling && r.deferred && (type == '=' || type == 'E' || type == 'Q')) {
      std::string out;
      if (r.deferred(type, out)) {
        r.line = out;
        return true;
      }
    }
    ++lv.line;
    // The end is not stepped over: further calls give "E" again until the include is closed.
    if (end) {
      r.line = "E";
      r.at_end = true;
      return true;
    }
    edbuf_line_next();
    if (raw.empty()) {
      r.line.clear();
      return true;
    }
    if (raw.starts_with("*#T")) text_definition(raw);
    // Whether resolve_groups adds groups tells a sequence line from a plain one, so those of the
    // line before must be gone.
    r.groups.clear();
    std::string line = raw.find(kMarkByte) == std::string::npos ? raw : resolve_groups(raw, false);
    if (r.groups.empty()) {
      r.line = line;
      return true;
    }
    // The sequence line itself is not returned; the loop goes round and sequence_next makes the
    // first line of the series.
    r.sequence_template = line;
    r.level = 10;
    r.generated = 0;
    r.warn_this_line = true;
    r.expanding = true;
  }
}

bool spec_include_open(const std::string& path) {
  SpecReaderState& r = g_reader;
  int slot = free_handle_slot();
  if (slot == 0) return false;
  // Kept so that a failed load can select the including buffer again; the chain grows only after a
  // load that worked.
  EditBuffer* including = edbuf_current();
  if (!edbuf_load(path, slot, kFileQuestionnaire, kOpenNoIndex | kOpenReadOnly)) {
    edbuf_select(including);
    return false;
  }
  r.chain.push_back({edbuf_current(), slot, 0});
  return true;
}

bool spec_include_close() {
  SpecReaderState& r = g_reader;
  if (r.chain.size() <= 1) return false;
  edbuf_select(r.chain.back().buffer);
  (void)edbuf_close(false);
  r.chain.pop_back();
  // Reading goes on after the include line, which was stepped over when it was read, and the level
  // still holds its own line count.
  edbuf_select(r.chain.back().buffer);
  return true;
}

void spec_buffers_close() {
  SpecReaderState& r = g_reader;
  // Closes from the innermost include outwards; an empty chain is left alone, so a second call
  // does no harm.
  while (!r.chain.empty()) {
    edbuf_select(r.chain.back().buffer);
    (void)edbuf_close(false);
    r.chain.pop_back();
  }
}

std::string spec_resolve_names(std::string_view line) { return resolve_groups(line, true); }

}  // namespace zq
