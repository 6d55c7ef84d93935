#pragma once
// Limits on JSON read from files and scripts, and where a text stops being readable JSON. The
// JSON library reads, writes and compares values recursively, so a document nested deeply
// enough (a damaged or hostile file) would overflow the stack long before anything could
// report it; texts are checked first.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Deeper than anything the game writes or authors (content nests about ten levels).
inline constexpr int kMaxJsonDepth = 256;

// The byte offset where `text` first nests arrays and objects deeper than `limit`, or nullopt.
// Brackets inside strings do not count; the text need not be valid JSON.
std::optional<size_t> JsonNestingBeyond(std::string_view text, int limit = kMaxJsonDepth);

// A message for the error paths: "nested deeper than 256 levels at byte N".
std::string JsonNestingMessage(size_t offset, int limit = kMaxJsonDepth);

// Why `text` is no JSON the game can read, and where: "line 3, column 7 (byte 30): number
// overflow parsing '1e999'" (the byte where the reader stopped). Every failure of the library counts, a syntax error as much as a number
// beyond the range of a double; empty when the text reads.
std::string JsonReadError(std::string_view text);

}  // namespace engine
