// The data lines of an export: the field of each variable in a case.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>

#include "casedata/answers/answers.h"
#include "casedata/answers/codechars.h"
#include "casedata/seq/seqfile.h"
#include "export/export/export_internal.h"
#include "runtime/files/install_open.h"
#include "shell/core/forms.h"
#include "shell/core/jobs.h"
#include "shell/core/setting_names.h"
#include "shell/core/settings.h"
#include "spec/compiler/compile.h"
#include "spec/questionnaire/qrec.h"
#include "tab/spec/loops.h"

namespace zq {

namespace {

constexpr int kMsgSpecialAnswer = 971;

std::string_view without_end(std::string_view a) {
  while (!a.empty() && static_cast<uint8_t>(a.back()) == code_chars().end) a.remove_suffix(1);
  return a;
}

// The parts of a text separated by the loop field character of a level.
std::vector<std::string_view> parts(std::string_view a, int level) {
  char sep = static_cast<char>(code_chars().code_base + 64 + level);
  std::vector<std::string_view> out;
  size_t from = 0;
  for (;;) {
    size_t at = a.find(sep, from);
    out.push_back(a.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  return out;
}

}  // namespace

void export_numbers_into(std::string_view field, std::vector<long>& out) {
  out.clear();
  // Codes and their separators alone, the common answer, are read here;
  // anything else goes through the answer scanner.
  const uint8_t list = code_chars().list;
  long v = 0;
  bool in = false, plain = true;
  for (char ch : field) {
    if (ch >= '0' && ch <= '9') {
      v = v * 10 + (ch - '0');
      in = true;
      if (v > 100000000) plain = false;
    } else if (static_cast<uint8_t>(ch) == list && in) {
      out.push_back(v);
      v = 0;
      in = false;
    } else {
      plain = false;
    }
    if (!plain) break;
  }
  if (plain && (in || field.empty())) {
    if (in) out.push_back(v);
    return;
  }
  out.clear();
  AnswerCursor cur{field, 0};
  AnswerNumber n;
  while (answer_next_number(cur, n)) out.push_back(n.value);
}

std::vector<long> export_numbers(std::string_view field) {
  std::vector<long> out;
  export_numbers_into(field, out);
  return out;
}

namespace {

std::vector<long> numbers(std::string_view field) { return export_numbers(field); }

// The pass of a loop at `level` whose head answered `code`, within the
// passes of the outer levels (`path`); -1 when the head never took it.
int pass_of(std::string_view head, const std::vector<int>& path, int level, int code) {
  std::string_view a = head;
  for (size_t k = 0; k < path.size(); ++k) {
    std::vector<std::string_view> p = parts(a, static_cast<int>(k) + 1);
    if (path[k] >= static_cast<int>(p.size())) return -1;
    a = p[static_cast<size_t>(path[k])];
  }
  std::vector<std::string_view> own = parts(a, level);
  if (own.size() > 1) {
    for (size_t i = 0; i < own.size(); ++i) {
      std::vector<long> n = numbers(own[i]);
      if (std::find(n.begin(), n.end(), code) != n.end()) return static_cast<int>(i);
    }
    return -1;
  }
  // A head asked once: its codes in order, one pass each.
  std::vector<long> n = numbers(a);
  auto it = std::find(n.begin(), n.end(), code);
  return it == n.end() ? -1 : static_cast<int>(it - n.begin());
}

std::string_view answer_of(const ExportCase& c, int q) {
  if (q <= 0 || q >= static_cast<int>(c.answers.size())) return {};
  return without_end(c.answers[static_cast<size_t>(q)]);
}

bool is_special(uint8_t b) {
  const CodeChars& cc = code_chars();
  return b == cc.blank || (b >= cc.special_base && b < cc.special_base + 9);
}

std::string padded(std::string text, size_t width, char fill) {
  return text.size() >= width ? text : std::string(width - text.size(), fill) + text;
}

// A number in its decimal format: the whole part padded with zeros on the
// left (a sign stays in front), the decimals with zeros on the right. A
// whole part wider than its format is kept whole: these kinds have no
// field widths to cut it to.
std::string decimal_text(std::string_view raw, int whole, int decimals) {
  std::string t(raw);
  bool negative = !t.empty() && t[0] == '-';
  if (negative) t.erase(0, 1);
  size_t dot = t.find('.');
  std::string w = t.substr(0, dot), d = dot == std::string::npos ? std::string() : t.substr(dot + 1);
  w = padded(w, static_cast<size_t>(whole), '0');
  if (d.size() < static_cast<size_t>(decimals)) d.append(static_cast<size_t>(decimals) - d.size(), '0');
  return (negative ? "-" : "") + w + (decimals ? "." + d : std::string());
}

// The text of a number item: digits, sign and point up to the first other
// byte; empty when it holds no digit.
std::string_view number_text(std::string_view a) {
  size_t i = 0;
  while (i < a.size() && a[i] == ' ') ++i;
  size_t from = i;
  while (i < a.size() && (std::isdigit(static_cast<unsigned char>(a[i])) || a[i] == '.' || a[i] == '-')) ++i;
  std::string_view n = a.substr(from, i - from);
  return n == "-" || n == "." ? std::string_view() : n;
}

}  // namespace

std::string export_plain_text(std::string_view a) {
  std::string out;
  for (char ch : a) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (b == '\n' || b == '\r') out += ' ';
    else if (b >= 0x80 || b < ' ') continue;
    else out += ch;
  }
  return out;
}

std::string export_number_text(std::string_view a, const ExportVar& v) {
  std::string_view n = number_text(a);
  if (n.empty()) return {};
  return v.whole || v.decimals ? decimal_text(n, v.whole, v.decimals) : std::string(n);
}

namespace {

// The pass of each loop level that holds the variable's iteration: false
// when a level's head did not take it.
bool iteration_path(const ExportVar& v, const ExportCase& c, std::vector<int>& path) {
  for (size_t k = 0; k < v.heads.size(); ++k) {
    int level = static_cast<int>(k) + 1;
    int pass = pass_of(answer_of(c, v.heads[k]), path, level, v.iteration[k]);
    if (pass < 0) return false;
    path.push_back(pass);
  }
  return true;
}

// A question's line of the text case file as it stands.
std::string seq_answer_line(std::string_view a) {
  std::string line = seq_case_lines(0, {}, {std::string(a)}, {0});
  return line.substr(line.find('\n') + 1);
}

// The label of code n of a question: its code line's text, else its
// number (the zero code's text for 0).
std::string code_label_or_number(const std::vector<QuestionCode>& codes, long n) {
  for (const QuestionCode& c : codes)
    if (c.code == n) {
      std::string t = export_plain_text(c.text);
      t.erase(t.find_last_not_of(' ') + 1);
      if (!t.empty()) return t;
    }
  if (n == 0) return std::string(setting_text_view(kSettingZeroCodeText));
  return std::to_string(n);
}

// Kind 1's label form of an answer (label styles 1 to 3): style 2 opens
// with the question's label on a line of its own; each code is its label,
// a special code the special answer's text, an open answer or a marked
// text as it stands; "/" between the codes of a list, and at a loop's
// field character a line end and a blank for each level (style 3 keeps
// the character itself). Setting 148 drops the blanks.
std::string label_form(int q, std::string_view a, int style) {
  const CodeChars& cc = code_chars();
  size_t indent = setting_flag(kSettingLabelsWithoutBlanks) ? 0 : 1;
  std::string out;
  if (style == 2) out += export_question_text(q) + "\n" + std::string(indent, ' ');
  a = without_end(a);
  if (export_format(q, 1).letter) return out + export_plain_text(a);
  std::vector<QuestionCode> codes = question_codes(q);
  for (size_t i = 0; i < a.size(); ++i) {
    uint8_t ch = static_cast<uint8_t>(a[i]);
    int level = 0;
    if (ch >= cc.special_base && ch < cc.special_base + kCodeChars) {
      out += msg_line(kMsgSpecialAnswer, 0);
    } else if (ch == cc.quote) {
      size_t close = std::min(a.find(static_cast<char>(cc.quote), i + 1), a.size());
      out += export_plain_text(a.substr(i + 1, close - i - 1));
      i = close;
    } else if (std::isdigit(ch)) {
      long n = 0;
      for (; i < a.size() && std::isdigit(static_cast<unsigned char>(a[i])); ++i) n = n * 10 + (a[i] - '0');
      --i;
      out += code_label_or_number(codes, n);
    } else if (ch == cc.list) {
      out += '/';
    } else if (is_loop_field_char(ch, &level)) {
      out += style == 3 ? std::string(1, a[i]) : "\n" + std::string(indent * static_cast<size_t>(level - 64), ' ');
    }
  }
  return out;
}

}  // namespace

bool export_iteration_taken(const ExportVar& v, const ExportCase& c) {
  std::vector<int> path;
  return iteration_path(v, c, path);
}

std::string_view export_answer_part(const ExportVar& v, const ExportCase& c) {
  if (v.condition > 0) {
    // The iteration its condition chose; none, no answer.
    if (static_cast<size_t>(v.condition) > c.chosen.size()) return {};
    const ExportCase::Choice& choice = c.chosen[static_cast<size_t>(v.condition - 1)];
    if (!choice.found) return {};
    ExportVar in = v;
    in.condition = 0;
    in.heads = choice.heads;
    in.iteration = choice.iteration;
    return export_answer_part(in, c);
  }
  std::string_view a = answer_of(c, v.question);
  std::vector<int> path;
  if (!iteration_path(v, c, path)) return {};
  for (size_t k = 0; k < path.size(); ++k) {
    std::vector<std::string_view> p = parts(a, static_cast<int>(k) + 1);
    if (path[k] >= static_cast<int>(p.size())) return {};
    a = p[static_cast<size_t>(path[k])];
  }
  return a;
}

void export_field_append(std::string& out, const ExportVar& v, const ExportCase& c, ExportFieldCache& cache) {
  if (cache.question != v.question || cache.iteration != v.iteration || cache.condition != v.condition) {
    cache.question = v.question;
    cache.condition = v.condition;
    cache.iteration = v.iteration;
    cache.part = export_answer_part(v, c);
    cache.empty = cache.part.empty() || is_special(static_cast<uint8_t>(cache.part[0]));
    cache.counted = false;
  }
  std::string_view a = cache.part;
  if (v.type == ExportType::Text) {
    out += export_quotes(cache.empty ? std::string() : export_plain_text(a));
    return;
  }
  if (v.type == ExportType::Number) {
    std::string_view n = cache.empty ? std::string_view() : number_text(a);
    if (n.empty()) out += '0';
    else if (v.whole || v.decimals) out += decimal_text(n, v.whole, v.decimals);
    else out += n;
    return;
  }
  // The numbers are read once for the question and iteration, blank and
  // special answers included: a flag looks at them as they stand, a code
  // field counts such an answer as none.
  if (!cache.counted) {
    export_numbers_into(a, cache.numbers);
    cache.counted = true;
  }
  const std::vector<long>& n = cache.numbers;
  if (v.type == ExportType::Flag) {
    out += std::find(n.begin(), n.end(), v.code) != n.end() ? '1' : '0';
    return;
  }
  size_t k = v.mention > 0 ? static_cast<size_t>(v.mention - 1) : 0;
  if (cache.empty || k >= n.size()) {
    out += '0';
    return;
  }
  // The code padded with zeros on the left to the field's width.
  char digits[24];
  size_t len = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n[k]).ptr - digits);
  if (len < static_cast<size_t>(v.width)) out.append(static_cast<size_t>(v.width) - len, '0');
  out.append(digits, len);
}

std::string export_field(const ExportVar& v, const ExportCase& c) {
  std::string out;
  ExportFieldCache cache;
  export_field_append(out, v, c, cache);
  return out;
}

void export_case_lines(ExportState& s, ExportFile& data, const ExportCase& c) {
  const ExportParams& p = s.params;
  if (p.kind == 1) {
    auto set = [](int x) { return x != 0; };
    if (std::none_of(s.styles.begin(), s.styles.end(), set) &&
        std::none_of(s.question_conditions.begin(), s.question_conditions.end(), set)) {
      data.add(seq_case_lines(c.identifier, {c.status}, c.answers, s.questions));
      return;
    }
    data.add(seq_case_lines(c.identifier, {c.status}, c.answers, {}));
    std::string chosen;
    for (size_t k = 0; k < s.questions.size(); ++k) {
      int q = s.questions[k];
      std::string_view a;
      if (s.question_conditions[k]) {
        // The part of the iteration its condition chose, as an answer.
        ExportVar v;
        v.question = q;
        v.condition = s.question_conditions[k];
        std::string_view part = export_answer_part(v, c);
        chosen.assign(part);
        if (!chosen.empty()) chosen += static_cast<char>(code_chars().end);
        a = chosen;
      } else if (static_cast<size_t>(q) < c.answers.size()) {
        a = c.answers[static_cast<size_t>(q)];
      }
      data.add(s.styles[k] ? label_form(q, a, s.styles[k]) + "\n" : seq_answer_line(a));
    }
    return;
  }
  if (p.kind == 2) {
    command_case(s, data, c);
    return;
  }
  if (p.kind >= 4 && p.kind <= 11) {
    cards_case(s, data, c);
    return;
  }
  std::string id = std::to_string(c.identifier);
  ExportFieldCache cache;
  std::string& line = s.line;
  line.clear();
  if (p.kind == 12) {
    line = id;
    for (const ExportVar& v : s.vars) {
      line += ',';
      export_field_append(line, v, c, cache);
    }
    data.line(line);
    return;
  }
  // Kind 3: the identifier on a line of its own, then the fields, a line
  // ended before it would pass the record width.
  data.line(id);
  size_t limit = static_cast<size_t>(std::max(10, p.record_width - 2));
  for (const ExportVar& v : s.vars) {
    size_t before = line.size();
    if (before) line += ',';
    export_field_append(line, v, c, cache);
    if (before && line.size() > limit) {
      // The field begins the next line.
      data.line(std::string_view(line).substr(0, before));
      line.erase(0, before + 1);
    }
  }
  if (!line.empty()) data.line(line);
}

std::string export_zeros(long n, size_t width) {
  std::string t = std::to_string(n);
  return t.size() >= width ? t : std::string(width - t.size(), '0') + t;
}

int export_digits(long n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

size_t export_mentions(const std::vector<ExportVar>& vars, size_t i) {
  if (vars[i].mention != 1) return 1;
  size_t j = i + 1;
  while (j < vars.size() && vars[j].question == vars[i].question && vars[j].iteration == vars[i].iteration &&
         vars[j].mention == vars[j - 1].mention + 1)
    ++j;
  return j - i;
}

std::string export_apostrophes(const std::string& text) {
  std::string out = "'";
  for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
  return out + "'";
}

std::string export_quotes(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

void export_log(const std::string& line) {
  std::string path = spec_named_path(2, job_state().job_name + ".LXT");
  if (path.empty()) return;
  Fd fd = install_open(path, O_WRONLY | O_APPEND | O_CREAT);
  if (!fd) return;
  std::string text = line + "\r\n";
  if (write(fd.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
}

bool ExportFile::open(const std::string& host_path) {
  path = host_path;
  file = std::make_unique<FileReplacement>(host_path);
  error = file->error();
  return error == 0;
}

void ExportFile::add(std::string_view text) {
  buffer.append(text);
  if (buffer.size() >= (1u << 16)) flush();
}

bool ExportFile::flush() {
  if (!file || error) return false;
  if (!buffer.empty()) error = file->write(buffer);
  buffer.clear();
  return error == 0;
}

bool ExportFile::commit() {
  if (!flush()) return false;
  error = file->commit();
  return error == 0;
}

}  // namespace zq
