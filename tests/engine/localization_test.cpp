/*
 * Checks how texts are looked up by key, how a language is chosen, how a folder of JSON tables is
 * loaded and how the system language is read. Most tests start from a small English and German
 * pair in which German lacks one entry, so fallback can be told from a real hit. Loading is all or
 * nothing: one bad table leaves the tables and the revision as they were. The revision is the
 * signal for refreshing shown text, so it may move only when something changed. The environment
 * tests alter process-wide variables and therefore run in a fixture that restores them.
 */
#include "engine/core/localization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/core/log.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::Localization;
using engine::Log;
using engine::LogType;

void WriteText(const fs::path& path, const std::string& text) {
  // Binary mode keeps the bytes exactly as given, which the broken UTF-8 case relies on. The
  // temporary stream closes the file before the function returns.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// German has no "menu.quit" on purpose; that gap is what the fallback checks use.
Localization EnglishAndGerman() {
  Localization loc;
  loc.AddTable("en", {{"menu.play", "Play"}, {"menu.quit", "Quit"}, {"menu.title", "Quarnel"}});
  loc.AddTable("de", {{"menu.play", "Spielen"}, {"menu.title", "Quarnel"}});
  return loc;
}

TEST(Localization, CurrentLanguageThenEnglishThenTheKeyWarningOnce) {
  Localization loc = EnglishAndGerman();
  loc.SetLanguage("de");
  std::vector<std::string> warnings;
  // The listener refers to the local `warnings`, so it is removed before the first ASSERT, which
  // could leave the test early.
  int id = Log::AddListener([&](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Warning) warnings.push_back(text);
  });

  EXPECT_EQ(loc.Get("menu.play"), "Spielen");
  EXPECT_EQ(loc.Get("menu.quit"), "Quit");  // gap in German shows English
  EXPECT_TRUE(loc.Has("menu.quit"));
  EXPECT_EQ(loc.Get("hud.stamina"), "hud.stamina");
  EXPECT_EQ(loc.Get("hud.stamina"), "hud.stamina");
  EXPECT_FALSE(loc.Has("hud.stamina"));
  EXPECT_EQ(loc.Get("hud.battery"), "hud.battery");
  loc.SetLanguage("en");
  // Changing the language does not forget which keys were already reported, so this third miss of
  // the same key adds no warning.
  EXPECT_EQ(loc.Get("hud.stamina"), "hud.stamina");
  Log::RemoveListener(id);

  ASSERT_EQ(warnings.size(), 2u) << "once per missing key, never for an English fallback";
  EXPECT_NE(warnings[0].find("hud.stamina"), std::string::npos);
  EXPECT_NE(warnings[1].find("hud.battery"), std::string::npos);
}

TEST(Localization, LanguageChoiceFallsBackAndBumpsRevision) {
  Localization loc = EnglishAndGerman();
  struct Case {
    const char* requested;
    const char* shown;
  };
  // One object goes through all the requests in turn. "fr" follows "de-AT", so showing "en" proves
  // that an unavailable language falls back to English and does not keep the previous one.
  for (const Case& c : {Case{"de", "de"}, Case{"de_DE", "de"}, Case{"de-AT", "de"}, Case{"fr", "en"},
                        Case{"", "en"}, Case{"en", "en"}}) {
    loc.SetLanguage(c.requested);
    EXPECT_EQ(loc.language(), c.shown) << c.requested;
  }

  // The last request above was "en", so asking for it again is no change.
  uint64_t r = loc.revision();
  loc.SetLanguage("en");
  EXPECT_EQ(loc.revision(), r) << "no change, nothing to refresh";
  loc.SetLanguage("de");
  EXPECT_GT(loc.revision(), r);

  // Asked for before its table arrives, a language takes over once it is loaded.
  loc.SetLanguage("fr");
  // "fr" is remembered although English is shown, which is why AddTable alone can switch to it
  // below.
  EXPECT_EQ(loc.language(), "en");
  r = loc.revision();
  loc.AddTable("fr", {{"menu.play", "Jouer"}});
  EXPECT_EQ(loc.language(), "fr");
  EXPECT_EQ(loc.Get("menu.play"), "Jouer");
  EXPECT_GT(loc.revision(), r);
  // The names come sorted, not in the order en, de, fr in which they were added.
  EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"de", "en", "fr"}));
}

TEST(Localization, LoadFolderReadsEveryTable) {
  fs::path dir = testing_support::TempDir("loc");
  WriteText(dir / "en.json", R"({"door.locked": "It's locked.", "menu.quit": "Quit"})");
  WriteText(dir / "de.json", "{\"door.locked\": \"Abgeschlossen.\\n\", \"menu.quit\": \"Schlie\u00dfen\"}");
  // Its content is not JSON, so the load would fail if files other than .json were read.
  WriteText(dir / "notes.txt", "not a table");
  Localization loc;
  std::string error;
  ASSERT_TRUE(loc.LoadFolder(dir, &error)) << error;
  EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"de", "en"}));
  loc.SetLanguage("de");
  EXPECT_EQ(loc.Get("door.locked"), "Abgeschlossen.\n");
  EXPECT_EQ(loc.Get("menu.quit"), "Schlie\u00dfen");
}

TEST(Localization, BadTableNamesFileAndEntryAndChangesNothing) {
  struct Case {
    const char* what;
    std::string json;
    std::vector<std::string> mentions;
  };
  // The truncated text is 19 bytes long, so the parser stops at byte 20, one past the end. In the
  // last case \xc3 opens a two-byte character, but \x28 is a plain parenthesis and cannot continue
  // it. A repeated key is an error here, where many JSON readers would quietly keep one of the
  // values.
  const std::vector<Case> cases = {
      {"number", R"({"menu.play": "Spielen", "menu.count": 3})", {"\"menu.count\"", "number"}},
      {"nested", R"({"menu": {"play": "Spielen"}})", {"\"menu\"", "object"}},
      {"null", R"({"menu.play": null})", {"\"menu.play\"", "null"}},
      {"duplicate", R"({"menu.play": "A", "menu.play": "B"})", {"\"menu.play\"", "twice"}},
      {"notObject", R"(["Spielen"])", {"array"}},
      {"truncated", R"({"menu.play": "Spie)", {"byte 20"}},
      {"empty", "", {"byte"}},
      {"badUtf8", "{\"menu.play\": \"Spiel\xc3\x28\"}", {"byte"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = testing_support::TempDir("loc-bad");
    WriteText(dir / "en.json", R"({"menu.play": "Play"})");
    WriteText(dir / "de.json", c.json);
    Localization loc = EnglishAndGerman();
    uint64_t revision = loc.revision();
    std::string error;
    EXPECT_FALSE(loc.LoadFolder(dir, &error));
    EXPECT_NE(error.find((dir / "de.json").string() + ": "), std::string::npos) << error;
    for (const auto& m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error;
    EXPECT_EQ(error.find("en.json"), std::string::npos) << "the good file is not blamed";
    EXPECT_EQ(loc.revision(), revision);
    // The en.json on disk has only "menu.play". Had it replaced the table in memory, this lookup
    // would return the key itself.
    EXPECT_EQ(loc.Get("menu.quit"), "Quit") << "the good en.json must not have replaced the table";
  }

  // Every problem of a file at once, one per line.
  fs::path dir = testing_support::TempDir("loc-bad");
  WriteText(dir / "de.json", R"({"a": 1, "b": "ok", "c": [], "d": "ok"})");
  Localization loc;
  std::string error;
  EXPECT_FALSE(loc.LoadFolder(dir, &error));
  // Entries "a" and "c" are both reported, joined by a line break with none at the end.
  EXPECT_EQ(error, (dir / "de.json").string() + ": entry \"a\" must be a string, found number\n" +
                       (dir / "de.json").string() + ": entry \"c\" must be a string, found array");

  EXPECT_FALSE(loc.LoadFolder(dir / "missing", &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  // A folder without tables counts as a failure, like a missing one.
  EXPECT_FALSE(loc.LoadFolder(testing_support::TempDir("loc-empty"), &error));
  // The valid entries "b" and "d" were not kept either, so nothing remains after three failed
  // loads.
  EXPECT_TRUE(loc.Languages().empty());
}

// Saves the locale variables before each test and puts them back afterwards, since they belong to
// the whole process and would leak into other tests.
class LocalizationEnvironment : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  void SetUp() override {
    for (const char* n : kNames) {
      const char* v = std::getenv(n);
      // Copied at once, because later setenv calls may invalidate the pointer from getenv. A
      // variable that is unset is kept apart from one that is empty.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    // Entries were pushed in the order of kNames, so equal indexes belong together.
    for (size_t i = 0; i < saved_.size(); ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    // The 1 lets setenv overwrite an existing value.
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocalizationEnvironment, SystemLanguageFromVariables) {
  using V = std::optional<std::string>;
  const V unset;
  struct Case {
    V lcAll, lcMessages, lang;
    const char* expected;
  };
  // The first variable that is not empty decides, in the order of the fields. "C" in LC_ALL
  // therefore gives English although LANG says German. Only the part before the region, encoding
  // or modifier counts, in lower case: "DE_de" gives "de" and "sr_RS@latin" gives "sr". "x1"
  // contains a digit and is no language code, so English is used.
  const std::vector<Case> cases = {
      {unset, unset, "de_DE.UTF-8", "de"},
      {"fr_FR.UTF-8", "es_ES", "de_DE.UTF-8", "fr"},  // LC_ALL wins
      {unset, "pt_BR", "de_DE", "pt"},
      {"", "", "it_IT", "it"},  // empty counts as unset
      {"C", unset, "de_DE", "en"},  // the first one set decides, even "C"
      {unset, unset, "C.UTF-8", "en"},
      {unset, unset, "POSIX", "en"},
      {unset, unset, "sr_RS@latin", "sr"},
      {unset, unset, "DE_de", "de"},
      {unset, unset, "fil_PH", "fil"},
      {unset, unset, "x1_YY", "en"},
      {unset, unset, unset, "en"},
  };
  for (const Case& c : cases) {
    // All three are written for every case, including the unset ones, so nothing carries over from
    // the case before.
    Set("LC_ALL", c.lcAll);
    Set("LC_MESSAGES", c.lcMessages);
    Set("LANG", c.lang);
    EXPECT_EQ(Localization::SystemLanguage(), c.expected)
        << c.lcAll.value_or("-") << " / " << c.lcMessages.value_or("-") << " / " << c.lang.value_or("-");
  }
}

}  // namespace
