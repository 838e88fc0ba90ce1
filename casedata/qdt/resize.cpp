// Re-indexing a case data file for more cases (qdt.h), done on the file's
// bytes while no other process has it open, and put in place by a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "casedata/qdt/qdt_internal.h"
#include "runtime/core/bytes.h"
#include "runtime/net/netshell.h"

namespace zq {

namespace {

using namespace qdt_detail;

// A file descriptor closed at scope end.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool read_all(int fd, std::vector<unsigned char>& out, size_t size) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t got = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool write_all(int fd, const std::vector<unsigned char>& in) {
  size_t done = 0;
  while (done < in.size()) {
    ssize_t put = ::write(fd, in.data() + done, in.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// The file's records in memory, numbered from 1 as on the disk.
struct Image {
  std::vector<unsigned char> bytes;
  uint32_t length = 0, n = 0;
  unsigned char* rec(uint32_t r) { return bytes.data() + static_cast<size_t>(r - 1) * length; }
  uint32_t records() const { return static_cast<uint32_t>(bytes.size() / length); }
};

// The highest case the index holds (0: none).
int64_t highest_case(Image& im, uint32_t tops) {
  int64_t best = 0;
  for (uint32_t j = 0; j < tops; ++j)
    for (uint32_t k = 0; k < im.n; ++k) {
      uint32_t second = le_u32(im.rec(j + 2), kAtEntries + 4 * k);
      if (second < 3 || second > im.records()) continue;
      for (uint32_t e = 0; e < im.n; ++e)
        if (le_u32(im.rec(second), kAtEntries + 4 * e) != 0)
          best = static_cast<int64_t>(j) * im.n * im.n + static_cast<int64_t>(k) * im.n + e + 1;
    }
  return best;
}

// Moves second-level index record r to the end of the image: the top-level
// entry that names it and the back link of each of its cases follow it.
bool move_second(Image& im, uint32_t r, uint32_t tops) {
  unsigned char* old = im.rec(r);
  uint32_t top = le_u32(old, kAtBack);
  if (le_u16(old, kAtKind) != kQdtIndex || le_u32(old, kAtLink) != 0 || top < 2 || top >= tops + 2) return false;
  int entry = -1;
  for (uint32_t k = 0; k < im.n && entry < 0; ++k)
    if (le_u32(im.rec(top), kAtEntries + 4 * k) == r) entry = static_cast<int>(k);
  if (entry < 0) return false;
  uint32_t to = im.records() + 1;
  std::vector<unsigned char> copy(old, old + im.length);
  im.bytes.insert(im.bytes.end(), copy.begin(), copy.end());
  le_put_u32(im.rec(top), kAtEntries + 4 * static_cast<uint32_t>(entry), to);
  for (uint32_t e = 0; e < im.n; ++e) {
    uint32_t first = le_u32(copy.data(), kAtEntries + 4 * e);
    if (first == 0) continue;
    if (first > im.records() || le_u16(im.rec(first), kAtKind) != kQdtFirst || le_u32(im.rec(first), kAtBack) != r)
      return false;
    le_put_u32(im.rec(first), kAtBack, to);
  }
  std::memset(im.rec(r), 0, im.length);
  return true;
}

// True while this process alone has the file open. A write lease is granted
// only to a file no other descriptor has open, and it is broken (the opener
// waits) when one opens it while it is held, which the lease's state shows.
bool alone(int fd) { return fcntl(fd, F_GETLEASE) == F_WRLCK; }

}  // namespace

QdtResize qdt_resize(const std::string& path, int32_t cases) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));  // a write lease wants a writable descriptor
  struct stat st {};
  if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return QdtResize::kDamaged;
  // An opener's wait for the lease's break is told by a signal: ignored, so
  // that it ends nothing; the lease's state is looked at instead.
  struct sigaction ignore {}, was {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &was);
  struct Restore {
    int fd;
    struct sigaction was;
    ~Restore() {
      fcntl(fd, F_SETLEASE, F_UNLCK);
      sigaction(SIGIO, &was, nullptr);
    }
  } restore{fd.fd, was};
  if (fcntl(fd.fd, F_SETLEASE, F_WRLCK) != 0) return QdtResize::kInUse;

  Image im;
  unsigned char head[kQdtHeaderView];
  if (st.st_size < kQdtHeaderView || ::pread(fd.fd, head, sizeof head, 0) != kQdtHeaderView) return QdtResize::kDamaged;
  im.length = le_u16(head, kAtLength);
  if (im.length < 32 || im.length % 4 != 0) return QdtResize::kDamaged;
  im.n = im.length / 4 - 4;
  uint32_t next = le_u32(head, kAtNext);
  if (next < 3 || static_cast<uint64_t>(st.st_size) != static_cast<uint64_t>(next - 1) * im.length ||
      le_u16(head, kAtHeaderDue) != 0)
    return QdtResize::kDamaged;
  if (!read_all(fd.fd, im.bytes, static_cast<size_t>(st.st_size))) return QdtResize::kFailed;

  uint32_t tops = 0;
  for (uint32_t t = 2; t < next && le_u16(im.rec(t), kAtKind) == kQdtIndex && le_u32(im.rec(t), kAtLink) == t + 1 &&
                       le_u32(im.rec(t), kAtBack) == t - 1;
       ++t)
    ++tops;
  if (tops == 0) return QdtResize::kDamaged;
  uint32_t limit = le_u32(im.rec(1), kAtMaxCase);
  int64_t count = limit != 0 ? static_cast<int64_t>(limit) : highest_case(im, tops);
  if (cases <= count) return QdtResize::kNotAbove;

  uint64_t n2 = static_cast<uint64_t>(im.n) * im.n;
  uint32_t wanted = static_cast<uint32_t>((static_cast<uint64_t>(cases) - 1) / n2 + 1);
  for (uint32_t r = tops + 2; r < wanted + 2; ++r)
    if (r <= im.records() && !move_second(im, r, tops)) return QdtResize::kCannotMove;
  for (uint32_t t = tops + 2; t < wanted + 2; ++t) {
    if (t > im.records()) im.bytes.resize(static_cast<size_t>(t) * im.length, 0);
    unsigned char* top = im.rec(t);
    std::memset(top, 0, im.length);
    le_put_u16(top, kAtKind, kQdtIndex);
    le_put_u32(top, kAtLink, t + 1);
    le_put_u32(top, kAtBack, t - 1);
    // Entries 0: the second-level records are made as their first cases come.
  }
  unsigned char* h = im.rec(1);
  le_put_u32(h, kAtNext, im.records() + 1);
  le_put_u32(h, kAtMaxCase, static_cast<uint32_t>(cases));
  le_put_u32(h, kAtChanges, le_u32(h, kAtChanges) + 1);

  // Beside the old file, on the disk, then renamed over it; a copy that a
  // killed run left is written over by the next.
  std::string beside = path + ".new";
  {
    Fd out(::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 07777));
    if (out.fd < 0) return QdtResize::kFailed;
    if (!write_all(out.fd, im.bytes) || fsync(out.fd) != 0) {
      ::unlink(beside.c_str());
      return QdtResize::kFailed;
    }
  }
  if (!alone(fd.fd)) {
    ::unlink(beside.c_str());
    return QdtResize::kInUse;
  }
  if (::rename(beside.c_str(), path.c_str()) != 0) {
    ::unlink(beside.c_str());
    return QdtResize::kFailed;
  }
  std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.find_last_of('/') + 1);
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd >= 0) fsync(d.fd);
  return QdtResize::kDone;
}

QdtResize qdt_resize_own(const std::string& path, int32_t cases) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return qdt_resize(path, cases);
  NetFileId id{static_cast<uint64_t>(target.st_dev), static_cast<uint64_t>(target.st_ino)};
  struct Closed {
    QdtHandle* h;
    std::string path;
    int kind, access;
  };
  std::vector<Closed> closed;
  for (QdtHandle& h : qdt_state().job_files) {
    struct stat st {};
    if (h.channel == 0 || ::stat(h.path.c_str(), &st) != 0 || st.st_dev != target.st_dev || st.st_ino != target.st_ino)
      continue;
    // A case or the header held: its holder goes on with it after the
    // command, and the file must not change under it.
    if (h.held_case != 0 || h.header_depth > 0) return QdtResize::kInUse;
    closed.push_back({&h, h.path, h.kind, h.job_access != 0 ? 1 : 0});
  }
  if (tts_in_transaction()) return QdtResize::kInUse;
  for (const Closed& c : closed) qdt_close(*c.h);
  QdtResize result = net_let_go_of_file(id) ? qdt_resize(path, cases) : QdtResize::kInUse;
  for (const Closed& c : closed) (void)qdt_open_file(*c.h, c.path, c.access, c.kind);
  return result;
}

}  // namespace zq
