/*
 * Finds too deep nesting with one pass and a counter instead of recursion, so its own stack use
 * does not grow with the text.
 */
#include "engine/core/json_limits.h"

namespace engine {

std::optional<size_t> JsonNestingBeyond(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With limit 2, "[[[" returns offset 2.
      if (++depth > limit) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

std::string JsonNestingMessage(size_t offset, int limit) {
  return "nested deeper than " + std::to_string(limit) + " levels at byte " + std::to_string(offset);
}

}  // namespace engine
