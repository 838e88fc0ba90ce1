// The DOS extended error of a failed file operation: error, class, action and
// locus, as the file-error reports show them, mapped from errno in one table.
#pragma once

#include <cstdint>
#include <string>

namespace zq {

// Codes of the DOS extended error that the reports and the retry rules use.
enum : uint16_t {
  kDosFileNotFound = 0x02,
  kDosAccessDenied = 0x05,
  kDosWriteProtected = 0x13,
  kDosGeneralFailure = 0x1F,
  kDosSharingViolation = 0x20,
  kDosLockViolation = 0x21,
  kDosDiskFull = 0x27,
};
enum : uint8_t { kClassLocked = 0x0A };
enum : uint8_t { kActionRetry = 1, kActionDelayRetry = 2 };

struct DosError {
  uint16_t error = 0;
  uint8_t error_class = 0;
  uint8_t action = 0;
  uint8_t locus = 0;
};

// The extended error for an errno value (anything unknown: general failure).
DosError dos_error_of(int err);
// Its error code alone; 0 for no error.
int dos_error_code(int err);

// The system's text for an errno value.
std::string system_error_text(int err);

}  // namespace zq
