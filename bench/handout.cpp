// The price of a hand-out: fifty telephone stations and two servers (the
// program itself, in forked processes on a copy of the demo installation
// whose clock stands on a Monday morning) take records one after another
// and report each as not answered, against the bare transactions those
// calls need, run by two processes back to back. For every call the bare
// side does, as the queue and the server do it, a hand-out and the report
// of its outcome, each as: the request written and its pending bit set
// under the lock of record 0, the pick (the bit marked in service), the
// sample transaction with its journal event (the record taken out of its
// list and marked at a station; for the report, filed in list 16), and
// the reply, with the bits cleared. The two sides run in turns; each round
// prints the seconds a call takes on both sides, our hand-outs a second and
// the longest a station waited from its report to the next record on its
// screen.
//
//   bench_handout [calls] [rounds] [directory]
//
// calls: the calls of a round on each side (2000 by default); rounds: 3;
// directory: where both sides' installations are made (/tmp by default;
// /dev/shm keeps them in memory, so that no sync waits for a disk).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/install.h"
#include "runtime/core/bytes.h"
#include "runtime/core/rtconfig.h"
#include "runtime/files/channels.h"
#include "runtime/net/locks.h"
#include "runtime/net/netshell.h"
#include "runtime/net/semaphores.h"
#include "sample/comms/commsfile.h"
#include "sample/files/smsfile.h"
#include "sample/files/subsample.h"
#include "sample/lists/skiplist.h"
#include "shell/core/jobs.h"
#include "shell/core/program.h"
#include "shell/journal/journal.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/vq_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStations = 50;
constexpr int kFirstUser = 10;  // station n signs on as user kFirstUser + n
constexpr int kServers = 2;
constexpr int kNoAnswer = 16;

std::string g_where = "/tmp";  // where the installations are made

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void put_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void fail(const std::string& why) {
  std::fprintf(stderr, "bench_handout: %s\n", why.c_str());
  std::exit(1);
}

void run_tool(const std::string& tool, const std::string& out, const std::string& source) {
  std::string command = tool + " -o '" + out + "' '" + source + "' >/dev/null";
  if (std::system(command.c_str()) != 0) fail("could not run " + tool);
}

// A copy of the demo installation with a sample of fresh records (in the
// nameless sub-sample 0, or in sub-samples 1 and 2 for the bare side's two
// processes) and a register of one interviewer per station.
std::string installation(const std::string& name, int records, bool two_subsamples) {
  std::string tmpl = g_where + "/zq-bench-handout-" + name + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) fail("no temporary directory");
  std::string dir = tmpl + "/";
  std::filesystem::copy(std::string(ZQ_DEMO_DIR), dir, std::filesystem::copy_options::recursive);
  std::string sample = "SAMPLE DEMO\n";
  if (two_subsamples) {
    sample += "subsample 1 First\nsubsample 2 Second\n";
    for (int s = 1; s <= 2; ++s)
      sample += "records " + std::to_string(records / 2 + 1) + " " + std::to_string(s) + " 0 0 0 01632 " +
                std::to_string(s * 300000) + ";Resident;Leeds\n";
  } else {
    sample += "records " + std::to_string(records) + " 0 0 0 0 01632 700000;Resident;Leeds\n";
  }
  put_file(dir + "LOAD.txt", sample);
  run_tool(ZQ_ZQSMS, dir + "DEMO.SMS", dir + "LOAD.txt");
  // The sign-on lists the users by name: the servers' first, then station
  // n at line n + 1.
  std::string users = "GROUP 1 Supervisors: SERVER\nGROUP 2 Interviewers: JOB ENTRY\nUSER 2 Server: Supervisors\n";
  for (int n = 1; n <= kStations; ++n) {
    char user[16];
    std::snprintf(user, sizeof user, "Station %02d", n);
    users += "USER " + std::to_string(kFirstUser + n) + " " + user + ": Interviewers\n";
  }
  put_file(dir + "USERS.txt", users);
  run_tool(ZQ_ZQBND, dir + "DEFAULT.BND", dir + "USERS.txt");
  // The interview of a call: a questionnaire of one question (the demo
  // ships its specification only).
  using namespace zq::test;
  put_file(dir + "DEMO.VQ", vq_from_lines({q(1, "", "Colour"), c(1), c(2), c(3)}).bytes());
  put_file(dir + "SERVER.CMD", "SERVER\n");
  put_file(dir + "PHONE.CMD", "ENTRY INTERVIEW PHONE\n");
  return dir;
}

// ---- Our side ----

// The program in a forked process at station n, reading its input from a
// pipe and writing what it shows into another.
struct Station {
  pid_t pid = -1;
  int input = -1, output = -1;
  std::string seen;             // what it showed since its last answer
  Clock::time_point answered{};  // when it was last answered
  bool first = true, stopping = false, ended = false;
};

Station start(const std::string& dir, const std::string& station, const std::string& command_file) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) fail("no pipe");
  std::fflush(nullptr);
  Station s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    setenv("TZ", "UTC0", 1);
    tzset();
    unsetenv("ZQ");
    zq::test::FixedClock clock(zq::test::local_seconds(2024, 7, 15, 10, 0));
    zq::program_install();
    std::vector<std::string> words = {dir + "zq", "P", dir, station, "MENU:" + command_file};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    _exit(zq::program_main(static_cast<int>(words.size()), argv.data()));
  }
  close(in[0]);
  close(out[1]);
  s.input = in[1];
  s.output = out[0];
  fcntl(s.output, F_SETFL, O_NONBLOCK);
  return s;
}

void say(Station& s, const std::string& text) { (void)!write(s.input, text.data(), text.size()); }

// Reads what a station showed; false at the end of its output.
bool take_output(Station& s) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(s.output, buffer, sizeof buffer);
    if (n > 0) {
      s.seen.append(buffer, static_cast<size_t>(n));
      continue;
    }
    return !(n == 0);
  }
}

void end(Station& s) {
  close(s.input);
  close(s.output);
  waitpid(s.pid, nullptr, 0);
  s.ended = true;
}

struct Figures {
  double per_call = 0, longest = 0, per_second = 0;
};

// Our round: the calls answered at the stations' call screens.
Figures ours(const std::string& dir, int calls) {
  std::vector<Station> servers, stations;
  // The servers open the job before the stations join it. Their user's
  // right to SERVER asks for a code: the first sign-on chooses it.
  for (int k = 0; k < kServers; ++k) {
    servers.push_back(start(dir, "S" + std::to_string(201 + k), "SERVER.CMD"));
    Station& s = servers.back();
    say(s, k == 0 ? "1\nhandout\nhandout\n" : "1\nhandout\n");
    while (s.seen.find("served.") == std::string::npos) {
      if (!take_output(s)) fail("a server ended: " + s.seen);
      usleep(10000);
    }
  }
  Clock::time_point t0 = Clock::now();
  for (int n = 1; n <= kStations; ++n) {
    stations.push_back(start(dir, "S" + std::to_string(n), "PHONE.CMD"));
    say(stations.back(), std::to_string(n + 1) + "\n");
    stations.back().answered = Clock::now();
  }
  int answered = 0, measured = 0, running = kStations;
  double longest = 0;
  Clock::time_point first_answer{};
  std::vector<pollfd> fds(kStations);
  while (running > 0) {
    for (int i = 0; i < kStations; ++i) fds[static_cast<size_t>(i)] = {stations[static_cast<size_t>(i)].ended ? -1 : stations[static_cast<size_t>(i)].output, POLLIN, 0};
    poll(fds.data(), fds.size(), 1000);
    // The servers' lines are read and let go: a full pipe would stop them.
    for (Station& s : servers) {
      take_output(s);
      s.seen.clear();
    }
    for (Station& s : stations) {
      if (s.ended) continue;
      bool open = take_output(s);
      size_t at = s.seen.find("What happened");
      if (at != std::string::npos) {
        Clock::time_point now = Clock::now();
        s.seen.erase(0, at + 13);
        if (s.stopping || answered >= calls) {
          say(s, "stop\n");
          s.stopping = true;
        } else {
          if (!s.first) {
            longest = std::max(longest, seconds(now - s.answered));
            ++measured;
          } else if (first_answer == Clock::time_point{}) {
            first_answer = now;
          }
          s.first = false;
          say(s, std::to_string(kNoAnswer) + "\n");
          s.answered = now;
          ++answered;
        }
      }
      if (!open) {
        end(s);
        --running;
      }
    }
  }
  Clock::time_point t1 = Clock::now();
  for (Station& s : servers) {
    say(s, "leave\n");
    end(s);
  }
  Figures f;
  f.per_call = seconds(t1 - first_answer) / std::max(answered, 1);
  f.per_second = answered / seconds(t1 - t0);
  f.longest = longest;
  (void)measured;
  return f;
}

// ---- The bare side ----

// A forked bare process starts afresh as a station on the network, as the
// program does: its transactions go through the redo log, each commit
// synced before it returns, and its locks are the coordination layer's.
void process_reset(int station) {
  zq::net_reset();
  zq::semaphores_reset();
  zq::locks_reset();
  zq::channels_reset();
  zq::sample_state_reset();
  zq::rt_config().station = station;
  zq::rt_config().network = true;
}

size_t entry(int n) { return static_cast<size_t>(4 * n); }

// Under the lock of record 0, in a transaction: the bits of records given
// changed for the client (and the server, for record 7).
void bits(zq::SMSDesc& q, std::initializer_list<uint32_t> records, int client, int server, uint32_t bit, bool set) {
  zq::SMSRawLock(q, 0);
  {
    zq::SmsTransaction t(q);
    for (uint32_t rec : records) {
      zq::sms_raw_read(q, rec);
      for (int n : {client, server}) {
        if (n == server && rec != zq::kCommsInService) continue;
        uint32_t v = zq::le_u32(q.buffer(), entry(n));
        zq::le_put_u32(q.buffer(), entry(n), set ? v | bit : v & ~bit);
      }
      zq::sms_raw_write(q, rec);
    }
  }
  zq::SMSRawUnlock(q, 0);
}

// One request of the client, served: written, posted, picked, its sample
// transaction, answered.
template <class F>
void request(zq::SMSDesc& q, int client, int server, int task, uint32_t record, F sample_transaction) {
  uint32_t bit = 1u << (task - 1);
  zq::acess_q(q, 0, 2, client, task, 0, 0);
  zq::SMSBlankRec(q);
  zq::rec_put_u32(q, zq::kReqRecord, record);
  zq::acess_q(q, 0, 1, client, task, 0, 0);
  bits(q, {zq::kCommsPending}, client, server, bit, true);
  bits(q, {zq::kCommsInService}, client, server, bit, true);
  sample_transaction();
  zq::acess_q(q, 1, 2, client, task, server, 0);
  zq::acess_q(q, 1, 1, client, task, server, -2);
  bits(q, {zq::kCommsPending, zq::kCommsRepeated, zq::kCommsInService}, client, server, bit, false);
}

void bare_process(const std::string& dir, int p, int calls) {
  process_reset(210 + p);
  zq::rt_config().config_dir = dir;
  zq::JobState& j = zq::job_state();
  for (int k : {1, 2, 4, 8}) j.data_path[k] = dir;
  j.job_name = "DEMO";
  zq::net_start();
  zq::SMSDesc q, d;
  if (zq::comms_open(q, 0) != 1 || zq::SMSOpen(d, "DEMO", false) != 1) fail("bare side: files not opened");
  if (!d.journal.channel) zq::tra_attach(d.journal, "DEMO");
  zq::SMSSubsample(d, static_cast<uint16_t>(p), 0);
  int client = p, server = 200 + p;
  zq::TraOutcome o;
  for (int i = 0; i < calls; ++i) {
    uint32_t r = 0;
    request(q, client, server, 1, 10, [&] {
      zq::SmsTransaction t(d);
      zq::SkipWalker w;
      r = zq::SkipWalkFirst(d, 0, w);
      zq::SkipWalkClose(d, w);
      zq::SkipPreds preds;
      if (!r || !zq::SkipLockLocate(d, r, preds) || !zq::SkipUnlink(d, r, preds)) fail("bare side: no record");
      zq::SMSLockExcl(d, r);
      zq::SMSGetRec(d, r);
      zq::put_dat(d, r);
      o.record = r;
      zq::tra_outcome(d.journal, zq::kTraHandOver, o);
      zq::SMSUnlock(d, r);
    });
    request(q, client, server, kNoAnswer, r, [&] {
      zq::SmsTransaction t(d);
      zq::SMSLockExcl(d, r);
      zq::SMSGetRec(d, r);
      zq::put_dat(d, r);
      zq::SkipMoveLink(d, r, kNoAnswer);
      zq::tra_outcome(d.journal, kNoAnswer, o);
      zq::SMSUnlock(d, r);
    });
  }
  zq::SMSClose(d);
  zq::comms_close(q);
  zq::net_stop();
}

double bare(const std::string& dir, int calls) {
  Clock::time_point t0 = Clock::now();
  std::vector<pid_t> pids;
  std::fflush(nullptr);
  for (int p = 1; p <= kServers; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      bare_process(dir, p, calls / kServers);
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a bare process failed");
  }
  return seconds(Clock::now() - t0) / calls;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (argc > 3) g_where = argv[3];
  if (calls < kStations || rounds < 1) fail("usage: bench_handout [calls >= 50] [rounds] [directory]");
  std::printf("installations in %s; both sides commit through the redo log, each commit synced\n", g_where.c_str());
  signal(SIGPIPE, SIG_IGN);
  std::vector<double> ours_best, bare_best;
  double best_ours = 1e9, best_bare = 1e9;
  for (int round = 1; round <= rounds; ++round) {
    std::string ours_dir = installation("ours", calls + 2 * kStations, false);
    Figures f = ours(ours_dir, calls);
    std::filesystem::remove_all(ours_dir);
    std::printf("round %d ours: %.3f ms a call, %.0f hand-outs a second, longest wait %.3f s\n", round,
                1000 * f.per_call, f.per_second, f.longest);
    std::string bare_dir = installation("bare", calls + 2 * kStations, true);
    double b = bare(bare_dir, calls);
    std::filesystem::remove_all(bare_dir);
    std::printf("round %d baseline: %.3f ms a call\n", round, 1000 * b);
    std::fflush(stdout);
    best_ours = std::min(best_ours, f.per_call);
    best_bare = std::min(best_bare, b);
  }
  std::printf("ratio: %.2f (ours / baseline)\n", best_ours / best_bare);
  return 0;
}
