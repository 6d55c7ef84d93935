#pragma once
// Localized string tables: one flat table of entry key -> UTF-8 text per language.
//
// Get() looks in the current language, then English, then gives back the key itself (logging
// a warning the first time each such key is asked for), so a gap in a translation shows on
// screen as English and a missing entry as its key, never as an empty label.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Localization {
 public:
  static constexpr const char* kFallbackLanguage = "en";

  // --- tables ---
  // Loads every "<lang>.json" in the folder, each a JSON object of key -> string. On any
  // bad file nothing changes, false is returned and `error` (may be null) gets one line per
  // problem, "path/to/de.json: message", naming the entry key or the byte offset.
  // A language loaded again replaces its previous table.
  bool LoadFolder(const std::filesystem::path& folder, std::string* error);
  void AddTable(const std::string& language, std::map<std::string, std::string> entries);
  std::vector<std::string> Languages() const;  // sorted

  // --- language ---
  // "de", "de_DE" or "de-DE": the exact table if there is one, else the bare language, else
  // English. A request made before its table is loaded takes effect when the table arrives.
  void SetLanguage(const std::string& language);
  const std::string& language() const { return current_; }  // the one Get() reads
  // The user's language from LC_ALL, LC_MESSAGES, then LANG (first one set wins), "en" if none.
  static std::string SystemLanguage();
  // "de_DE.UTF-8" -> "de", "C" / "POSIX" / "" / malformed -> "".
  static std::string LanguageOfLocale(std::string_view locale);

  // --- lookup ---
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const;  // in the current language or English
  // Bumped on every table load and every change of the language Get() reads, so texts bound
  // to keys know when to refresh.
  uint64_t revision() const { return revision_; }

 private:
  using Table = std::map<std::string, std::string, std::less<>>;

  void Resolve();
  const std::string* Lookup(const std::string& language, const std::string& key) const;

  std::map<std::string, Table> tables_;  // language -> entries
  std::string requested_ = kFallbackLanguage;
  std::string current_ = kFallbackLanguage;
  uint64_t revision_ = 0;
  mutable std::set<std::string, std::less<>> warnedMissing_;  // keys already reported
};

}  // namespace engine
