// The table results files and their directory.
#include "tab/engine/results.h"

#include <cerrno>
#include <cstring>

#include "runtime/files/paths.h"
#include "shell/core/jobs.h"
#include "tab/spec/tabspec.h"

namespace zq {

namespace {

// A record being filled: 256 bytes, written to out when full.
struct RecordWriter {
  // Borrowed: the string must outlive the writer, and it lacks the record being filled until flush
  // is called.
  std::string& out;
  std::string rec = std::string(kResultsRecord, '\0');
  size_t at = 0;
  void flush() {
    out += rec;
    rec.assign(kResultsRecord, '\0');
    at = 0;
  }
  // Writes out the current record first when the item would end past limit, so no item is split
  // between records. With limit 252 a long at byte 248 still fits, while the next one starts a new
  // record. A full record waits for the next put or flush.
  void put(const void* p, size_t n, size_t limit) {
    if (at + n > limit) flush();
    std::memcpy(&rec[at], p, n);
    at += n;
  }
  void word(uint16_t v, size_t limit) {
    unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)};
    put(b, 2, limit);
  }
  void dword(int32_t v, size_t limit) {
    uint32_t u = static_cast<uint32_t>(v);
    unsigned char b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<unsigned char>(u >> (8 * k));
    put(b, 4, limit);
  }
};

// Takes digits from the low end and inserts each in front: 36 gives 10. Zero needs its own case
// because the loop would leave the text empty.
std::string base36(int n) {
  if (n == 0) return "0";
  std::string s;
  while (n > 0) {
    int d = n % 36;
    s.insert(s.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
    n /= 36;
  }
  return s;
}

// Cuts the text to 255 characters before filling, so the last byte of the record is a blank.
std::string blank_record(const std::string& text) {
  std::string r = text.substr(0, kResultsRecord - 1);
  r.resize(kResultsRecord, ' ');
  return r;
}

// Gives 0 when either byte lies past the end, so a short file cannot cause a read outside the
// buffer.
uint16_t word_at(const std::string& b, size_t at) {
  return at + 1 < b.size() ? static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8) : 0;
}
int32_t long_at(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | (at + k < b.size() ? static_cast<uint8_t>(b[at + k]) : 0);
  return static_cast<int32_t>(v);
}

}  // namespace

// Pass 98 gives Y99, pass 99 gives @0 and pass 109 gives @a.
std::string results_extension(int pass) {
  if (pass < 99) return "Y" + std::to_string(pass + 1);
  return "@" + base36(pass - 99);
}

std::string results_path(const std::string& base, int pass) { return base + results_extension(pass); }
std::string results_directory_path(const std::string& base) { return base + "Y0"; }

std::string results_base() {
  JobState& j = job_state();
  // Without a results name yet, the job file is opened first, under the data name or, when that is
  // empty, the job name.
  if (j.files[kKindY].name.empty()) job_file_open(kKindY, 0, 0, j.data_name.empty() ? j.job_name : j.data_name);
  std::string name = j.files[kKindY].name;
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('/');
  // A '.' before the last '/' belongs to a directory, so a.b/res becomes a.b/res. with the dot
  // added at its end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".";
  return name.substr(0, dot + 1);
}

std::string results_file_bytes(const std::vector<ResultsTable>& tables) {
  std::string out;
  RecordWriter w{out};
  int64_t total = 0;
  for (const ResultsTable& t : tables) total += static_cast<int64_t>(t.rows) * t.cols;
  w.word(static_cast<uint16_t>(tables.size()), 252);
  // Skips bytes 2 and 3, which keep the zero fill, to put the cell total at byte 4.
  w.at = 4;
  w.dword(static_cast<int32_t>(total), 252);
  int64_t before = 0;
  // Running sums: tables of 6, 4 and 5 cells store 0, 6 and 10.
  for (const ResultsTable& t : tables) {
    w.dword(static_cast<int32_t>(before), 252);
    before += static_cast<int64_t>(t.rows) * t.cols;
  }
  // Has to come before the text records, which go straight to out and not through the writer.
  w.flush();
  for (const ResultsTable& t : tables) out += blank_record(t.text);
  bool any = false;
  for (const ResultsTable& t : tables) {
    int64_t n = static_cast<int64_t>(t.rows) * t.cols;
    for (int64_t k = 0; k < n; ++k) {
      w.put(&t.cells[k], 8, 248);
      any = true;
    }
  }
  // The last cell record is still in the writer, even when it holds exactly 31 cells. With no
  // cells at all a flush would add an empty record.
  if (any) w.flush();
  return out;
}

std::string results_directory_bytes(const std::vector<std::pair<int, int>>& passes, const std::vector<uint16_t>& widths,
                                    const std::vector<std::string>& labels) {
  std::string out;
  RecordWriter w{out};
  w.word(static_cast<uint16_t>(passes.size()), 252);
  w.word(static_cast<uint16_t>(widths.size()), 252);
  w.word(static_cast<uint16_t>(labels.size()), 252);
  for (const auto& p : passes) {
    // Tested for the pair as a whole, so that its two words stay in one record.
    // results_directory_read repeats this test and must change with it.
    if (w.at + 4 > 254) w.flush();
    w.word(static_cast<uint16_t>(p.first), 256);
    w.word(static_cast<uint16_t>(p.second), 256);
  }
  w.flush();
  // No questions means no width record at all; the reader counts on that when it finds the labels.
  if (!widths.empty()) {
    for (uint16_t v : widths) w.word(v, 254);
    w.flush();
  }
  for (const std::string& l : labels) out += blank_record(l);
  return out;
}

bool tab_results_write_pass() {
  TabSpecState& s = tab_spec();
  std::vector<ResultsTable> tables;
  // The entries only point at the cells, so the bytes must be built before the cells are released
  // below.
  for (const TableEntry& t : s.tables) tables.push_back({t.text, t.rows, t.cols, t.cells.data()});
  std::string path = results_path(results_base(), s.pass);
  int err = replace_file(path, results_file_bytes(tables));
  // Swapping with an empty vector gives the memory back, which clear would not promise. It happens
  // after a failed write too, so the pass cannot be written a second time.
  for (TableEntry& t : s.tables) std::vector<double>().swap(t.cells);
  // Set last, so that releasing the memory cannot disturb the reason.
  if (err) errno = err;
  return err == 0;
}

bool tab_results_write_directory() {
  TabSpecState& s = tab_spec();
  std::vector<uint16_t> widths;
  for (int q = 1; q <= s.questions; ++q) widths.push_back(static_cast<uint16_t>(question_width(q)));
  std::vector<std::string> labels;
  for (int n = 1; n <= s.highest_label && n < kLabels; ++n) labels.push_back(s.labels[n]);
  int err = replace_file(results_directory_path(results_base()), results_directory_bytes(s.passes, widths, labels));
  if (err) errno = err;
  return err == 0;
}

std::string results_directory_read(const std::string& base, ResultsSet& out) {
  // Clears what an earlier read left, so a directory that cannot be read leaves an empty set.
  out = ResultsSet{};
  std::string dir;
  if (!read_whole_file(results_directory_path(base), dir) || dir.size() < kResultsRecord ||
      dir.size() % kResultsRecord)
    return results_directory_path(base) + ": not a results directory";
  int files = word_at(dir, 0);
  out.questions = word_at(dir, 2);
  out.highest_label = word_at(dir, 4);
  size_t at = 6, rec = 0;
  for (int f = 0; f < files; ++f) {
    if (at + 4 > 254) at = 0, ++rec;
    size_t p = rec * kResultsRecord + at;
    out.files.emplace_back(word_at(dir, p), word_at(dir, p + 2));
    at += 4;
  }
  // rec is the record of the last pair, so the widths begin in the one after. Exactly 62 files
  // leave rec at 0 and the widths in the second record.
  size_t wstart = (rec + 1) * kResultsRecord;
  out.widths.assign(static_cast<size_t>(out.questions) + 1, 0);
  for (int q = 1; q <= out.questions; ++q) {
    size_t k = static_cast<size_t>(q - 1);
    // With 127 words to a record, question 128 has k = 127 and is read from byte 0 of the second
    // width record.
    out.widths[static_cast<size_t>(q)] = word_at(dir, wstart + (k / 127) * kResultsRecord + (k % 127) * 2);
  }
  // Rounds the width records up: 127 questions take one, 128 take two.
  size_t lstart = wstart + (out.questions > 0 ? ((static_cast<size_t>(out.questions) - 1) / 127 + 1) : 0) * kResultsRecord;
  out.labels.assign(1, "");
  for (int n = 1; n <= out.highest_label; ++n) {
    // The min keeps substr from throwing when the start lies past the end; such a label reads as
    // empty.
    std::string l = dir.substr(std::min(dir.size(), lstart + static_cast<size_t>(n - 1) * kResultsRecord), kResultsRecord - 1);
    l.erase(l.find_last_not_of(' ') + 1);
    out.labels.push_back(l);
  }
  return {};
}

std::string results_read(const std::string& base, int width, ResultsSet& out) {
  if (std::string why = results_directory_read(base, out); !why.empty()) return why;
  int files = static_cast<int>(out.files.size());
  for (int f = 0; f < files; ++f) {
    std::string b;
    std::string path = results_path(base, f);
    if (!read_whole_file(path, b) || b.size() % kResultsRecord) return path + ": not a results file";
    int tables = word_at(b, 0);
    int32_t cells = long_at(b, 4);
    std::vector<int32_t> starts;
    size_t hat = 8, hrec = 0;
    for (int t = 0; t < tables; ++t) {
      // Follows the limit of 252 used in results_file_bytes; the two must agree or the starts are
      // read from the wrong bytes.
      if (hat + 4 > 252) hat = 0, ++hrec;
      starts.push_back(long_at(b, hrec * kResultsRecord + hat));
      hat += 4;
    }
    size_t text_rec = hrec + 1;
    size_t cell_rec = text_rec + static_cast<size_t>(tables);
    std::vector<ResultsSet::Table> list;
    for (int t = 0; t < tables; ++t) {
      ResultsSet::Table tb;
      tb.text = b.substr(std::min(b.size(), (text_rec + t) * kResultsRecord), kResultsRecord - 1);
      tb.text.erase(tb.text.find_last_not_of(' ') + 1);
      // A table's size is not stored: its cells run to the start of the next table, or to the
      // total for the last one.
      int32_t end = t + 1 < tables ? starts[static_cast<size_t>(t + 1)] : cells;
      for (int32_t k = starts[static_cast<size_t>(t)]; k < end; ++k) {
        // Cell numbers run through the whole file, not per table: cell 31 is at byte 0 of the
        // second cell record.
        size_t p = (cell_rec + static_cast<size_t>(k / kCellsPerRecord)) * kResultsRecord + (k % kCellsPerRecord) * 8;
        if (p + 8 > b.size()) return path + ": its cells end early";
        double v;
        std::memcpy(&v, &b[p], 8);
        tb.cells.push_back(v);
      }
      list.push_back(std::move(tb));
    }
    out.tables.push_back(std::move(list));
  }
  (void)width;
  return {};
}

}  // namespace zq
