// Whether this build runs under the sanitizers, which make heavy trials many
// times slower: those trials run fewer rounds there.
#pragma once

namespace zq::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// The rounds a heavy trial runs: `normal`, or `sanitized` under the sanitizers.
constexpr int sanitized_rounds(int normal, int sanitized) { return kSanitized ? sanitized : normal; }

}  // namespace zq::test
