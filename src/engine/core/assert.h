#pragma once
// Checks of the engine's own invariants. They run in debug and sanitizer builds, where a
// broken invariant should stop at the line that found it; release builds compile them out.
#if defined(QUARNEL_CHECKS)
#define QUARNEL_ASSERT(condition, what) \
  ((condition) ? static_cast<void>(0) : ::engine::AssertFailed(#condition, what, __FILE__, __LINE__))
#else
#define QUARNEL_ASSERT(condition, what) static_cast<void>(0)
#endif

namespace engine {

// Logs an assert line naming the condition and the place, then aborts.
[[noreturn]] void AssertFailed(const char* condition, const char* what, const char* file, int line);

}  // namespace engine
