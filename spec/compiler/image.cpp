// The compiled questionnaire's records in memory, and its writing.
#include "spec/compiler/image.h"

#include <algorithm>

#include "runtime/files/paths.h"

namespace zq {

// Records count from 1, so r must not be 0. The reference holds only until the image grows, which
// can move the strings.
std::string& VqImage::record(uint32_t r) {
  while (records.size() < r) records.emplace_back(static_cast<size_t>(length), ' ');
  return records[r - 1];
}

void VqImage::put(uint32_t r, std::string_view b) {
  std::string& rec = record(r);
  rec.assign(static_cast<size_t>(length), ' ');
  rec.replace(0, std::min(b.size(), rec.size()), b.substr(0, rec.size()));
}

// Must agree with put_line: at length 80, a line of 200 bytes leaves 120 for continuations of 79,
// so 3 records. The length must be at least 2.
int line_records(std::string_view line, int length) {
  if (line.size() <= static_cast<size_t>(length)) return 1;
  size_t rest = line.size() - static_cast<size_t>(length);
  size_t per = static_cast<size_t>(length - 1);
  return 1 + static_cast<int>((rest + per - 1) / per);
}

// An empty line still takes one blank record.
int VqImage::put_line(uint32_t r, std::string_view line) {
  size_t first = std::min(line.size(), static_cast<size_t>(length));
  put(r, line.substr(0, first));
  int n = 1;
  for (size_t at = first; at < line.size(); at += static_cast<size_t>(length - 1), ++n) {
    std::string cont = "/" + std::string(line.substr(at, static_cast<size_t>(length - 1)));
    put(r + static_cast<uint32_t>(n), cont);
  }
  return n;
}

// Record r lands at byte (r - 1) * length only while every record keeps exactly that length.
std::string VqImage::bytes() const {
  std::string out;
  out.reserve(records.size() * static_cast<size_t>(length));
  for (const std::string& r : records) out += r;
  return out;
}

// Zeroing each record on entry is what lets finish return without padding.
VqStreamWriter::VqStreamWriter(VqImage& image, uint32_t first) : image_(image), record_(first), at_(0) {
  image_.record(record_).assign(static_cast<size_t>(image_.length), '\0');
}

void VqStreamWriter::next() {
  ++record_;
  image_.record(record_).assign(static_cast<size_t>(image_.length), '\0');
  at_ = 0;
}

void VqStreamWriter::word(uint16_t v) {
  // Rounds an odd length down: with 81, words stop at byte 80 and the last byte stays zero.
  if (at_ + 2 > static_cast<size_t>(image_.length / 2 * 2)) next();
  std::string& r = image_.record(record_);
  r[at_] = static_cast<char>(v & 0xFF);
  r[at_ + 1] = static_cast<char>(v >> 8);
  at_ += 2;
}

void VqStreamWriter::bytes(std::string_view b) {
  for (char c : b) {
    // Moves on only when another byte is due, so a stream that exactly fills a record takes no
    // extra one.
    if (at_ >= static_cast<size_t>(image_.length)) next();
    image_.record(record_)[at_++] = c;
  }
}

uint32_t VqStreamWriter::finish() { return record_ + 1; }

int vq_image_write(const VqImage& image, const std::string& path) { return replace_file(path, image.bytes()); }

}  // namespace zq
