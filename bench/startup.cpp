// The system calls of a start-up: the program on a copy of the demo
// installation (no user register, so nobody signs on), started without a
// terminal and told QUIT at once (its second start there), against a program that opens, reads whole
// and closes each of the files the program opened once. Both are counted from their
// exec to their exit by tracing them; the files come from the program's own
// opens. Counts, not times, so one run of each is enough.
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Count {
  long calls = 0;
  std::map<long, long> by_number;     // system call number: how many
  std::vector<std::string> opened;    // paths of the successful opens, in order
};

std::string read_child_string(pid_t pid, unsigned long addr) {
  std::string s;
  char buf[256];
  while (s.size() < 4096) {
    iovec local{buf, sizeof buf}, remote{reinterpret_cast<void*>(addr + s.size()), sizeof buf};
    ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 0) return s;
      s += buf[i];
    }
  }
  return s;
}

// Runs argv with input on its standard input and output thrown away, and
// counts every system call it makes.
Count trace(const std::vector<std::string>& argv, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) std::exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  if (write(in[1], input.data(), input.size()) < 0) std::perror("write");
  close(in[1]);
  Count count;
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at the exec
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  bool entering = true;
  long number = -1;
  std::string path;
  for (;;) {
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
#if defined(__x86_64__)
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    if (entering) {
      number = static_cast<long>(regs.orig_rax);
      ++count.calls;
      ++count.by_number[number];
      path = number == SYS_openat ? read_child_string(pid, regs.rsi) : std::string();
    } else if (number == SYS_openat && static_cast<long>(regs.rax) >= 0) {
      count.opened.push_back(path);
    }
#else
    if (entering) ++count.calls;
#endif
    entering = !entering;
  }
  return count;
}

// The baseline's work: each file opened, read whole in one call, closed.
int open_and_read(int argc, char** argv) {
  std::vector<char> buf;
  for (int i = 2; i < argc; ++i) {
    int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      buf.resize(static_cast<size_t>(st.st_size));
      if (read(fd, buf.data(), buf.size()) < 0) std::perror(argv[i]);
    }
    close(fd);
  }
  return 0;
}

// The files the program opened (names relative to a directory it opened are
// the installation's), each once, without the shared libraries (the
// baseline loads its own).
std::vector<std::string> installation_files(const Count& c, const std::string& dir) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const std::string& p : c.opened) {
    std::string full = p.empty() || p[0] == '/' ? p : dir + p;
    if (full.rfind("/lib", 0) == 0 || full.rfind("/usr/lib", 0) == 0 || full == "/etc/ld.so.cache") continue;
    if (seen.insert(full).second) files.push_back(full);  // each file once
  }
  return files;
}

void print_top(const Count& c) {
  std::vector<std::pair<long, long>> top;
  for (auto [n, k] : c.by_number) top.push_back({k, n});
  std::sort(top.rbegin(), top.rend());
  std::printf("  most frequent (system call number: count):");
  for (size_t i = 0; i < top.size() && i < 6; ++i) std::printf(" %ld: %ld", top[i].second, top[i].first);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--open-and-read") return open_and_read(argc, argv);
  // A copy of the demo installation, as the tests make it.
  fs::path dir = fs::temp_directory_path() / ("zq-bench-startup-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(ZQ_DEMO_DIR, dir, fs::copy_options::recursive);
  fs::remove(dir / "DEFAULT.BND");
  std::string inst = dir.string() + "/";

  // The first start on the copy is the first since a restart of the machine
  // for it (the stations' redo logs are looked for); the figure is the next.
  Count first = trace({ZQ_PROGRAM, "P", inst}, "QUIT\n");
  Count ours = trace({ZQ_PROGRAM, "P", inst}, "QUIT\n");
  std::vector<std::string> args = {fs::canonical("/proc/self/exe").string(), "--open-and-read"};
  for (const std::string& f : installation_files(ours, inst)) args.push_back(f);
  Count base = trace(args, "");

  std::printf("first start on a new installation: %ld system calls (%.2f of the baseline)\n", first.calls,
              static_cast<double>(first.calls) / static_cast<double>(base.calls));
  std::printf("start-up and QUIT: %ld system calls, %zu opens\n", ours.calls, ours.opened.size());
  print_top(ours);
  std::printf("opening and reading the same %zu files: %ld system calls\n", args.size() - 2, base.calls);
  std::printf("ratio: %.2f (ours / baseline)\n", static_cast<double>(ours.calls) / static_cast<double>(base.calls));
  fs::remove_all(dir);
  return 0;
}
