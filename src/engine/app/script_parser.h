#pragma once
// Splits an automation script into lines of words: words split on spaces, a word in double
// quotes may hold spaces, a JSON array or object is one word, # starts a comment.
#include <optional>
#include <string>
#include <vector>

#include "engine/app/script_extensions.h"

namespace engine {

struct ScriptLine {
  int number = 0;  // 1-based line in the file
  std::vector<ScriptWord> words;
};

struct ScriptParse {
  std::vector<ScriptLine> lines;
  std::optional<int> errorLine;
  std::string error;
};

ScriptParse ParseScript(const std::string& text);
// One line on its own (tests, the debug console).
bool TokenizeScriptLine(const std::string& line, std::vector<ScriptWord>& words, std::string& error);

}  // namespace engine
