/*
 * Cuts script text into numbered lines of words, stopping at the first line it cannot read.
 * ParseScript takes the text line by line, checks that the bytes are UTF-8, then has
 * TokenizeScriptLine split the line. Words are cut here but not interpreted: the quoted flag
 * travels with a word so that the runner can later tell the text "12" from the number 12.
 */
#include "engine/app/script_parser.h"

#include <sstream>

#include "engine/core/json_limits.h"

namespace engine {

bool TokenizeScriptLine(const std::string& line, std::vector<ScriptWord>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // # opens a comment at the start of a word but not inside one, so
    // node:Entities/#0.Entity.distance stays whole.
    if (c == '#') break;
    ScriptWord w;
    if (c == '"') {
      // A quoted word: JSON string escapes (\" \\ \n) are honoured.
      ++i;
      bool closed = false;
      while (i < n) {
        char d = line[i++];
        if (d == '\\' && i < n) {
          char e = line[i++];
          w.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          w.text += d;
        }
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
      w.quoted = true;
    } else if (c == '[' || c == '{') {
      // JSON arrays and objects may hold spaces: take everything up to the matching bracket.
      int depth = 0;
      // Brackets inside JSON strings must not count: in ["a]b"] the first ] belongs to the string,
      // and depth returns to 0 at the second.
      bool inString = false;
      size_t start = i;
      for (; i < n; ++i) {
        char d = line[i];
        if (inString) {
          if (d == '\\') ++i;
          else if (d == '"') inString = false;
        } else if (d == '"') {
          inString = true;
        } else if (d == '[' || d == '{') {
          ++depth;
        } else if (d == ']' || d == '}') {
          if (--depth == 0) {
            ++i;
            break;
          }
        }
      }
      if (depth != 0) {
        error = "unclosed bracket";
        return false;
      }
      w.text = line.substr(start, i - start);
      if (auto at = JsonNestingBeyond(w.text)) {
        error = "a value " + JsonNestingMessage(*at);
        return false;
      }
    } else {
      size_t start = i;
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      w.text = line.substr(start, i - start);
    }
    words.push_back(std::move(w));
  }
  return true;
}

namespace {
// The byte where `s` stops being UTF-8, or npos. Output is JSON, which holds only UTF-8.
size_t InvalidUtf8At(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // n is the sequence length the lead byte announces, 0 for a byte that cannot lead. For 0xC3
    // 0xA9, 0xC3 >> 5 is 6, so n is 2, and 0xA9 >> 6 is 2, a continuation byte.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return i;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return i;
    // Overlong forms and surrogates are not UTF-8 either.
    const auto c1 = static_cast<unsigned char>(n > 1 ? s[i + 1] : 0);
    // The last case also refuses code points above U+10FFFF, which begin at 0xF4 0x90.
    if ((n == 2 && c < 0xC2) || (n == 3 && c == 0xE0 && c1 < 0xA0) || (n == 3 && c == 0xED && c1 >= 0xA0) ||
        (n == 4 && c == 0xF0 && c1 < 0x90) || (n == 4 && (c > 0xF4 || (c == 0xF4 && c1 >= 0x90))))
      return i;
    i += n;
  }
  return std::string::npos;
}
}  // namespace

ScriptParse ParseScript(const std::string& text) {
  ScriptParse p;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    ScriptLine l;
    l.number = number;
    std::string error;
    if (const size_t at = InvalidUtf8At(line); at != std::string::npos) {
      p.errorLine = number;
      p.error = "not UTF-8 text at byte " + std::to_string(at + 1) + " of the line";
      return p;
    }
    if (!TokenizeScriptLine(line, l.words, error)) {
      p.errorLine = number;
      p.error = error;
      return p;
    }
    // Blank and comment lines are dropped, so a stored line has at least one word; the runner's
    // words[0] and words.size() - 1 depend on it.
    if (!l.words.empty()) p.lines.push_back(std::move(l));
  }
  return p;
}

}  // namespace engine
