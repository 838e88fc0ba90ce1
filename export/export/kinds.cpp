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

// The stem that names a variable's mentions as one ("<stem>(1-m)"): the
// first mention's name without its number, when every mention is named the
// stem and its own number ("Q9M1".."Q9M3", or a name of the job's own,
// "I#1".."I#3"). Empty for one mention, or for mentions named apart (a
// question listed again, "I#1_2"..), which are then listed one by one.
std::string export_group_stem(const std::vector<ExportVar>& vars, size_t i) {
  size_t m = export_mentions(vars, i);
  const std::string& first = vars[i].name;
  if (m < 2 || first.size() < 2 || first.back() != '1') return {};
  std::string stem = first.substr(0, first.size() - 1);
  for (size_t k = 0; k < m; ++k)
    if (vars[i + k].name != stem + std::to_string(k + 1)) return {};
  return stem;
}

void command_setup(ExportState& s, ExportFile& out) {
  size_t width = static_cast<size_t>(s.params.record_width - 2);
  out.line(msg_line(kMsgTitle, 0) + job_state().job_name + msg_line(kMsgTitleEnd, 0));
  std::string line = msg_line(kMsgVariables, 0);
  long entries = 0;
  auto add = [&](const std::string& e) {
    if (line.size() + 1 + e.size() > width) {
      out.line(line + ",");
      line = e;
    } else {
      line += "," + e;
    }
    ++entries;
  };
  for (size_t i = 0; i < s.vars.size(); i += export_mentions(s.vars, i)) {
    size_t m = export_mentions(s.vars, i);
    std::string stem = export_group_stem(s.vars, i);
    if (!stem.empty()) {
      add(stem + "(1-" + std::to_string(m) + ")");
      continue;
    }
    for (size_t k = 0; k < m; ++k) add(s.vars[i + k].name);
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

namespace {

// The two missing-data values of a kind 8 variable: a coded one's first
// two codes whose labels are among line 88's; a not-coded one's with a
// digit d (its format's, else 9 less the commas of line 88), the field's
// width less one "9"s followed by d, and the same with d + 1 below 9.
std::pair<std::string, std::string> missing_values(const ExportState& s, const ExportVar& v) {
  std::pair<std::string, std::string> out{"0", "0"};
  if (coded(v)) {
    std::vector<std::string> found;
    for (const auto& [code, label] : v.values)
      if (found.size() < 2 && std::find(s.missing_labels.begin(), s.missing_labels.end(), label) != s.missing_labels.end())
        found.push_back(std::to_string(code));
    if (!found.empty()) out.first = found[0];
    if (found.size() > 1) out.second = found[1];
    return out;
  }
  int d = v.digit;
  if (d == 0 && s.missing_line) d = 9 - static_cast<int>(s.missing_labels.size() - 1);
  if (d < 1 || d > 9) return out;
  std::string nines(static_cast<size_t>(std::max(0, v.columns - 1)), '9');
  out.first = nines + static_cast<char>('0' + d);
  if (d < 9) out.second = nines + static_cast<char>('0' + d + 1);
  return out;
}

bool is_missing(const std::pair<std::string, std::string>& m, int code) {
  std::string c = std::to_string(code);
  return c != "0" && (m.first == c || m.second == c);
}

}  // namespace

// Kind 8's dictionary: the header record, a T record per variable (the
// case identifier first), and L and K records of its code labels, the
// missing-data codes left out; with "+" among the exclusions, records of
// the question's text after its first variable's. A dictionary describes
// one set of cards of a fixed length, its columns counted over them; a
// loop on cards of its own (modes TAKEN and CARDS) gets a dictionary and
// card file of its own, each set of its cards one iteration a case took,
// with the loop's codes among its variables.
void dictionary_setup(const ExportState& s, ExportFile& out, int block) {
  const ExportParams& p = s.params;
  std::string job = left(job_state().job_name, 3);
  bool texts = s.params.excluded.find('+') != std::string::npos;
  out.line("   5" + std::string(11, ' ') + "1" + std::string(7, ' ') + "0" + std::string(51, ' ') + "00000");
  long seq = 0;
  auto t_record = [&](int q, const std::string& label, char type, long first, int width, int decimals,
                      const std::pair<std::string, std::string>& m) {
    out.line("T" + right(++seq, 5) + right(q, 5) + right(0, 3) + left(label, 24) + type + "  " + right(first, 5) +
             right(width, 3) + right(decimals, 2) + "    " + right(m.first, 7) + "  " + right(m.second, 7) + " " + job +
             "00000");
  };
  auto record = [&](char letter, int q, const std::string& text, long n) {
    out.line(std::string(1, letter) + right(seq, 5) + right(q, 5) + right(0, 3) + " " + left(text, 56) + " " + job +
             export_zeros(n, 5));
  };
  // The identifier's own columns (the card number's are not part of it).
  if (s.id_width > 0)
    t_record(0, msg_line(kMsgIdentifier, 0), 'C', p.card_first ? p.card_width + 1 : 1, s.id_width, 0, {"0", "0"});
  int last_question = 0;
  int first_card = block == 0 ? 1 : s.blocks[static_cast<size_t>(block - 1)].first_card;
  for (const ExportVar& v : s.vars) {
    if (v.block != block) continue;
    std::string label = v.mention ? "M" + std::to_string(v.mention) + v.label : v.label;
    char type = v.type == ExportType::Text ? 'A' : 'C';
    long first = static_cast<long>(v.card - first_card) * p.record_width + v.column;
    std::pair<std::string, std::string> m = missing_values(s, v);
    t_record(v.question, label, type, first, v.columns, v.decimals, m);
    long n = 0;
    if (coded(v)) {
      std::vector<std::string> labels(1);
      size_t in = 0;
      for (const auto& [code, text] : v.values) {
        if (is_missing(m, code)) continue;
        if (in == 4) labels.emplace_back(), in = 0;
        labels.back() += right(code, 5) + left(text, 8) + " ";
        ++in;
      }
      if (in > 0)
        for (size_t k = 0; k < labels.size(); ++k) record(k == 0 ? 'L' : 'K', v.question, labels[k], n += 10);
    }
    if (texts && v.question != last_question)
      for (const std::string& line : export_text_lines(export_question_text(v.question), 56))
        record('Q', v.question, line, n += 10);
    last_question = v.question;
  }
}

}  // namespace zq
