// errno to DOS extended error, class, action and locus.
//
// Classes: 1 out of resource, 2 temporary, 3 authorization, 5 hardware,
// 6 system, 7 application, 8 not found, 0x0A locked, 0x0B media, 0x0C exists,
// 0x0D unknown. Actions: 1 retry, 2 delay and retry, 3 ask the user again,
// 4 abort after clean-up, 7 retry after the user intervenes. Loci: 1 unknown,
// 2 disk, 3 network, 5 memory.
#include "runtime/files/doserr.h"

#include <cerrno>
#include <cstring>

namespace zq {

namespace {

struct ErrnoRow {
  int err;
  DosError dos;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, {kDosFileNotFound, 0x08, 3, 2}},
    {ENOTDIR, {0x03, 0x08, 3, 2}},          // path not found
    {ENAMETOOLONG, {0x03, 0x08, 3, 2}},
    {ELOOP, {0x03, 0x08, 3, 2}},
    {EMFILE, {0x04, 0x01, 4, 1}},           // too many open files
    {ENFILE, {0x04, 0x01, 4, 1}},
    {EACCES, {kDosAccessDenied, 0x03, 3, 2}},
    {EPERM, {kDosAccessDenied, 0x03, 3, 2}},
    {EISDIR, {kDosAccessDenied, 0x03, 3, 2}},
    {ENOTEMPTY, {kDosAccessDenied, 0x03, 3, 2}},
    {EBADF, {0x06, 0x07, 4, 1}},            // invalid handle
    {ENOMEM, {0x08, 0x01, 4, 5}},           // insufficient memory
    {EINVAL, {0x57, 0x07, 4, 1}},           // invalid parameter
    {EROFS, {kDosWriteProtected, 0x0B, 7, 2}},
    {EIO, {kDosGeneralFailure, 0x05, 7, 2}},
    {ENOSPC, {kDosDiskFull, 0x01, 7, 2}},
    {EDQUOT, {kDosDiskFull, 0x01, 7, 2}},
    {EFBIG, {kDosDiskFull, 0x01, 4, 2}},
    {EAGAIN, {kDosLockViolation, kClassLocked, kActionDelayRetry, 2}},
    {EDEADLK, {kDosLockViolation, kClassLocked, kActionDelayRetry, 2}},
    {EBUSY, {kDosSharingViolation, kClassLocked, kActionDelayRetry, 2}},
    {ETXTBSY, {kDosSharingViolation, kClassLocked, kActionDelayRetry, 2}},
    {ENOLCK, {0x24, 0x01, kActionDelayRetry, 2}},  // sharing buffer overflow
    {EEXIST, {0x50, 0x0C, 3, 2}},           // file exists
    {EXDEV, {0x11, 0x07, 3, 2}},            // not the same device
    {ESPIPE, {0x19, 0x0B, 4, 2}},           // seek error
    {ENXIO, {0x15, 0x02, 7, 2}},            // drive not ready
    {ENODEV, {0x15, 0x02, 7, 2}},
    {EINTR, {kDosGeneralFailure, 0x02, kActionRetry, 1}},
    {ESTALE, {0x37, 0x02, 7, 3}},           // network device no longer exists
    {ETIMEDOUT, {0x3B, 0x02, kActionDelayRetry, 3}},  // unexpected network error
    {ENETDOWN, {0x3B, 0x02, kActionDelayRetry, 3}},
    {ENETUNREACH, {0x3B, 0x02, kActionDelayRetry, 3}},
    {EHOSTUNREACH, {0x3B, 0x02, kActionDelayRetry, 3}},
    {ECONNRESET, {0x3B, 0x02, kActionDelayRetry, 3}},
    {ECONNABORTED, {0x3B, 0x02, kActionDelayRetry, 3}},
    {ENOLINK, {0x3B, 0x02, kActionDelayRetry, 3}},
    {EREMOTEIO, {0x3B, 0x02, kActionDelayRetry, 3}},
};

constexpr DosError kUnknown = {kDosGeneralFailure, 0x0D, 4, 1};

}  // namespace

DosError dos_error_of(int err) {
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return row.dos;
  return kUnknown;
}

int dos_error_code(int err) { return err == 0 ? 0 : dos_error_of(err).error; }

std::string system_error_text(int err) {
  char buf[256];
  // The GNU strerror_r returns the text, which need not be in buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? text : "";
}

}  // namespace zq
