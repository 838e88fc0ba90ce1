// The station's files: zq.stn (station numbers by network address), zq.usr
// (settings names by login), and ZQ$SYS.VAR (the key names).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <cstring>

#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/files/doserr.h"
#include "runtime/files/install_open.h"
#include "runtime/net/locks.h"
#include "runtime/platform/fd.h"
#include "runtime/strings/nocase.h"
#include "shell/core/settings_file.h"
#include "shell/core/startup.h"
#include "shell/core/textlines.h"

namespace zq {

namespace {

constexpr int kAddressLength = 10;
constexpr int kMaxKeyNames = 2048;
constexpr size_t kUserLineMax = 255;

bool read_record(int fd, int n, uint8_t out[kAddressLength]) {
  return pread(fd, out, kAddressLength, static_cast<off_t>(n - 1) * kAddressLength) == kAddressLength;
}

bool write_record(int fd, int n, const uint8_t rec[kAddressLength]) {
  return pwrite(fd, rec, kAddressLength, static_cast<off_t>(n - 1) * kAddressLength) == kAddressLength;
}

bool same_address(const uint8_t* a, const uint8_t* b, bool node_only) {
  return node_only ? std::memcmp(a + 4, b + 4, 6) == 0 : std::memcmp(a, b, kAddressLength) == 0;
}

// The lookup itself, under the file's lock.
int lookup_locked(int fd, const uint8_t address[kAddressLength], bool node_only, int wanted) {
  uint8_t rec[kAddressLength];
  int found = 0, n = 1;
  for (; n <= kStationNumberMost && read_record(fd, n, rec); ++n)
    if (!found && same_address(rec, address, node_only)) found = n;
  if (!found) {
    // Not there: the address is added as the next record.
    write_record(fd, n, address);
    return n;
  }
  if (wanted >= 0) return found;
  // A negative number asks to move this station's entry to that number:
  // the entry there takes this station's old place.
  int target = -wanted;
  if (target == found || !read_record(fd, target, rec)) return found;
  write_record(fd, found, rec);
  write_record(fd, target, address);
  return target;
}

}  // namespace

int station_lookup(const std::string& path, const uint8_t address[kAddressLength], bool node_only, int wanted) {
  Fd fd = install_open_or_fail(path, O_RDWR | O_CREAT);
  // Several stations may start at once: the file is changed under its lock.
  lock_path(path);
  int n = lookup_locked(fd.get(), address, node_only, wanted);
  fsync(fd.get());
  unlock_path(path);
  return n;
}

std::string user_lookup(const std::string& path, const std::string& user) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return user;
  std::string result = user;
  for (std::string text; read_text_line(f, text, kUserLineMax);) {
    std::string_view line = trim_controls(text);
    if (line.size() <= user.size() || line[user.size()] != '=' ||
        !equal_nocase(line.substr(0, user.size()), user))
      continue;
    result = std::string(line.substr(user.size() + 1));
    break;
  }
  std::fclose(f);
  return result;
}

bool plain_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

bool sysvar_load(const std::string& path, std::vector<std::pair<std::string, int>>& table) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  auto word = [f](uint16_t& w) {
    unsigned char b[2];
    if (std::fread(b, 1, 2, f) != 2) return false;
    w = le_u16(b, 0);
    return true;
  };
  uint16_t tag, count;
  while (word(tag) && word(count)) {
    if (tag != 0) continue;
    std::vector<std::pair<std::string, int>> block;
    bool whole = true;
    for (int i = 0; i < count && whole; ++i) {
      uint16_t code = 0, length = 0;
      whole = word(code) && word(length);
      std::string name(length, '\0');
      whole = whole && std::fread(name.data(), 1, length, f) == length;
      if (whole && block.size() < kMaxKeyNames) block.emplace_back(name, code);
    }
    if (!whole) break;  // a block cut short replaces nothing
    table = std::move(block);  // the last block wins
  }
  std::fclose(f);
  return true;
}

}  // namespace zq
