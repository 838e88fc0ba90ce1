// Personal codes: never kept, only a salted slow hash of each (Argon2id),
// in a code record of the register that the user's record names. A code is
// hashed as it is compared: upper-cased first, so that codes stay free of
// case. Hashes are compared in constant time. The typed code lives only in
// the caller's buffer, which is wiped after use, never in a string vector.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

constexpr int kCodeMax = 16;          // characters of a personal code
constexpr uint16_t kCodeArgon2id = 2;

struct CodeHash {
  uint16_t algorithm = kCodeArgon2id;
  uint32_t passes = 0;
  uint32_t memory_kib = 0;
  std::array<unsigned char, 16> salt{};
  std::array<unsigned char, 32> hash{};
};

// The parameters new hashes are made with (a test may make them cheaper).
struct CodeParams {
  uint32_t passes = 2;             // the library's interactive level
  uint32_t memory_kib = 64 * 1024;
};
CodeParams& code_params();
void code_params_reset();

// A new hash of the code with a fresh salt; false when the library fails.
bool code_hash_make(std::string_view code, CodeHash& out);
// True when the typed code is the hashed one.
bool code_matches(const CodeHash& h, std::string_view typed);
// An encoded Argon2id hash ("$argon2id$v=19$m=<KiB>,t=<passes>,p=1$<salt>$<hash>",
// base64 without padding, a 16-byte salt and 32-byte hash), as an import
// carries it; false for anything else (a code in clear among them).
bool code_hash_parse(std::string_view encoded, CodeHash& out);
// The hash in that encoded form, as an export writes it.
std::string code_hash_format(const CodeHash& h);

// The code record of a user; false when the record is not one, or not that
// user's.
bool code_record_read(uint32_t record, uint16_t user, CodeHash& out);
// A new code record for the user (its number).
uint32_t code_record_write(const CodeHash& h, uint16_t user);

// Wipes a buffer that held a code.
void code_wipe(std::string& s);

}  // namespace zq
