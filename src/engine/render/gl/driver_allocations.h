#pragma once
// D-Bus, SDL's video layer and the GL driver (Mesa compiles shader variants at draw time) keep
// allocations for the life of the process, which sanitizer builds would report as leaks of
// ours. Calls into the platform run inside this scope, so leak checking skips what they keep;
// address checking still applies.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

struct DriverAllocationScope {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocationScope() { __lsan_disable(); }
  ~DriverAllocationScope() { __lsan_enable(); }
#else
  // User-provided, so a scope held only for its lifetime is not an unused variable.
  DriverAllocationScope() {}
  ~DriverAllocationScope() {}
#endif
  DriverAllocationScope(const DriverAllocationScope&) = delete;
  DriverAllocationScope& operator=(const DriverAllocationScope&) = delete;
};

}  // namespace engine
