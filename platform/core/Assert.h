#pragma once

// Checks of programmer errors on per-frame paths (an empty handle dereferenced, a module that is
// not there). On in debug and sanitizer builds, compiled out otherwise; load-time and user-input
// errors are exceptions instead, so they are reported in every build.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define VANTOR_ASSERTS_ON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOR_ASSERTS_ON 1
#endif
#endif
#ifndef VANTOR_ASSERTS_ON
#define VANTOR_ASSERTS_ON 0
#endif

namespace platform::detail {
// Prints the failed check and where it is, then aborts.
[[noreturn]] void AssertionFailed(const char* condition, const char* message, const char* file,
                                  int line);
}  // namespace platform::detail

#if VANTOR_ASSERTS_ON
#define VANTOR_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0)     \
               : ::platform::detail::AssertionFailed(#condition, message, __FILE__, __LINE__))
#else
#define VANTOR_ASSERT(condition, message) static_cast<void>(0)
#endif
