/*
 * Builds one assert line and logs it before aborting, because std::abort unwinds nothing and never
 * returns.
 */
#include "engine/core/assert.h"

#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace engine {

void AssertFailed(const char* condition, const char* what, const char* file, int line) {
  Log::Assert(std::string(what) + " (" + condition + " failed at " + file + ":" + std::to_string(line) + ")");
  std::abort();
}

}  // namespace engine
