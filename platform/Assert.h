#pragma once

#include <cstdio>
#include <cstdlib>

// SORAMIKA_ASSERT(condition) states an invariant of the code. Debug and
// sanitizer builds check it and abort with the place when it is broken, so
// that a fault shows where it happens instead of as a wrong pixel later; an
// optimised build takes it as given and may optimise with it.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SORAMIKA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SORAMIKA_SANITIZED 1
#endif

#if !defined(NDEBUG) || defined(SORAMIKA_SANITIZED)
#define SORAMIKA_ASSERT(condition) \
  ((condition) ? void(0) : AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define SORAMIKA_ASSERT(condition) ((condition) ? void(0) : __builtin_unreachable())
#endif

[[noreturn, gnu::cold]] inline void AssertionFailed(const char* condition, const char* file,
                                                    int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::abort();
}
