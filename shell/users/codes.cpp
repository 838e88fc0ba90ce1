/*
 * Turns personal codes into salted Argon2id hashes and checks typed codes against them. Making and
 * matching share one derivation, which upper-cases the code and takes salt and costs from the hash
 * itself, so changing the shared parameters affects only hashes made afterwards. A hash travels
 * either as a "$argon2id$" text or as a record of the user register, which must be open for the
 * record functions. Costs are range-checked when a hash is read or parsed and again before
 * deriving.
 */
#include "shell/users/codes.h"

#include <sodium.h>

#include <cstring>
#include <string>

#include "runtime/core/bytes.h"
#include "shell/users/bnd.h"

namespace zq {

namespace {

CodeParams g_params;

// Code record fields (the record layout is in bnd.h).
constexpr int kAtAlgorithm = 6, kAtPasses = 8, kAtMemory = 12, kAtSalt = 16, kAtHash = 32, kAtOwner = 64;
constexpr uint32_t kMemoryMaxKib = 1024 * 1024;  // hashes asking more than 1 GiB are refused
constexpr uint32_t kPassesMax = 64;

// The static local makes sodium_init run once, on first use; a failure is remembered and every
// later derivation then returns false.
bool ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

// The upper limits keep a damaged record or a foreign text from demanding unbounded time or
// memory. The floor of 8 KiB is libsodium's own minimum of 8192 bytes.
bool params_sound(const CodeHash& h) {
  return h.algorithm == kCodeArgon2id && h.passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN && h.passes <= kPassesMax &&
         h.memory_kib >= 8 && h.memory_kib <= kMemoryMaxKib;
}

// The hash of the upper-cased code with the salt and parameters of h.
bool derive(const CodeHash& h, std::string_view code, unsigned char* out) {
  if (!ready() || !params_sound(h) || code.size() > 4096) return false;
  // Works on a private copy, which is wiped below whether or not the hashing succeeded. Only a to
  // z are folded, so "ab1" and "AB1" give the same hash.
  std::string up(code);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  int rc = crypto_pwhash(out, h.hash.size(), up.data(), up.size(), h.salt.data(), h.passes,
                         static_cast<size_t>(h.memory_kib) * 1024, crypto_pwhash_ALG_ARGON2ID13);
  code_wipe(up);
  return rc == 0;
}

// Consumes the prefix and the digits after it: "$m=65536,t=3" with "$m=" yields 65536 and leaves
// ",t=3". At most ten digits are taken, so v cannot overflow before the range test; an eleventh
// stays in s and fails the next match.
bool take_number(std::string_view& s, std::string_view prefix, uint32_t& out) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  uint64_t v = 0;
  size_t n = 0;
  while (n < s.size() && n < 10 && s[n] >= '0' && s[n] <= '9') v = v * 10 + static_cast<uint64_t>(s[n++] - '0');
  if (n == 0 || v > UINT32_MAX) return false;
  out = static_cast<uint32_t>(v);
  s.remove_prefix(n);
  return true;
}

template <size_t N>
bool take_base64(std::string_view text, std::array<unsigned char, N>& out) {
  size_t len = 0;
  // With no end pointer given, trailing characters are an error, as is output beyond N bytes; the
  // length test below catches text that is too short.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0)
    return false;
  return len == N;
}

}  // namespace

CodeParams& code_params() { return g_params; }
void code_params_reset() { g_params = CodeParams{}; }

void code_wipe(std::string& s) {
  // Zeroed before clear, which by itself only resets the length and leaves the characters in
  // memory.
  if (!s.empty()) sodium_memzero(s.data(), s.size());
  s.clear();
}

bool code_hash_make(std::string_view code, CodeHash& out) {
  if (!ready()) return false;
  out = CodeHash{};
  out.passes = g_params.passes;
  out.memory_kib = g_params.memory_kib;
  randombytes_buf(out.salt.data(), out.salt.size());
  return derive(out, code, out.hash.data());
}

// False means either a wrong code or a hash that could not be derived; callers cannot tell which.
// The comparison takes the same time wherever the bytes differ.
bool code_matches(const CodeHash& h, std::string_view typed) {
  std::array<unsigned char, 32> got{};
  bool ok = derive(h, typed, got.data()) && sodium_memcmp(got.data(), h.hash.data(), got.size()) == 0;
  sodium_memzero(got.data(), got.size());
  return ok;
}

bool code_hash_parse(std::string_view s, CodeHash& out) {
  out = CodeHash{};
  uint32_t version = 0, lanes = 0;
  if (!take_number(s, "$argon2id$v=", version) || version != 19) return false;
  if (!take_number(s, "$m=", out.memory_kib) || !take_number(s, ",t=", out.passes) ||
      !take_number(s, ",p=", lanes) || lanes != 1 || s.substr(0, 1) != "$")
    return false;
  s.remove_prefix(1);
  size_t dollar = s.find('$');
  if (dollar == std::string_view::npos) return false;
  return take_base64(s.substr(0, dollar), out.salt) && take_base64(s.substr(dollar + 1), out.hash) &&
         params_sound(out);
}

std::string code_hash_format(const CodeHash& h) {
  auto base64 = [](const auto& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    // The encoded length counts the terminating NUL, which must not end up inside the joined text:
    // 16 salt bytes need 22 characters plus one.
    out.resize(std::strlen(out.c_str()));
    return out;
  };
  return "$argon2id$v=19$m=" + std::to_string(h.memory_kib) + ",t=" + std::to_string(h.passes) + ",p=1$" +
         base64(h.salt) + "$" + base64(h.hash);
}

bool code_record_read(uint32_t record, uint16_t user, CodeHash& out) {
  // Tested here because bnd_get ends in a fatal error for a number outside the file, while this
  // function just returns false.
  if (record < kBndFirstRecord || record >= bnd_state().next_new) return false;
  BndRecord r;
  bnd_get(record, r, 9);
  // The owner must match too, so a link to another user's code record is refused.
  if (le_u16(r.data(), kBndAtKind) != kBndKindCode || le_u16(r.data(), kAtOwner) != user) return false;
  out.algorithm = le_u16(r.data(), kAtAlgorithm);
  out.passes = le_u32(r.data(), kAtPasses);
  out.memory_kib = le_u32(r.data(), kAtMemory);
  std::memcpy(out.salt.data(), r.data() + kAtSalt, out.salt.size());
  std::memcpy(out.hash.data(), r.data() + kAtHash, out.hash.size());
  return params_sound(out);
}

uint32_t code_record_write(const CodeHash& h, uint16_t user) {
  BndRecord r{};
  le_put_u16(r.data(), kBndAtKind, kBndKindCode);
  le_put_u16(r.data(), kAtAlgorithm, h.algorithm);
  le_put_u32(r.data(), kAtPasses, h.passes);
  le_put_u32(r.data(), kAtMemory, h.memory_kib);
  std::memcpy(r.data() + kAtSalt, h.salt.data(), h.salt.size());
  std::memcpy(r.data() + kAtHash, h.hash.data(), h.hash.size());
  le_put_u16(r.data(), kAtOwner, user);
  // The new record stays zero-filled until the put, and its kind of 0 makes code_record_read
  // refuse it meanwhile.
  uint32_t record = bnd_add();
  bnd_put(record, r, 12);
  return record;
}

}  // namespace zq
