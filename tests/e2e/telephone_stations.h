// Telephone stations and servers run as the program runs them, in forked
// processes on a copy of the demo installation whose clock stands on a
// Monday morning, their input kept open and their output in a file; and
// what the tests read back afterwards: the sample records' lists and items,
// the job's journal, the entries of ZQ$COMMS.SYS.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/install.h"
#include "comms/server/server_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/core/errors.h"
#include "runtime/core/rtconfig.h"
#include "runtime/strings/taglist.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "shell/core/jobs.h"
#include "shell/core/program.h"
#include "shell/journal/journal.h"
#include "tests/support/background_program.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/piped_entry.h"
#include "tests/support/reset_all.h"
#include "tests/support/run_process.h"
#include "tests/support/vq_writer.h"

namespace zq::test {

// The program in this (forked) process, as main runs it, on a clock that
// stands at Monday 15 July 2024 10:00.
inline int run_program_here(const std::string& dir, const std::string& station, const std::string& command_file) {
  setenv("TZ", "UTC0", 1);
  tzset();
  unsetenv("ZQ");
  FixedClock clock(local_seconds(2024, 7, 15, 10, 0));
  program_install();
  std::vector<std::string> words = {dir + "zq", "P", dir, station, "MENU:" + command_file};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    program_main(static_cast<int>(words.size()), argv.data());
  } catch (const RunTimeError& e) {
    std::printf("run-time error %d: %s\n", e.number, e.message.c_str());
    return 3;
  }
  return 0;
}

// A station started in the background (a server, or a telephone station),
// its input kept open: what it prints goes to a file.
struct Background : BackgroundProgram {
  Background(const TempDir& dir, const std::string& station, const std::string& command_file, const std::string& first_input = "")
      : BackgroundProgram(dir.path() + station + ".out",
                          [&] { return run_program_here(dir.path(), station, command_file); }) {
    if (!first_input.empty()) say(first_input);
  }
  // The station is told to leave; its exit code once it ended.
  int leave() { return finish("leave\n"); }
};

struct Server : Background {
  explicit Server(const TempDir& dir, const std::string& station = "S9") : Background(dir, station, "SERVER.CMD") {}
};

inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits (at most 30 s) until a station's output holds a text n times: how
// many times it holds it then.
inline size_t wait_for_count(const Background& b, const std::string& what, size_t n) {
  for (int i = 0; i < 300 && count_of(read_file(b.output), what) < n; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return count_of(read_file(b.output), what);
}

// Station n's entry (a long) in a record of ZQ$COMMS.SYS, and its word 0.
inline uint32_t comms_long(const TempDir& dir, uint32_t record, int n) {
  std::string bytes = read_file(dir.path() + "ZQ$COMMS.SYS");
  size_t at = static_cast<size_t>(record - 1) * 2048 + 4 * static_cast<size_t>(n);
  return at + 4 <= bytes.size() ? le_u32(bytes.data(), at) : 0xFFFFFFFF;
}
inline uint16_t comms_word(const TempDir& dir, uint32_t record, int n) {
  return static_cast<uint16_t>(comms_long(dir, record, n));
}

// The list each sample record of the demo job is in now.
inline std::map<uint32_t, int> lists_of(const TempDir& dir, std::vector<uint32_t> records) {
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  std::map<uint32_t, int> out;
  SMSDesc d;
  if (SMSOpen(d, "DEMO", false) != 1) return out;
  for (uint32_t r : records)
    if (SMSGetRec(d, r)) out[r] = static_cast<unsigned char>(d.rec[kRecList]);
  SMSClose(d);
  reset_all_state();
  return out;
}

// The sample's records, read in this process once the stations and the
// server have ended: none of them is still marked as handed out.
inline void expect_given_back(const TempDir& dir, const std::vector<uint32_t>& records) {
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  SMSDesc d;
  ASSERT_EQ(SMSOpen(d, "DEMO", false), 1);
  for (uint32_t r : records) {
    EXPECT_TRUE(SMSGetRec(d, r)) << "record " << r;
    EXPECT_EQ(rec_u16(d, kRecFlags) & kRecHandedOut, 0) << "record " << r;
  }
  SMSClose(d);
  reset_all_state();
}

// The demo job's journal events of a class (0: every event), in the
// journal's order.
inline std::vector<TraEvent> journal_events(const TempDir& dir, int event_class) {
  std::vector<TraEvent> out;
  TraFile f;
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  tra_attach(f, "DEMO");
  uint32_t next = tra_next_record(f);
  for (uint32_t r = 2; r < next; ++r) {
    TraEvent e;
    if (tra_read(f, r, e) && (event_class == 0 || e.event_class == event_class)) out.push_back(e);
  }
  tra_close(f);
  reset_all_state();
  return out;
}

inline std::vector<uint32_t> handed_records(const TempDir& dir) {
  std::vector<uint32_t> out;
  for (const TraEvent& e : journal_events(dir, kTraHandOver)) out.push_back(static_cast<uint32_t>(e.value[0]));
  return out;
}

// A telephone station at S3 that takes a record, reports no answer for it
// and the next `calls` - 1, and stops at the last, which it gives back: the
// records handed out to it, from the journal.
inline std::vector<uint32_t> telephone_calls(const TempDir& dir, int calls) {
  size_t before = handed_records(dir).size();
  std::string input = "1\n";
  for (int i = 1; i < calls; ++i) input += "16\n";
  ProcessResult station = run_in_child([&] { return run_program_here(dir.path(), "S3", "PHONE.CMD"); }, input + "stop\n");
  EXPECT_EQ(station.exit_code, 0) << station.output;
  std::vector<uint32_t> handed = handed_records(dir);
  handed.erase(handed.begin(), handed.begin() + static_cast<std::ptrdiff_t>(before));
  EXPECT_EQ(handed.size(), static_cast<size_t>(calls)) << station.output;
  return handed;
}

// Section n of a sample record of the demo job.
inline std::string section_of(const TempDir& dir, uint32_t record, int section) {
  reset_all_state();
  rt_config().config_dir = dir.path();
  job_state().data_path[4] = dir.path();
  std::string text;
  SMSDesc d;
  if (SMSOpen(d, "DEMO", false) == 1 && SMSGetRec(d, record)) SMSFileRec(d, section, text);
  SMSClose(d);
  reset_all_state();
  return text;
}

// Item n of a sample record's PARM_ section.
inline std::string parm_item_of(const TempDir& dir, uint32_t record, uint16_t item) {
  return vec_take(taglist_get(item, vec_copy(section_of(dir, record, kSecParm))));
}

// The telephone number of a sample record (the first item of its CATI_
// section).
inline std::string telephone_of(const TempDir& dir, uint32_t record) {
  std::string cati = section_of(dir, record, kSecCati);
  return cati.substr(0, cati.find(';'));
}

// A copy of the demo installation with a questionnaire of the test's own
// and the command files of a server and of a telephone station.
inline void telephone_demo(const TempDir& dir, const std::vector<std::string>& questionnaire) {
  dir.copy_demo();
  put_file(dir.path() + "DEMO.VQ", vq_from_lines(questionnaire).bytes());
  put_file(dir.path() + "SERVER.CMD", "SERVER\n");
  put_file(dir.path() + "PHONE.CMD", "ENTRY INTERVIEW PHONE\n");
}

// Setting n of the installation (its DEFAULT.SRF, record n: the type word,
// then the value) set for every station: type 2 a number, 1 a flag.
inline void installation_setting(const TempDir& dir, int n, uint16_t type, int32_t value) {
  std::string f = read_file(dir.path() + "DEFAULT.SRF");
  size_t at = 128 * static_cast<size_t>(n);
  if (f.size() < at + 128) f.resize(at + 128, '\0');
  le_put_u16(f.data(), at, type);
  le_put_i32(f.data(), at + 2, value);
  put_file(dir.path() + "DEFAULT.SRF", f);
}
inline void installation_number(const TempDir& dir, int n, int32_t value) { installation_setting(dir, n, 2, value); }
inline void installation_flag_on(const TempDir& dir, int n) { installation_setting(dir, n, 1, 1); }

}  // namespace zq::test
