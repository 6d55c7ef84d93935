#include "engine/core/localization.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/core/json_limits.h"
#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// "de_DE" -> "de": the primary subtag, lower-cased, or "" when it is not 2-3 letters.
std::string PrimarySubtag(std::string_view tag) {
  // Without a separator find_first_of gives npos and substr takes the whole tag, so "de" stays
  // "de". "C" and "POSIX" then fail the length test.
  std::string_view head = tag.substr(0, tag.find_first_of("_-.@"));
  if (head.size() < 2 || head.size() > 3) return "";
  std::string out;
  for (char c : head) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) return "";
    // Setting bit 0x20 lower-cases an ASCII letter: 'D' (0x44) becomes 'd' (0x64). The letter test
    // above makes this valid.
    out += static_cast<char>(c | 0x20);
  }
  return out;
}

// Parses one table file, appending "file: message" lines to `errors` for everything wrong
// with it, so a translator sees every bad entry in one run.
bool ParseTable(const fs::path& file, std::map<std::string, std::string, std::less<>>* table,
                std::vector<std::string>* errors) {
  const std::string name = file.string();
  size_t errorsBefore = errors->size();
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in || in.bad()) {
    errors->push_back(name + ": cannot be read");
    return false;
  }

  // The parsed object keeps only the last of two equal keys; the callback sees both, and a
  // duplicate is a copy-paste slip that would silently drop a translation.
  std::set<std::string> seen;
  auto onEvent = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!seen.insert(key).second) errors->push_back(name + ": entry \"" + key + "\" appears twice");
    }
    return true;
  };
  if (auto at = JsonNestingBeyond(text.str())) {
    errors->push_back(name + ": " + JsonNestingMessage(*at));
    return false;
  }
  Json root;
  try {
    root = Json::parse(text.str(), onEvent);
  } catch (const nlohmann::json::exception&) {
    // A number beyond the range of a double stops the reader as a syntax error does.
    errors->push_back(name + ": not valid JSON at " + JsonReadError(text.str()));
    return false;
  }
  if (!root.is_object()) {
    errors->push_back(name + ": must be a JSON object of entry key -> text, found " +
                      root.type_name());
    return false;
  }
  for (auto& [key, value] : root.items()) {
    if (!value.is_string()) {
      errors->push_back(name + ": entry \"" + key + "\" must be a string, found " +
                        value.type_name());
      continue;
    }
    (*table)[key] = value.get<std::string>();
  }
  return errors->size() == errorsBefore;
}

}  // namespace

// --- tables ---

bool Localization::LoadFolder(const fs::path& folder, std::string* error) {
  std::vector<std::string> errors;
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    errors.push_back(folder.string() + ": not a folder");
  } else {
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) {
        files.push_back(entry.path());
      }
    }
    if (ec) errors.push_back(folder.string() + ": " + ec.message());
    else if (files.empty()) errors.push_back(folder.string() + ": no <language>.json tables");
  }
  // Directory iteration has no fixed order; sorting makes the error lines come out the same on
  // each run.
  std::sort(files.begin(), files.end());

  std::vector<std::pair<std::string, Table>> loaded;
  for (const auto& file : files) {
    Table table;
    // A failed file is left out while the others are still parsed, so one run reports the problems
    // of the whole folder.
    if (ParseTable(file, &table, &errors)) loaded.emplace_back(file.stem().string(), std::move(table));
  }

  // All or nothing: a half-loaded set of tables would mix old and new texts on screen.
  if (!errors.empty()) {
    if (error) {
      error->clear();
      for (const auto& line : errors) *error += (error->empty() ? "" : "\n") + line;
    }
    return false;
  }
  // Replaces the whole table of each loaded language; languages without a file in this folder keep
  // theirs.
  for (auto& [language, table] : loaded) tables_[language] = std::move(table);
  // Counted even when the shown language stays the same, since its texts may have changed. If
  // Resolve also switches language, the revision goes up by two.
  ++revision_;
  Resolve();
  return true;
}

void Localization::AddTable(const std::string& language,
                            std::map<std::string, std::string> entries) {
  tables_[language] = Table(entries.begin(), entries.end());
  ++revision_;
  Resolve();
}

std::vector<std::string> Localization::Languages() const {
  std::vector<std::string> languages;
  for (const auto& [language, table] : tables_) languages.push_back(language);
  return languages;
}

// --- language ---

void Localization::SetLanguage(const std::string& language) {
  requested_ = language;
  Resolve();
  // Falling back from "de_AT" to "de" is an expected match and is not logged.
  if (current_ != requested_ && current_ != PrimarySubtag(requested_)) {
    Log::Info("Localization: no table for \"" + language + "\"; showing \"" + current_ + "\"");
  }
}

void Localization::Resolve() {
  // English is the last choice even when no English table is loaded; lookups then end in the key
  // itself.
  std::string next = kFallbackLanguage;
  if (tables_.count(requested_)) {
    next = requested_;
  } else if (std::string primary = PrimarySubtag(requested_); tables_.count(primary)) {
    next = primary;
  }
  if (next != current_) {
    current_ = std::move(next);
    ++revision_;
  }
}

std::string Localization::LanguageOfLocale(std::string_view locale) { return PrimarySubtag(locale); }

std::string Localization::SystemLanguage() {
  // POSIX precedence: the first variable that is set decides, even when it says "C".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      std::string language = LanguageOfLocale(value);
      // LC_ALL=C with LANG=de_DE gives "en", because the loop ends at LC_ALL.
      return language.empty() ? kFallbackLanguage : language;
    }
  }
  return kFallbackLanguage;
}

// --- lookup ---

const std::string* Localization::Lookup(const std::string& language, const std::string& key) const {
  auto table = tables_.find(language);
  if (table == tables_.end()) return nullptr;
  auto entry = table->second.find(key);
  // Points into the table, so the result must not be kept once that language is loaded again.
  return entry == table->second.end() ? nullptr : &entry->second;
}

std::string Localization::Get(const std::string& key) const {
  // An entry with an empty text counts as found and is returned without trying English.
  if (const std::string* text = Lookup(current_, key)) return *text;
  if (const std::string* text = Lookup(kFallbackLanguage, key)) return *text;
  // insert reports true only for a new key, which limits the warning to one per key, even after a
  // change of language.
  if (warnedMissing_.insert(key).second) {
    Log::Warning("Localization: no text for \"" + key + "\" in \"" + current_ + "\" or \"" +
                 kFallbackLanguage + "\"");
  }
  return key;
}

bool Localization::Has(const std::string& key) const {
  return Lookup(current_, key) || Lookup(kFallbackLanguage, key);
}

}  // namespace engine
