#include "engine/core/json_limits.h"

#include <nlohmann/json.hpp>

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

namespace {

// Reads without building anything; the library reports every kind of failure, a number out of
// range too, to parse_error with the byte where it happened.
struct FirstFailure {
  using Json = nlohmann::json;
  size_t position = 0;
  size_t tokenLength = 0;
  std::string what;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(size_t at, const std::string& token, const nlohmann::detail::exception& e) {
    position = at;
    tokenLength = token.size();
    what = e.what();
    return false;
  }
};

}  // namespace

std::string JsonReadError(std::string_view text) {
  if (auto at = JsonNestingBeyond(text)) return JsonNestingMessage(*at);
  FirstFailure f;
  if (nlohmann::json::sax_parse(text, &f) && f.what.empty()) return "";
  // The library's own tag ("[json.exception.parse_error.101] parse error at line 1, ...: ")
  // says nothing a content author needs; its last part says what went wrong.
  std::string detail = f.what;
  if (auto cut = detail.find("] "); cut != std::string::npos) detail.erase(0, cut + 2);
  if (auto cut = detail.rfind(": "); detail.starts_with("parse error") && cut != std::string::npos)
    detail.erase(0, cut + 2);
  // The position counts the characters read, up to the end of the failing token: the place
  // named is where that token begins.
  // An end of input comes with a token of the library's own wording: the place is the end.
  const size_t at = detail.find("end of input") != std::string::npos
                        ? text.size()
                        : std::min(f.position > f.tokenLength ? f.position - f.tokenLength : 0, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " + std::to_string(f.position) +
         "): " + detail;
}

}  // namespace engine
