// The compiled questionnaire while the compiler writes it: its records in
// memory, written to disk whole only when the compilation is over, beside
// the old file and renamed over it (the path layer's replace primitive), so
// that a station opening the file meanwhile reads the old questionnaire or
// the new one, never half of one. The format is in
// spec/questionnaire/vqformat.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// The highest record number a compiled questionnaire can have: records are
// named by 16-bit words.
constexpr uint32_t kVqMaxRecords = 0xFFFE;

struct VqImage {
  int length = 80;
  std::vector<std::string> records;  // record r is records[r - 1]

  // Record r (from 1), made blank when the image does not reach it yet.
  std::string& record(uint32_t r);
  uint32_t count() const { return static_cast<uint32_t>(records.size()); }
  // Puts bytes into record r from its start, blank-padded, cut to the length.
  void put(uint32_t r, std::string_view bytes);
  // A line from record r on: its first record-length bytes, then "/"
  // continuation records of length - 1 bytes each. The records taken.
  int put_line(uint32_t r, std::string_view line);
  // The whole file.
  std::string bytes() const;
};

// The number of records put_line takes for a line.
int line_records(std::string_view line, int length);

// Writes words and then bytes into consecutive records from a record on:
// length / 2 words a record, the bytes from where the words ended (so that
// a reader can follow with the same positions); the last record is
// zero-filled after what was written.
class VqStreamWriter {
 public:
  VqStreamWriter(VqImage& image, uint32_t first);
  void word(uint16_t v);
  void bytes(std::string_view b);
  // Ends the stream; the record after its last.
  uint32_t finish();

 private:
  void next();
  VqImage& image_;
  uint32_t record_;
  size_t at_;
  bool words_done_ = false;
};

// Writes the image over the file at a host path, through the replace
// primitive: 0, or the errno of the failure (the old file then stays).
int vq_image_write(const VqImage& image, const std::string& path);

}  // namespace zq
