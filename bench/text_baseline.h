// What the baselines of the benchmarks on texts do: a file read whole and
// split into a vector of its lines, and lines written beside a file, synced
// and renamed over it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zq::bench {

// The file's lines (the process ends with status 1 when it cannot be read).
inline std::vector<std::string> read_lines(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) std::exit(1);
  std::string bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  std::fclose(f);
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t eol = bytes.find('\n', at);
    if (eol == std::string::npos) eol = bytes.size();
    lines.emplace_back(bytes, at, eol - at);
    at = eol + 1;
  }
  return lines;
}

// The lines written beside the file, synced and renamed over it; false
// when any step failed.
inline bool write_lines_beside(const std::string& path, const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  std::string beside = path + ".new";
  int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
  if (fd < 0) return false;
  bool ok = ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(beside.c_str(), path.c_str()) == 0;
}

}  // namespace zq::bench
