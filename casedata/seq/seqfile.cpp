// The text case file: its question list, its case lines and answers.
#include "casedata/seq/seqfile.h"

#include <cstdlib>
#include <cstring>

#include "casedata/answers/codechars.h"

namespace zq {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A positive number at i; i behind it. False when none stands there.
bool number_at(std::string_view t, size_t& i, long& out) {
  if (i >= t.size() || !is_digit(t[i])) return false;
  out = 0;
  while (i < t.size() && is_digit(t[i])) {
    // Digits past the ninth significant one are read over but dropped, so the value stays at most
    // 999999999 and fits an int: 1234567890 gives 123456789.
    if (out < 100000000) out = out * 10 + (t[i] - '0');
    ++i;
  }
  return true;
}

// The next line (any length) without its line end; false at the end.
bool next_line(SeqReader& r, std::string& out) {
  out.clear();
  char* buffer = nullptr;
  size_t size = 0;
  ssize_t n = getline(&buffer, &size, r.file);
  if (n < 0) {
    // getline may have allocated the buffer even when it reads nothing, so it is freed on this
    // path too.
    std::free(buffer);
    return false;
  }
  out.assign(buffer, static_cast<size_t>(n));
  std::free(buffer);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  ++r.line;
  return true;
}

// Returns the result code itself, so that a caller can note the fault and leave in one statement.
int damaged(SeqReader& r, int fault, long line) {
  r.fault = fault;
  r.fault_line = line;
  return kSeqDamaged;
}

// A case line: '+', the case number and further numbers after ','.
bool case_line(SeqReader& r, std::string_view t) {
  // "+12,3,-4" gives case 12 with values 3 and -4. Only the further numbers may carry a minus, and
  // any other character left over, even a trailing blank, refuses the line. The reader's fields
  // may already have changed by then.
  size_t i = 1;
  long n = 0;
  if (t.empty() || t[0] != '+' || !number_at(t, i, n)) return false;
  r.case_number = n;
  r.values.clear();
  while (i < t.size() && t[i] == ',') {
    ++i;
    bool minus = i < t.size() && t[i] == '-';
    if (minus) ++i;
    long v = 0;
    if (!number_at(t, i, v)) return false;
    r.values.push_back(minus ? -v : v);
  }
  return i == t.size();
}

}  // namespace

// "3,5/7 text" gives 3, 5, 6, 7: the list ends at the first blank behind it and the rest is
// ignored. Order and duplicates are kept; on false, out may hold the part already read.
bool seq_list_parse(std::string_view text, std::vector<int>& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  while (i < text.size() && text[i] != ' ') {
    long a = 0, b = 0;
    if (!number_at(text, i, a) || a < 1) return false;
    b = a;
    if (i < text.size() && text[i] == '/') {
      ++i;
      // Bounds what a single range can add to out, since each of its numbers is stored.
      if (!number_at(text, i, b) || b < a || b - a > 100000) return false;
    }
    for (long q = a; q <= b; ++q) out.push_back(static_cast<int>(q));
    if (i < text.size() && text[i] == ',') ++i;
    else if (i < text.size() && text[i] != ' ') return false;
  }
  return !out.empty();
}

std::string seq_list_text(const std::vector<int>& questions) {
  std::string out;
  for (size_t k = 0; k < questions.size();) {
    // j runs to the last of consecutive numbers: 3, 5, 6, 7 becomes "3,5/7".
    size_t j = k;
    while (j + 1 < questions.size() && questions[j + 1] == questions[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(questions[k]);
    if (j > k) out += "/" + std::to_string(questions[j]);
    k = j + 1;
  }
  return out;
}

std::string seq_case_lines(long number, const std::vector<long>& values, const std::vector<std::string>& answers,
                           const std::vector<int>& questions) {
  std::string out = "+" + std::to_string(number);
  for (long v : values) out += "," + std::to_string(v);
  out += '\n';
  const char end = static_cast<char>(code_chars().end);
  // Each question gets its line even without an answer, because qdt_scan_cases matches lines to
  // questions by position alone.
  for (int q : questions) {
    std::string a = q >= 0 && static_cast<size_t>(q) < answers.size() ? answers[static_cast<size_t>(q)] : "";
    while (!a.empty() && a.back() == end) a.pop_back();
    for (char& c : a)
      if (c == '\n' || c == '\r') c = ' ';
    out += a;
    out += '\n';
  }
  return out;
}

SeqReader::~SeqReader() { seq_close(*this); }

void seq_close(SeqReader& r) {
  if (r.file) std::fclose(r.file);
  // Cleared so that closing again, as the destructor does, has no effect.
  r.file = nullptr;
}

bool seq_open(SeqReader& r, const std::string& path) {
  seq_close(r);
  r.path = path;
  r.line = 0;
  r.fault = 0;
  r.questions.clear();
  r.file = std::fopen(path.c_str(), "rb");
  if (!r.file) {
    r.fault = kSeqNoFile;
    return false;
  }
  std::string list;
  if (!next_line(r, list) || !seq_list_parse(list, r.questions)) {
    damaged(r, kSeqNoList, 1);
    seq_close(r);
    return false;
  }
  r.list_text = list;
  // The parse succeeded, so a character other than a blank exists: for "  1/3 text" from is 2,
  // blank is 5 and the word is "1/3".
  size_t blank = list.find(' ', list.find_first_not_of(' '));
  size_t from = list.find_first_not_of(' ');
  r.first_word = list.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
  r.position_line = 1;
  r.position_offset = std::ftell(r.file);
  return true;
}

bool seq_rewind(SeqReader& r) {
  std::string path = r.path;
  return seq_open(r, path);
}

int qdt_scan_cases(SeqReader& r, long first, long last, int count, std::vector<std::string>& answers) {
  if (!r.file) return r.fault ? kSeqDamaged : kSeqEnd;
  std::string t;
  // Taken before the read, so the stored offset is where the case line begins.
  long at = std::ftell(r.file);
  if (!next_line(r, t)) {
    r.position_line = r.position_offset = -1;
    return kSeqEnd;
  }
  if (!case_line(r, t)) return damaged(r, kSeqBadCaseLine, r.line);
  r.position_line = r.line;
  r.position_offset = at;
  long case_at = r.line;
  // A last of 0 means no upper limit.
  bool wanted = r.case_number >= first && (last == 0 || r.case_number <= last);
  const char end = static_cast<char>(code_chars().end);
  // Slot 0 is for the case number; questions not in the list keep a bare end mark.
  if (wanted) answers.assign(static_cast<size_t>(count) + 1, std::string(1, end));
  for (int q : r.questions) {
    // The lines of an unwanted case are read as well, which leaves the file at the next case line.
    // A cut is reported at the case's own line.
    if (!next_line(r, t)) return damaged(r, kSeqCutInCase, case_at);
    if (wanted && q <= count) answers[static_cast<size_t>(q)] = t + end;
  }
  if (!wanted) return kSeqSkip;
  answers[0] = std::to_string(r.case_number) + end;
  return kSeqCase;
}

}  // namespace zq
