#pragma once
// Floating-point text without the locale: the whole of `text` as a decimal (as std::from_chars
// reads it), and the shortest decimal that reads back as the same float. Standard libraries
// without floating-point <charconv> (the browser toolchain's) get an equivalent built on the C
// library, which there always runs in the "C" locale.
#include <string>
#include <string_view>

namespace engine {

// True when all of `text` is one finite-or-infinite decimal number; no sign '+', no spaces, no hex.
bool ParseDouble(std::string_view text, double& out);
// The shortest decimal digits that read back as exactly `f` (for finite `f`).
std::string ShortestFloatText(float f);

}  // namespace engine
