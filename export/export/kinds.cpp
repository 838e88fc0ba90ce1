// The setup files of the command file (kind 2), the described cards
// (kinds 6 and 7: .DES and .LAB), the dictionary (kind 8, .OSI), and the
// data lines of kind 2.
#include <algorithm>
#include <ctime>

#include "export/export/export_internal.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"

namespace zq {

namespace {

constexpr int kMsgTitle = 1050;
constexpr int kMsgTitleEnd = 1051;
constexpr int kMsgVariables = 972;
constexpr int kMsgData = 1063;
constexpr int kMsgDataEnd = 1049;
constexpr int kMsgIdentifier = 1062;

std::string right(const std::string& t, size_t w) {
  if (t.size() >= w) return t.substr(t.size() - w);
  return std::string(w - t.size(), ' ') + t;
}
std::string right(long n, size_t w) { return right(std::to_string(n), w); }
std::string left(const std::string& t, size_t w) {
  std::string out = t.substr(0, std::min(t.size(), w));
  out.resize(w, ' ');
  return out;
}

// A variable's mentions as one name: the first mention's name without its
// number.
std::string group_name(const std::vector<ExportVar>& vars, size_t i) {
  const ExportVar& v = vars[i];
  return export_mentions(vars, i) > 1 ? v.name.substr(0, v.name.rfind('M') + 1) : v.name;
}

bool coded(const ExportVar& v) {
  return v.type == ExportType::Coded || v.type == ExportType::Flag || v.type == ExportType::Positions;
}

// Kind 2's field: a code padded to its digits with the fill character,
// a number, a text of exactly its width; the fill character when empty.
std::string command_field(const ExportState& s, const ExportVar& v, const ExportCase& c) {
  std::string f = export_field(v, c);
  if (v.type == ExportType::Text) {
    std::string t = f.substr(1, f.size() - 2);  // without the quotes export_field puts around it
    std::string plain;
    for (size_t i = 0; i < t.size(); ++i) {
      plain += t[i];
      if (t[i] == '"' && i + 1 < t.size() && t[i + 1] == '"') ++i;
    }
    plain.resize(static_cast<size_t>(std::max(1, v.width)), ' ');
    return plain;
  }
  if (v.type == ExportType::Coded && f.find_first_not_of('0') == std::string::npos && s.params.fill)
    return std::string(f.size(), s.params.fill);
  return f;
}

}  // namespace

void command_setup(ExportState& s, ExportFile& out) {
  size_t width = static_cast<size_t>(s.params.record_width - 2);
  out.line(msg_line(kMsgTitle, 0) + job_state().job_name + msg_line(kMsgTitleEnd, 0));
  std::string line = msg_line(kMsgVariables, 0);
  long entries = 0;
  for (size_t i = 0; i < s.vars.size(); i += export_mentions(s.vars, i)) {
    size_t m = export_mentions(s.vars, i);
    std::string e = m > 1 ? group_name(s.vars, i) + "(1-" + std::to_string(m) + ")" : s.vars[i].name;
    if (line.size() + 1 + e.size() > width) {
      out.line(line + ",");
      line = e;
    } else {
      line += "," + e;
    }
    ++entries;
  }
  out.line(line);
  out.line(msg_line(kMsgData, 0));
  s.entries = entries;
}

void command_case(ExportState& s, ExportFile& data, const ExportCase& c) {
  size_t limit = static_cast<size_t>(s.params.record_width - 2);
  data.line("+" + std::to_string(c.identifier));
  std::string line;
  for (const ExportVar& v : s.vars) {
    std::string f = command_field(s, v, c);
    if (!line.empty() && line.size() + 1 + f.size() > limit) {
      data.line(line);
      line.clear();
    }
    line += (line.empty() ? "" : ",") + f;
  }
  if (!line.empty()) data.line(line);
}

void command_close(ExportFile& data) { data.line(msg_line(kMsgDataEnd, 0)); }

// Kinds 6 and 7's label file: the total width, then per variable its
// text, and per field the text again with the codes and their labels
// (the first field) or -1 (the others).
void labels_setup(const ExportState& s, ExportFile& lab) {
  int total = 0;
  for (const ExportVar& v : s.vars) total += v.columns;
  lab.line(" " + std::to_string(total) + " ");
  for (size_t i = 0; i < s.vars.size(); i += export_mentions(s.vars, i)) {
    const ExportVar& v = s.vars[i];
    size_t fields = export_mentions(s.vars, i);
    std::string text = v.label;
    if (!v.heads.empty()) {
      std::string loops;
      for (size_t k = 0; k < v.heads.size(); ++k)
        loops += "Q" + std::to_string(v.heads[k]) + " CODE " + std::to_string(v.iteration[k]) + " *AND* ";
      // The question's own label follows the loop codes.
      std::string own = v.label.substr(v.label.rfind(" - ") == std::string::npos ? 0 : v.label.rfind(" - ") + 3);
      text = loops + own;
    }
    lab.line(text);
    for (size_t f = 0; f < fields; ++f) {
      lab.line(text);
      if (f > 0) {
        lab.line(" -1 ");
        continue;
      }
      lab.line(" " + std::to_string(coded(v) ? v.values.size() : 0) + " ");
      if (coded(v))
        for (const auto& [code, label] : v.values) lab.line(" " + std::to_string(code) + " " + label);
    }
  }
}

// Kind 8's dictionary: the header record, a T record per variable (the
// case identifier first), and L and K records of its code labels.
void dictionary_setup(const ExportState& s, ExportFile& out) {
  const ExportParams& p = s.params;
  std::string job = left(job_state().job_name, 3);
  out.line("   5" + std::string(11, ' ') + "1" + std::string(7, ' ') + "0" + std::string(51, ' ') + "00000");
  long seq = 0;
  auto t_record = [&](int q, const std::string& label, char type, long first, int width, int decimals) {
    out.line("T" + right(++seq, 5) + right(q, 5) + right(0, 3) + left(label, 24) + type + "  " + right(first, 5) +
             right(width, 3) + right(decimals, 2) + "    " + right(0, 7) + "  " + right(0, 7) + " " + job + "00000");
  };
  // The identifier's own columns (the card number's are not part of it).
  if (s.id_width > 0) t_record(0, msg_line(kMsgIdentifier, 0), 'C', p.card_first ? p.card_width + 1 : 1, s.id_width, 0);
  for (const ExportVar& v : s.vars) {
    std::string label = v.mention ? "M" + std::to_string(v.mention) + v.label : v.label;
    char type = v.type == ExportType::Text ? 'A' : 'C';
    long first = static_cast<long>(v.card - 1) * p.record_width + v.column;
    t_record(v.question, label, type, first, v.columns, v.decimals);
    if (!coded(v) || v.values.empty()) continue;
    long n = 0;
    for (size_t k = 0; k < v.values.size(); k += 4) {
      std::string labels;
      for (size_t j = k; j < std::min(k + 4, v.values.size()); ++j)
        labels += right(v.values[j].first, 5) + left(v.values[j].second, 8) + " ";
      out.line(std::string(k == 0 ? "L" : "K") + right(seq, 5) + right(v.question, 5) + right(0, 3) + " " +
               left(labels, 56) + " " + job + export_zeros(n += 10, 5));
    }
  }
}

}  // namespace zq
