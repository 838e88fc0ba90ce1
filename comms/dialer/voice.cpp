// Voice messages: recordings in the job's voice directory, played to the
// modem and recorded from it, and the call screen's choices of them.
//
// A voice file is a sequence of 1024-byte blocks; each recording is one
// header block and its data blocks. The header block (blank elsewhere):
//   offset  0  "JOB:"
//   offset  4  the job name
//   offset 19  the number of the recording's last block (decimal text)
//   offset 29  the interviewer's name
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "comms/dialer/dialer.h"
#include "comms/dialer/dialer_internal.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/install_open.h"
#include "runtime/platform/clock.h"
#include "shell/core/jobs.h"
#include "shell/users/signon.h"

namespace zq {

namespace {

constexpr size_t kBlock = 1024;

// Waits for the port's queue to empty before a block: 200 ms first, then
// steps of 10 ms (at most five seconds in all).
void wait_queue() {
  DialerState& d = dialer_state();
  poll(nullptr, 0, 200);
  for (int n = 0; d.port && d.port->unsent() > 0 && n < 480; ++n) poll(nullptr, 0, 10);
}

std::string header_block(int32_t last) {
  std::string h(kBlock, ' ');
  auto put = [&](size_t at, const std::string& t) { h.replace(at, std::min(t.size(), kBlock - at), t.substr(0, kBlock - at)); };
  put(0, "JOB:");
  put(4, job_state().job_name.substr(0, 15));
  put(19, std::to_string(last));
  put(29, sign_on_state().name.substr(0, 40));
  return h;
}

// Blocks first to last of a file sent to the modem: false when the file
// cannot be read or the blocks lie past its end.
bool send_blocks(const std::string& path, int32_t first, int32_t last) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    dial_tell("The voice file " + path + " cannot be read: " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  fstat(fd, &st);
  int32_t blocks = static_cast<int32_t>((st.st_size + static_cast<off_t>(kBlock) - 1) / static_cast<off_t>(kBlock));
  if (last < 0) last = blocks - 1;
  if (first < 0 || last >= blocks || first > last) {
    dial_tell("The voice file " + path + " has no blocks " + std::to_string(first) + " to " + std::to_string(last) + ".");
    close(fd);
    return false;
  }
  std::string block(kBlock, '\0');
  for (int32_t b = first; b <= last && dialer_state().port; ++b) {
    ssize_t got = pread(fd, block.data(), kBlock, static_cast<off_t>(b) * static_cast<off_t>(kBlock));
    if (got <= 0) break;
    wait_queue();
    dialer_state().port->write(std::string_view(block.data(), static_cast<size_t>(got)));
  }
  close(fd);
  return true;
}

// The header block of a recording: its last block, -1 when it is no header.
int32_t header_last(const std::string& path, int32_t first) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  char h[kBlock];
  ssize_t got = pread(fd, h, kBlock, static_cast<off_t>(first) * static_cast<off_t>(kBlock));
  close(fd);
  if (got != static_cast<ssize_t>(kBlock) || std::memcmp(h, "JOB:", 4) != 0) return -1;
  return std::atoi(std::string(h + 19, 10).c_str());
}

// A recording's file named in a long text: a plain name in the voice
// directory, empty for anything else.
std::string voice_path_of(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.')
    return {};
  return vox_directory() + "/" + name;
}

}  // namespace

std::string vox_directory() {
  std::string dir = job_state().data_path[2];
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + job_state().job_name + ".VOX";
}

void vox_directory_make() {
  std::string dir = vox_directory();
  if (mkdir(dir.c_str(), 0775) != 0 && errno != EEXIST)
    dial_tell("The voice directory " + dir + " cannot be made: " + std::strerror(errno));
}

std::string vox_file_name() {
  time_t now = static_cast<time_t>(time_now());
  tm t{};
  localtime_r(&now, &t);
  char name[32];
  std::snprintf(name, sizeof name, "%02d-%02d-%02d.%d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, rt_config().station);
  return vox_directory() + "/" + name;
}

void voice_play(const std::vector<std::string>& args) {
  DialerState& d = dialer_state();
  std::string a1 = args.empty() ? "" : args[0];
  if (a1 == "AUTO") {
    if (d.play_file.empty()) return;
    int32_t last = header_last(d.play_file, d.play_first);
    if (last < 0 || last != d.play_last) {
      dial_tell("The recording at block " + std::to_string(d.play_first) + " of " + d.play_file +
                " has no sound header that fits it.");
      return;
    }
    send_blocks(d.play_file, d.play_first + 1, d.play_last);
    return;
  }
  std::string path = dial_data_file(a1);
  if (path.empty()) {
    dial_tell("The voice file \"" + a1 + "\" is no name inside the job's directories.");
    return;
  }
  send_blocks(path, 0, -1);
}

int voice_record(const std::vector<std::string>& args) {
  DialerState& d = dialer_state();
  std::string a1 = args.empty() ? "" : args[0];
  bool automatic = a1 == "AUTO";
  std::string path = automatic ? vox_file_name() : dial_data_file(a1);
  if (path.empty()) {
    dial_tell("The voice file \"" + a1 + "\" is no name inside the job's directories.");
    return 0;
  }
  if (automatic) vox_directory_make();
  Fd fd = install_open(path, O_RDWR | O_CREAT | (automatic ? 0 : O_TRUNC) | O_CLOEXEC);
  if (!fd) {
    dial_tell("The voice file " + path + " cannot be written: " + install_open_reason(errno));
    return 0;
  }
  if (args.size() > 1 && !args[1].empty() && d.hooks.status) d.hooks.status(args[1]);
  struct stat st {};
  fstat(fd.get(), &st);
  int32_t first = static_cast<int32_t>((st.st_size + static_cast<off_t>(kBlock) - 1) / static_cast<off_t>(kBlock));
  int32_t block = first;
  std::string buffer;
  // Blocks until a key is pressed, or the modem stays silent for a block's
  // time-out (nobody may be there to press one).
  d.last_key = 0;
  auto key_pressed = [&] {
    if (d.last_key == 0 && d.hooks.key_read) d.last_key = d.hooks.key_read();
    return d.last_key != 0;
  };
  while (d.port && !key_pressed()) {
    buffer.clear();
    int64_t deadline = monotonic_ms() + 5000;
    while (buffer.size() < kBlock && monotonic_ms() < deadline) {
      char part[kBlock];
      int got = d.port->read_some(part, static_cast<int>(kBlock - buffer.size()));
      if (got < 0) break;
      if (got == 0) {
        if (key_pressed()) break;
        d.port->wait_input(50);
        continue;
      }
      buffer.append(part, static_cast<size_t>(got));
    }
    if (buffer.empty()) break;
    buffer.resize(kBlock, '\0');
    ++block;
    if (pwrite(fd.get(), buffer.data(), kBlock, static_cast<off_t>(block) * static_cast<off_t>(kBlock)) < 0) break;
  }
  if (block == first) return 0;  // nothing recorded
  std::string h = header_block(block);
  if (pwrite(fd.get(), h.data(), kBlock, static_cast<off_t>(first) * static_cast<off_t>(kBlock)) < 0) return 0;
  d.recorded_first = first;
  d.recorded_last = block;
  d.play_file = path;
  return 1;
}

std::string dial_action(int& key, int choice, std::string_view text) {
  DialerState& d = dialer_state();
  poll(nullptr, 0, 10);
  if (choice == 0) {
    int asked = d.hooks.ask_number ? d.hooks.ask_number(text.starts_with("SOUND(") ? 2052 : 2053, {}) : -1;
    choice = asked < 0 ? 0 : asked;
  }
  std::string setting = dial_setting_script();
  d.recorded_first = 0;
  d.recorded_last = -1;
  if (choice == 1) {
    dial_section(setting, "", 5);
    key = d.last_key;
  } else if (choice == 2) {
    size_t open = text.find("SOUND("), slash = text.find('/', open), close = text.find(')', slash);
    if (open == std::string_view::npos || slash == std::string_view::npos || close == std::string_view::npos) return {};
    d.play_first = std::atoi(std::string(text.substr(open + 6, slash - open - 6)).c_str());
    d.play_last = std::atoi(std::string(text.substr(slash + 1, close - slash - 1)).c_str());
    size_t file = text.find("FILE(", close), end = text.find(')', file);
    std::string name = file == std::string_view::npos || end == std::string_view::npos
                           ? std::string()
                           : std::string(text.substr(file + 5, end - file - 5));
    d.play_file = voice_path_of(name);
    if (d.play_file.empty()) {
      dial_tell("The voice file \"" + name + "\" is no voice file of the job.");
      return {};
    }
    dial_section(setting, "", 6);
    key = '\r';
  }
  if (d.recorded_last < 0 || d.recorded_last < d.recorded_first) return {};
  // Only a recording in the voice directory can be named in a long text
  // (a file that RECORD named itself is the script's own).
  std::string dir = vox_directory() + "/";
  if (d.play_file.compare(0, dir.size(), dir) != 0) return {};
  std::string name = d.play_file.substr(dir.size());
  return "SOUND(" + std::to_string(d.recorded_first) + "/" + std::to_string(d.recorded_last) + ")FILE(" + name + ")";
}

}  // namespace zq
