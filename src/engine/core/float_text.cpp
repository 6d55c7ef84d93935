/*
 * Offers the same two conversions in two builds, chosen by the library's feature macro: one on
 * std::from_chars and std::to_chars, the other on strtod and snprintf.
 */
#include "engine/core/float_text.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

bool ParseDouble(std::string_view text, double& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Parsing stops at the first unusable character, so "1.5x" is refused because end falls short of
  // the text's end.
  return ec == std::errc() && end == text.data() + text.size();
}

std::string ShortestFloatText(float f) {
  char buf[32];
  auto printed = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, printed.ptr);
}

#else

bool ParseDouble(std::string_view text, double& out) {
  // strtod also takes leading spaces, '+' and hex, which std::from_chars refuses.
  if (text.empty() || text.front() == '+' || text.front() == ' ' || text.front() == '\t') return false;
  const std::string_view digits = text.front() == '-' ? text.substr(1) : text;
  if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
  const std::string copy(text);  // strtod needs the terminator
  errno = 0;
  char* end = nullptr;
  const double d = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  // ERANGE is also set on underflow, so only overflow such as 1e999 is refused.
  if (errno == ERANGE && (d == HUGE_VAL || d == -HUGE_VAL)) return false;
  out = d;
  return true;
}

std::string ShortestFloatText(float f) {
  char buf[48];
  // Nine significant digits identify any finite float, and fewer are tried first: 0.1f already
  // reads back from "0.1" at one digit.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) return buf;
  }
  // Reached by NaN, which never compares equal to itself.
  return buf;
}

#endif

}  // namespace engine
