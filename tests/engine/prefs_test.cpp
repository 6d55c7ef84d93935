/*
 * Checks that a saved profile survives exact round trips, damage, killed saves, symlinks and
 * failed writes, using real files in a temporary folder. Most cases share a fixture that writes a
 * main file and its backup, harms one of them, then builds a new store on the same path and
 * compares a typed snapshot of what it loaded. A log capture stands beside the store so that
 * warnings and errors can be counted as part of the result. It must be created before the store
 * whose loading messages it should see. The last cases cover the lock file kept next to the
 * profile and the reporting of failures that come after a save.
 */
#include "engine/core/prefs.h"

#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/profile_lock.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogType;
using engine::Prefs;
using Json = nlohmann::ordered_json;

// Binary mode keeps the bytes as they are, which the byte-for-byte comparisons need. A file that
// cannot be opened gives empty text, the same as an empty file.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The unnamed stream closes at the end of the statement, so a store built on the next line sees
// the full text. The parent folder must already exist, and a failed write is not reported here.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every value with its type, floats by bit pattern, so "equal" means exactly equal.
using Snapshot = std::vector<std::tuple<std::string, Prefs::Type, std::string>>;
// Order counts, because the snapshot follows Keys(). Comparing float bits tells -0.0 from 0.0 and
// lets a NaN equal itself, which float comparison would not. For example 1.0f becomes "1065353216"
// while the int 1 becomes "1", and the type field separates them as well.
Snapshot Snap(const Prefs& prefs) {
  Snapshot out;
  for (const auto& key : prefs.Keys()) {
    std::string v;
    switch (prefs.TypeOf(key)) {
      case Prefs::Type::Int: v = std::to_string(prefs.GetInt(key)); break;
      case Prefs::Type::Float: v = std::to_string(std::bit_cast<uint32_t>(prefs.GetFloat(key))); break;
      case Prefs::Type::String: v = prefs.GetString(key); break;
      // Entries of Unknown type keep an empty value, so two snapshots with different unreadable
      // contents under the same key compare equal.
      default: break;
    }
    out.emplace_back(key, prefs.TypeOf(key), v);
  }
  return out;
}

// Records what the store logs, with the stderr echo off while the test floods it.
class LogCapture {
 public:
  explicit LogCapture(bool quiet = true) : quiet_(quiet) {
    if (quiet_) Log::SetEcho(false);
    // The listener holds a pointer to this object, so a capture must stay where it was built until
    // the destructor removes the listener.
    id_ = Log::AddListener([this](const std::string& text, const std::string&, LogType type) {
      lines.emplace_back(type, text);
    });
  }
  ~LogCapture() {
    Log::RemoveListener(id_);
    if (quiet_) Log::SetEcho(true);
  }
  // An empty search text is found at position 0 of any string, so leaving it out counts every line
  // of that type.
  int Count(LogType type, const std::string& containing = "") const {
    int n = 0;
    for (const auto& [t, text] : lines) n += t == type && text.find(containing) != std::string::npos;
    return n;
  }
  std::vector<std::pair<LogType, std::string>> lines;

 private:
  // Remembered so that the destructor turns the echo back on only if this object turned it off.
  bool quiet_;
  int id_;
};

class PrefsTest : public ::testing::Test {
 protected:
  // A file as a build of format `version` would write it, checksum included unless given.
  void WriteProfile(const Json& values, int version = Prefs::kFormatVersion,
                    std::optional<std::string> checksum = std::nullopt) {
    // The checksum covers the compact dump of the values alone, such as {"level":{"int":2}}, not
    // the indented bytes that go to disk. The ordered JSON type matters here: it keeps the keys in
    // the order given, so the summed text and the written text agree.
    Json root = {{"format", "quarnel-profile"},
                 {"version", version},
                 {"values", values},
                 {"checksum", checksum ? *checksum : Prefs::Checksum(values.dump())}};
    WriteText(file, root.dump(2));
  }
  // Files in the folder whose name starts with `prefix`.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> found;
    // Looks at the top folder only and in no fixed order, so callers check the count before they
    // use the first element.
    for (const auto& e : fs::directory_iterator(dir)) {
      // Searching backwards from position 0 can match only at the start. "profile.json.corrupt-"
      // therefore does not pick up "profile.json.bak.corrupt-" files.
      if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    }
    return found;
  }
  // Removes plain files or empty folders only; a set-aside folder with contents needs remove_all.
  void RemoveSetAside() {
    for (const auto& p : FilesStartingWith("profile.json.corrupt-")) fs::remove(p);
  }
  // Two saves, so the main file holds `newest` and the backup holds `older`.
  void SaveTwice() {
    // The older snapshot is level 3 and name Ana; the newest is level 4, Ana and musicVolume 0.25.
    // The store first loads whatever is already in the file, so a leftover key would end up in
    // both snapshots. A failed ASSERT here leaves only this helper, not the calling test.
    Prefs p(file);
    p.SetInt("level", 3);
    p.SetString("name", "Ana");
    ASSERT_TRUE(p.Save());
    older = Snap(p);
    p.SetInt("level", 4);
    p.SetFloat("musicVolume", 0.25f);
    ASSERT_TRUE(p.Save());
    newest = Snap(p);
  }

  fs::path dir = testing_support::TempDir("prefs");
  // Built from dir, so it must be declared after it.
  fs::path file = dir / "profile.json";
  Snapshot older, newest;
};

TEST_F(PrefsTest, RoundTripKeepsTypesOrderAndExactValues) {
  const std::string tricky = "say \"hi\"\\\nline two\ttab \u00e9\u00df \u65e5\u672c \U0001F600";
  // The length is given because construction from a plain C string would stop at the NUL and leave
  // just "a".
  const std::string withNul("a\0b", 3);
  {
    Prefs p(file);
    EXPECT_FALSE(p.dirty());
    p.SetFloat("one", 1.0f);  // must not come back as an int
    p.SetInt("level", 7);
    p.SetString("tricky", tricky);
    p.SetString("empty", "");
    p.SetString("nul", withNul);
    p.SetInt("min", std::numeric_limits<int>::min());
    p.SetInt("max", std::numeric_limits<int>::max());
    p.SetFloat("tenth", 0.1f);
    p.SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    p.SetFloat("big", -std::numeric_limits<float>::max());
    p.SetFloat("negZero", -0.0f);
    // JSON has no number for infinity or NaN, so these two show that the store has its own way to
    // write them and read them back as floats.
    p.SetFloat("inf", std::numeric_limits<float>::infinity());
    p.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    p.SetInt("gone", 1);
    p.DeleteKey("gone");
    p.SetInt("level", 8);  // rewriting keeps the first-write position
    ASSERT_TRUE(p.Save());
    EXPECT_FALSE(p.dirty());
  }
  Prefs q(file);
  EXPECT_FALSE(q.dirty());
  // The keys come back in order of first write: "level" stays second although it was set again
  // last, and the deleted key leaves no gap.
  EXPECT_EQ(q.Keys(), (std::vector<std::string>{"one", "level", "tricky", "empty", "nul", "min", "max",
                                                "tenth", "tiny", "big", "negZero", "inf", "nan"}));
  EXPECT_EQ(q.TypeOf("one"), Prefs::Type::Float);
  EXPECT_EQ(q.GetFloat("one"), 1.0f);
  EXPECT_EQ(q.GetInt("level"), 8);
  EXPECT_EQ(q.GetString("tricky"), tricky);
  EXPECT_EQ(q.TypeOf("empty"), Prefs::Type::String);
  EXPECT_EQ(q.GetString("nul"), withNul);
  EXPECT_EQ(q.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(q.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(std::bit_cast<uint32_t>(q.GetFloat("tenth")), std::bit_cast<uint32_t>(0.1f));
  EXPECT_EQ(std::bit_cast<uint32_t>(q.GetFloat("tiny")),
            std::bit_cast<uint32_t>(std::numeric_limits<float>::denorm_min()));
  EXPECT_EQ(q.GetFloat("big"), -std::numeric_limits<float>::max());
  // -0.0f == 0.0f is true, so an equality check would not notice a lost sign.
  EXPECT_TRUE(std::signbit(q.GetFloat("negZero")));
  EXPECT_EQ(q.GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(q.GetFloat("nan")));
  EXPECT_FALSE(q.HasKey("gone"));

  // The file stays readable to a person: short floats, typed entries, no escaped UTF-8.
  std::string text = ReadText(file);
  // The expected line has one entry per key, indented under "values", with the shortest text that
  // gives the float back: 0.1, not 0.10000000149011612 as it would read when widened to double.
  EXPECT_NE(text.find("\n    \"tenth\": {\"float\":0.1},\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\u65e5\u672c"), std::string::npos);
}

TEST_F(PrefsTest, MissingKeysAndOtherTypesReadAsDefaults) {
  // Without a path the store lives in memory only, which is enough to test reads and type changes.
  Prefs p;
  p.SetInt("i", 5);
  p.SetFloat("f", 2.5f);
  p.SetString("s", "text");

  EXPECT_EQ(p.GetInt("missing"), 0);
  EXPECT_EQ(p.GetFloat("missing"), 0.f);
  EXPECT_EQ(p.GetString("missing"), "");
  EXPECT_EQ(p.GetInt("missing", -1), -1);
  EXPECT_EQ(p.TypeOf("missing"), Prefs::Type::None);
  EXPECT_FALSE(p.HasKey("missing"));

  // No conversions between types: an int is not a float, a float is not an int.
  EXPECT_EQ(p.GetFloat("i", 9.f), 9.f);
  EXPECT_EQ(p.GetString("i", "d"), "d");
  EXPECT_EQ(p.GetInt("f", 9), 9);
  EXPECT_EQ(p.GetString("f"), "");
  EXPECT_EQ(p.GetInt("s"), 0);
  EXPECT_EQ(p.GetFloat("s", 1.f), 1.f);

  // A write of another type replaces the entry in place.
  p.SetString("i", "now text");
  EXPECT_EQ(p.TypeOf("i"), Prefs::Type::String);
  EXPECT_EQ(p.GetInt("i", 4), 4);
  EXPECT_EQ(p.Keys(), (std::vector<std::string>{"i", "f", "s"}));
}

TEST_F(PrefsTest, DirtyMeansChangedSinceLoadOrSave) {
  Prefs p(file);
  p.SetInt("a", 1);
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(p.Save());
  p.SetInt("a", 1);  // same value: nothing to save
  EXPECT_FALSE(p.dirty());
  p.SetFloat("a", 1.f);  // same number, other type: a change
  EXPECT_TRUE(p.dirty());
  ASSERT_TRUE(p.Save());
  // Deleting a key that is not there changes nothing, so the store stays clean; deleting a real
  // one makes it dirty.
  p.DeleteKey("missing");
  EXPECT_FALSE(p.dirty());
  p.DeleteKey("a");
  EXPECT_TRUE(p.dirty());
}

TEST_F(PrefsTest, NewerFormatKeepsWhatItCannotRead) {
  Json values = {{"level", {{"int", 2}}},
                 {"crouchToggle", {{"bool", true}}},
                 {"spawn", {{"vec3", {1, 2, 3}}}},
                 {"odd", 12}};
  // The checksum is deliberately wrong. With a newer version number the mismatch must not count as
  // damage, and the readable entries still load.
  WriteProfile(values, Prefs::kFormatVersion + 1, "sha256:not-ours");
  LogCapture log;
  Prefs p(file);
  EXPECT_GE(log.Count(LogType::Warning, "newer"), 1);
  EXPECT_EQ(p.GetInt("level"), 2);
  EXPECT_TRUE(p.HasKey("crouchToggle"));
  EXPECT_EQ(p.TypeOf("crouchToggle"), Prefs::Type::Unknown);
  // An unreadable entry exists for HasKey and Keys, yet a typed read gives the caller's default.
  EXPECT_EQ(p.GetInt("crouchToggle", 7), 7);
  EXPECT_EQ(p.Keys(), (std::vector<std::string>{"level", "crouchToggle", "spawn", "odd"}));

  p.SetInt("level", 3);
  p.SetString("spawn", "hub");  // the game may still replace an entry it cannot read
  ASSERT_TRUE(p.Save());
  Json saved = Json::parse(ReadText(file));
  // The file keeps its higher version number. Under the current version a {"bool":true} entry
  // counts as wrongly shaped and is dropped on load, so writing the lower number would lose
  // "crouchToggle".
  EXPECT_EQ(saved["version"], Prefs::kFormatVersion + 1) << "else the next load drops them";
  // Compared as text to fix the order too: the replaced "spawn" stays third, and the untouched
  // entries come out as they went in.
  EXPECT_EQ(saved["values"].dump(),
            R"({"level":{"int":3},"crouchToggle":{"bool":true},"spawn":{"string":"hub"},"odd":12})");
  Prefs again(file);
  EXPECT_EQ(again.TypeOf("odd"), Prefs::Type::Unknown);
  EXPECT_FALSE(again.dirty());
}

TEST_F(PrefsTest, WrongShapedEntriesAreDroppedAndTheRestLoads) {
  // Each bad entry breaks one rule. 3000000000 is above the int maximum of 2147483647, and 1e300
  // is far above the largest float, about 3.4e38. The checksum matches, so only the entries are at
  // fault, not the file.
  Json values = {{"ok", {{"int", 1}}},
                 {"bare", 5},
                 {"twoTypes", {{"int", 1}, {"float", 2}}},
                 {"intAsText", {{"int", "3"}}},
                 {"intTooBig", {{"int", 3000000000u}}},
                 {"intFraction", {{"int", 1.5}}},
                 {"floatTooBig", {{"float", 1e300}}},
                 {"floatWord", {{"float", "lots"}}},
                 {"stringAsNumber", {{"string", 4}}},
                 {"unknownType", {{"bool", true}}},
                 {"floatFromWhole", {{"float", 2}}}};
  WriteProfile(values);
  LogCapture log;
  Prefs p(file);
  EXPECT_EQ(p.Keys(), (std::vector<std::string>{"ok", "floatFromWhole"}));
  EXPECT_EQ(p.GetInt("ok"), 1);
  // A whole number under "float" is accepted, and the type comes from the tag rather than from how
  // the number is written.
  EXPECT_EQ(p.TypeOf("floatFromWhole"), Prefs::Type::Float);
  EXPECT_EQ(p.GetFloat("floatFromWhole"), 2.f);
  for (const auto& [key, v] : values.items()) {
    if (key != "ok" && key != "floatFromWhole") {
      // Exactly one warning per dropped key; the quotes around the name keep a key from matching
      // inside a longer word.
      EXPECT_EQ(log.Count(LogType::Warning, "\"" + key + "\""), 1) << key;
    }
  }
  EXPECT_FALSE(fs::exists(file.string() + ".bak"));
  EXPECT_TRUE(FilesStartingWith("profile.json.corrupt-").empty()) << "a valid file is not set aside";
}

TEST_F(PrefsTest, FileCutAtEveryOffsetGivesBackupOrDefaults) {
  for (bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup ? "with backup" : "without backup");
    SaveTwice();
    if (!withBackup) fs::remove(file.string() + ".bak");
    const std::string full = ReadText(file);
    const Snapshot backupValues = withBackup ? older : Snapshot{};
    // For text that is all blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // result is empty rather than an error.
    auto trimmed = [](std::string s) { return s.substr(0, s.find_last_not_of(" \n") + 1); };
    LogCapture log;
    // Cut 0 is an empty file, and the last cut lacks only the final byte. The store is loaded but
    // not saved in the loop, so the backup stays the same for each cut.
    for (size_t cut = 0; cut < full.size(); ++cut) {
      const std::string part = full.substr(0, cut);
      WriteText(file, part);
      Prefs p(file);
      // Only losing the trailing newline leaves the file whole.
      const Snapshot& expected = trimmed(part) == trimmed(full) ? newest : backupValues;
      ASSERT_EQ(Snap(p), expected) << "cut at byte " << cut;
      // Nearly every cut sets a file aside; clearing them keeps the folder from filling up over
      // the loop.
      RemoveSetAside();
    }
    // Both files must go before the next pass, or SaveTwice would load them and take its "older"
    // snapshot with musicVolume already in it.
    fs::remove(file);
    fs::remove(file.string() + ".bak");
  }
}

struct Damage {
  const char* name;
  std::string bytes;  // the main file's contents
};
// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class PrefsDamageTest : public PrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefsDamageTest, FallsBackToBackupThenDefaultsAndSetsTheFileAside) {
  const std::string damaged = GetParam().bytes;
  for (bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup ? "with backup" : "without backup");
    SaveTwice();
    if (!withBackup) fs::remove(file.string() + ".bak");
    WriteText(file, damaged);
    {
      LogCapture log;
      Prefs p(file);
      // With a backup the values are those of the first save, level 3, not the level 4 lost with
      // the main file. Without one the store starts empty, and then there is nothing to write
      // back, so it is not dirty either.
      EXPECT_EQ(Snap(p), withBackup ? older : Snapshot{});
      EXPECT_GE(log.Count(LogType::Warning, "damaged"), 1);
      EXPECT_EQ(p.dirty(), withBackup) << "recovered values must reach the main file on next save";

      // Set aside byte for byte, and not in the way of the next save.
      auto aside = FilesStartingWith("profile.json.corrupt-");
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(ReadText(aside[0]), damaged);
      EXPECT_FALSE(fs::exists(file));

      p.SetInt("afterRecovery", 1);
      ASSERT_TRUE(p.Save());
      // Read again after the save, to show that saving does not reuse or overwrite the set-aside
      // copy.
      EXPECT_EQ(ReadText(aside[0]), damaged);
    }
    Prefs reloaded(file);
    EXPECT_EQ(reloaded.GetInt("afterRecovery"), 1);
    EXPECT_EQ(reloaded.GetInt("level"), withBackup ? 3 : 0);
    // Leaves an empty folder for the pass without a backup, which again expects exactly one
    // set-aside file.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  }
}

// The JSON and its layout stay valid, so only the checksum can tell: it was taken over level 3
// while the file says 99.
std::string ValidWithEditedValue() {
  Json values = {{"level", {{"int", 3}}}};
  std::string checksum = Prefs::Checksum(values.dump());
  values["level"]["int"] = 99;  // edited after the checksum was taken
  return Json{{"format", "quarnel-profile"}, {"version", 1}, {"values", values}, {"checksum", checksum}}
      .dump();
}

// Builds a good profile, then replaces or removes one field. The checksum is computed first, so
// replacing "values" leaves the sum of the old values in place.
std::string WellFormedExcept(const char* field, Json value) {
  Json values = {{"level", {{"int", 3}}}};
  Json root = {{"format", "quarnel-profile"},
               {"version", 1},
               {"values", values},
               {"checksum", Prefs::Checksum(values.dump())}};
  // A discarded JSON value stands for "leave the field out"; null would not do, as it is a value a
  // file can really hold.
  if (value.is_discarded()) root.erase(field);
  else root[field] = value;
  return root.dump();
}

// BinaryGarbage passes its length, 4 + 7 + 1 = 12 bytes, because it starts and ends with a NUL.
// The names become part of the test names, so they must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsDamageTest,
    ::testing::Values(
        Damage{"Empty", ""}, Damage{"Whitespace", " \n\n"},
        Damage{"BinaryGarbage", std::string("\x00\xff\x13\x37garbage\x00", 12)},
        Damage{"NotJson", "level=3\nname=Ana\n"}, Damage{"Array", "[1, 2, 3]"},
        Damage{"InvalidUtf8", "{\"format\": \"quarnel-profile\", \"v\xc3\x28\": 1}"},
        Damage{"BadChecksum", ValidWithEditedValue()},
        Damage{"ChecksumMissing", WellFormedExcept("checksum", Json(Json::value_t::discarded))},
        Damage{"OtherFormat", WellFormedExcept("format", "some-other-app")},
        Damage{"VersionZero", WellFormedExcept("version", 0)},
        Damage{"VersionText", WellFormedExcept("version", "1")},
        Damage{"ValuesNotObject", WellFormedExcept("values", Json::array())}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, DamagedBackupIsSetAsideToo) {
  SaveTwice();
  WriteText(file, "{");
  WriteText(file.string() + ".bak", "{\"format\":");
  LogCapture log;
  Prefs p(file);
  EXPECT_TRUE(p.Keys().empty());
  // Nothing was recovered from either file, so there is nothing that needs saving.
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(FilesStartingWith("profile.json.corrupt-").size(), 1u);
  EXPECT_EQ(FilesStartingWith("profile.json.bak.corrupt-").size(), 1u);
  EXPECT_GE(log.Count(LogType::Warning, "defaults"), 1);
}

TEST_F(PrefsTest, SaveKeepsOnlyAGoodPreviousFileAsBackup) {
  SaveTwice();
  EXPECT_EQ(Snap(Prefs(file.string() + ".bak")), older);
  EXPECT_EQ(Snap(Prefs(file)), newest);
  EXPECT_TRUE(FilesStartingWith("profile.json.tmp").empty());

  // A main file damaged behind the store's back must not become the backup.
  Prefs p(file);
  // The store loaded a good file before this write, so Save has to check what is on disk now
  // rather than rely on what it read earlier.
  WriteText(file, "{\"truncated");
  p.SetInt("level", 5);
  LogCapture log;
  ASSERT_TRUE(p.Save());
  // The backup is still the level 3 state. Copying the main file over it without a check would
  // have put the truncated text there.
  EXPECT_EQ(Snap(Prefs(file.string() + ".bak")), older);
  EXPECT_EQ(Prefs(file).GetInt("level"), 5);
  ASSERT_EQ(FilesStartingWith("profile.json.corrupt-").size(), 1u);
  EXPECT_EQ(ReadText(FilesStartingWith("profile.json.corrupt-")[0]), "{\"truncated");
}

TEST_F(PrefsTest, MissingMainFileWithBackupLoadsTheBackup) {
  // What a save interrupted between its two renames leaves where hard links are unsupported.
  SaveTwice();
  fs::remove(file);
  LogCapture log;
  Prefs p(file);
  EXPECT_EQ(Snap(p), older);
  EXPECT_TRUE(p.dirty());
}

TEST_F(PrefsTest, SaveCreatesMissingFolders) {
  // Neither "a" nor "b" exists: loading from there gives an empty store, and Save makes the
  // folders.
  fs::path nested = dir / "a" / "b" / "profile.json";
  Prefs p(nested);
  EXPECT_TRUE(p.Keys().empty());
  p.SetString("name", "Ana");
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(Prefs(nested).GetString("name"), "Ana");
}

TEST_F(PrefsTest, FailedSaveReportsAndKeepsValuesInMemory) {
  // Locations that stay unwritable even for root, which the tests may run as.
  // The folder appears after loading: one there at load would be set aside.
  WriteText(dir / "plainFile", "x");
  for (const fs::path& target :
       {dir / "plainFile" / "profile.json", dir / "profileIsFolder" / "profile.json"}) {
    SCOPED_TRACE(target.string());
    LogCapture log;
    Prefs p(target);
    if (target.parent_path().filename() == "profileIsFolder") fs::create_directories(target);
    p.SetInt("level", 9);
    p.SetString("name", "Ana");
    EXPECT_FALSE(p.Save());
    EXPECT_EQ(log.Count(LogType::Error, target.string()), 1);
    EXPECT_TRUE(p.dirty());
    EXPECT_EQ(p.GetInt("level"), 9);
    EXPECT_EQ(p.GetString("name"), "Ana");
  }
  // Searches subfolders as well, since a failed save could leave its temporary beside the target.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  }

  LogCapture log;
  // A store without a path has nowhere to write: Save returns false and the values remain.
  Prefs inMemory;
  inMemory.SetInt("level", 1);
  EXPECT_FALSE(inMemory.Save());
  EXPECT_EQ(inMemory.GetInt("level"), 1);
}

TEST(PrefsDefaultPath, FollowsXdgDataHome) {
  fs::path base = testing_support::TempDir("prefs-xdg");
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied into a string because the pointer from getenv may not outlive the setenv call below.
  // The variable is put back, or unset if it was not set before, so that later tests in this
  // process see the old environment.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_DATA_HOME", base.c_str(), 1);
  fs::path path = Prefs::DefaultPath();
  if (saved) setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(path.filename(), "profile.json");
  // The first part of the path relative to the base must be the game's folder; a path outside the
  // base would start with "..".
  EXPECT_EQ(fs::relative(path, base).begin()->string(), "Quarnel");
  Prefs p(path);
  p.SetInt("level", 1);
  EXPECT_TRUE(p.Save());
}

}  // namespace

namespace {

TEST_F(PrefsTest, ProfilesThatCannotBeUsedAreSetAsideAndTheBackupServes) {
  // Each stands where the main file should be; the backup must serve every time, the thing
  // itself must be kept under a new name, and the next save must succeed.
  // With a checksum that matches, so depth is the only thing wrong.
  auto nested = [](size_t depth) {
    // Written by hand in compact form, so the text that is summed is the same text that stands in
    // the file. The root and the values object add two levels, so depth 255 opens 257 in all.
    const std::string values = "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    return "{\"format\":\"quarnel-profile\",\"version\":1,\"values\":" + values + ",\"checksum\":\"" +
           Prefs::Checksum(values) + "\"}";
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"nested 100000 deep", [&](const fs::path& f) { WriteText(f, nested(100000)); }},
      {"nested just past the limit", [&](const fs::path& f) { WriteText(f, nested(255)); }},
      {"a folder in its place", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second round on this starts from the level 3 and Ana saved by the round before, so
    // "older" comes out the same each time.
    SaveTwice();
    fs::remove(file);
    c.make(file);
    LogCapture log;
    Prefs p(file);
    EXPECT_EQ(Snap(p), older) << "the backup serves";
    EXPECT_EQ(FilesStartingWith("profile.json.corrupt-").size(), 1u) << "kept beside the original";
    EXPECT_GE(log.Count(LogType::Warning, "profile.json"), 1);
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(Snap(Prefs(file)), older);
    // The folder case holds an inner folder, so a plain remove would fail on it.
    for (const auto& aside : FilesStartingWith("profile.json.corrupt-")) fs::remove_all(aside);
  }
}

TEST_F(PrefsTest, SaveFailuresSayWhyAndTheNextSaveTriesAgain) {
  Prefs p(file);
  p.SetInt("level", 1);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(p.saveStatus().failures, 0u);
  p.SetInt("level", 2);
  // The file is swapped for a folder after a good load and save, so it is Save that must notice
  // the obstacle.
  fs::remove(file);
  fs::create_directories(file);  // a folder where the profile goes
  LogCapture log;
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(p.saveStatus().failures, 1u);
  EXPECT_EQ(p.saveStatus().last, Prefs::SaveFailure::NotAFile);
  EXPECT_EQ(log.Count(LogType::Error, "the next save tries again"), 1);
  fs::remove_all(file);
  EXPECT_TRUE(p.Save()) << "the values stayed in memory for the next try";
  // A successful save clears the last failure, so this field tells the present state and not the
  // history.
  EXPECT_EQ(p.saveStatus().last, Prefs::SaveFailure::None);
  EXPECT_EQ(Prefs(file).GetInt("level"), 2);
}

TEST_F(PrefsTest, ASymlinkedProfileIsWrittenThroughToItsTarget) {
  const fs::path real = dir / "real" / "profile.json";
  fs::create_directories(real.parent_path());
  // A relative link is resolved from the folder that holds it, here to dir/real/profile.json.
  // Renaming a finished file onto the link's own path would replace the link, so the store has to
  // find the target first.
  fs::create_symlink(fs::path("real") / "profile.json", file);  // relative, as people make them
  {
    Prefs p(file);
    p.SetInt("level", 5);
    ASSERT_TRUE(p.Save());
    // The second save is what produces a backup; the first had no earlier file to keep.
    p.SetInt("level", 6);
    ASSERT_TRUE(p.Save());
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "the link stays a link";
  EXPECT_EQ(Prefs(real).GetInt("level"), 6);
  EXPECT_TRUE(fs::exists(real.string() + ".bak")) << "the backup sits beside the target";
  EXPECT_EQ(Prefs(file).GetInt("level"), 6);
}

TEST_F(PrefsTest, StaleTemporariesOfKilledSavesAreRemoved) {
  Prefs p(file);
  p.SetInt("level", 1);
  ASSERT_TRUE(p.Save());
  for (int i = 0; i < 3; ++i) WriteText(dir / ("profile.json.tmp-dead0" + std::to_string(i)), "{\"format\":");
  WriteText(dir / "other.json.tmp-keep", "not ours");
  // Three matching files are removed and counted. The file with another base name stays, as it may
  // belong to some other program's save.
  EXPECT_EQ(Prefs(file).RemoveStaleTemporaries(), 3);
  EXPECT_TRUE(FilesStartingWith("profile.json.tmp-").empty());
  EXPECT_TRUE(fs::exists(dir / "other.json.tmp-keep"));
  EXPECT_EQ(Prefs(file).GetInt("level"), 1);
}

// A save killed at any moment leaves a profile that loads one of the saved states, and at no
// moment is the profile without a backup: an observer watching the folder while saves run
// never finds it missing.
TEST_F(PrefsTest, NoKillAndNoMomentLeavesTheProfileWithoutItsBackup) {
  SaveTwice();  // a main file and a backup from the start
  std::mt19937 rng(7);
  int missingSeen = 0, stats = 0;
  for (int round = 0; round < 12; ++round) {
    // The child saves in an endless loop and never returns to the test framework; only the kill
    // ends it. The parent meanwhile watches the same folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Log::SetEcho(false);
      Prefs p(file);
      for (int i = 1;; ++i) {
        p.SetInt("saves", i);
        p.Save();
      }
    }
    // Watch for a while, then kill at a random moment of the saves.
    const int watches = 2000 + static_cast<int>(rng() % 20000);
    for (int i = 0; i < watches; ++i) {
      struct stat st {};
      ++stats;
      if (::stat((file.string() + ".bak").c_str(), &st) != 0) ++missingSeen;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been killed and waited for, so nothing else writes to the folder while the
    // parent checks it.
    ASSERT_TRUE(fs::exists(file.string() + ".bak")) << "round " << round;
    LogCapture quiet;
    Prefs after(file);
    // The child changes only "saves", so level must still be 4 from SaveTwice; 0 would mean that
    // the defaults were loaded.
    EXPECT_EQ(after.GetInt("level"), 4) << "round " << round << ": the saved values, not defaults";
    EXPECT_EQ(quiet.Count(LogType::Warning), 0) << "round " << round << ": " << (quiet.lines.empty() ? "" : quiet.lines[0].second);
    // A killed save can leave its temporary behind; it is cleared before the next round.
    Prefs(file).RemoveStaleTemporaries();
  }
  EXPECT_EQ(missingSeen, 0) << "the backup was missing at " << missingSeen << " of " << stats << " looks";
}

// The lock file is opened without following links and written only when it is the game's own.
TEST(ProfileLockFile, NeverWritesThroughALinkOrOverAFileItDidNotMake) {
  const fs::path dir = testing_support::TempDir("lock");
  const fs::path profile = dir / "profile.json", lock = dir / "profile.json.lock";
  const std::string pid = std::to_string(::getpid()) + "\n";
  // "held" is the expected result of held(), not of Acquire. Acquire succeeds in all these cases:
  // where a link stands in the way the game goes on without a lock, and where a foreign file does,
  // it is locked but its text is left alone.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool held;
    std::function<void()> check;
  } cases[] = {
      {"no lock file yet", [] {}, true, [&] { EXPECT_EQ(ReadText(lock), pid); }},
      {"a link named like the lock",
       [&] {
         WriteText(dir / "victim.txt", "precious");
         fs::create_symlink(dir / "victim.txt", lock);
       },
       false, [&] { EXPECT_EQ(ReadText(dir / "victim.txt"), "precious"); }},
      {"a dangling link named like the lock", [&] { fs::create_symlink(dir / "nowhere.txt", lock); }, false,
       [&] { EXPECT_FALSE(fs::exists(dir / "nowhere.txt")) << "nothing made at the link's target"; }},
      {"some other file by that name", [&] { WriteText(lock, "notes of someone else\n"); }, true,
       [&] { EXPECT_EQ(ReadText(lock), "notes of someone else\n"); }},
      {"a lock file an earlier game left", [&] { WriteText(lock, "99999999\n"); }, true,
       [&] { EXPECT_EQ(ReadText(lock), pid); }},
  };
  for (const Case& c : cases) {
    // Removing a link removes the link itself and not its target, and a missing path is no error,
    // so each case starts clean.
    fs::remove(lock);
    fs::remove(dir / "victim.txt");
    c.prepare();
    LogCapture quiet;
    engine::ProfileLock l;
    std::string why;
    EXPECT_TRUE(l.Acquire(profile, &why)) << c.what << ": " << why;
    EXPECT_EQ(l.held(), c.held) << c.what;
    c.check();
    if (c.held) {
      // Both holders are in one process, so a lock that its own process may simply take again
      // would not pass this check.
      engine::ProfileLock second;  // a second holder is refused while the first holds it
      EXPECT_FALSE(second.Acquire(profile, &why)) << c.what;
    }
  }
}

// Where files are stored after the save (the browser), a failed store is a failed save until a
// store succeeds: saves in memory meanwhile do not clear it.
TEST_F(PrefsTest, AFailedStoreCountsAsAFailedSaveUntilAStoreSucceeds) {
  Prefs p(file);
  p.SetInt("level", 1);
  ASSERT_TRUE(p.Save());
  LogCapture log;
  p.NoteStoreResult(false, Prefs::SaveFailure::DiskFull, "QuotaExceededError");
  EXPECT_EQ(p.saveStatus().failures, 1u);
  EXPECT_EQ(p.saveStatus().last, Prefs::SaveFailure::DiskFull);
  p.SetInt("level", 2);
  // Save returns true because the file was written, yet the status keeps DiskFull: the two results
  // are tracked apart, and only a good store result clears this one.
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(p.saveStatus().last, Prefs::SaveFailure::DiskFull) << "written in memory is not stored";
  p.NoteStoreResult(true, Prefs::SaveFailure::None, "");
  EXPECT_EQ(p.saveStatus().last, Prefs::SaveFailure::None);
  // One error for the one failed store; neither the save in between nor the later success adds
  // another.
  EXPECT_EQ(log.Count(LogType::Error, "cannot store"), 1);
}

}  // namespace
