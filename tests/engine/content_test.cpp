// Content: definitions in, errors that name the file and the field.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/content/content_db.h"
#include "engine/core/localization.h"
#include "mini_game.h"
#include "test_support.h"

using namespace engine;

namespace {

// Each test fills a ContentDb through Open on a folder or AddJson on an inline document, then
// LoadAll turns the definitions into assets or throws. LoadError wraps that sequence for the
// failure tests and hands back the exception's text, so a case is just a way to fill the database
// and the message expected from it. The last test also writes its faulty texts as string tables,
// since Localization reports through a return value and an out string instead of an exception.
const std::string kFixtures = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/content/";

void RegisterTypes(ContentDb& db) { mini::RegisterContent(db); }

// The error a folder or a JSON document raises, or "" when it loads.
std::string LoadError(const std::function<void(ContentDb&)>& fill) {
  ContentDb db;
  RegisterTypes(db);
  try {
    // Filling and loading share one try block, so an error counts whichever step raises it. Only
    // ContentError becomes text; another exception type escapes to the test.
    fill(db);
    db.LoadAll();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Content, ValidFolderLoadsRecordsSharedByReference) {
  ContentDb db;
  RegisterTypes(db);
  db.Open(kFixtures + "valid");
  db.LoadAll();
  auto level = db.Get<mini::Level>("level/zero");
  // ASSERT stops the test here on a wrong count, so rooms[0] below is not read from an empty list.
  ASSERT_EQ(level->rooms.size(), 1u);
  EXPECT_EQ(level->rooms[0], db.Get<mini::Room>("room/hall")) << "one record, shared";
  EXPECT_EQ(level->rooms[0]->size, 4);
  auto scene = db.Template("scene");
  // Interaction is found although its parent PlayUI is inactive. Finding it also proves that
  // GUI/PlayUI exists before the next line dereferences it.
  ASSERT_NE(scene->Find("GUI/PlayUI/Interaction"), nullptr);
  EXPECT_FALSE(scene->Find("GUI/PlayUI")->activeSelf());
  EXPECT_EQ(scene->Find("Counter")->GetComponent<mini::Counter>()->step, 2);
}

// Messages are compared whole, so rewording one in the loader breaks its case. Paths count from
// zero: /assets/0/rooms/1 is the second room of the first asset. A document holding a single asset
// has no /assets/0 prefix.
TEST(Content, ErrorsNameTheFileAndTheField) {
  using J = nlohmann::ordered_json;
  struct Case {
    const char* what;
    std::function<void(ContentDb&)> fill;
    const char* expected;
  } cases[] = {
      {"mistyped field", [](ContentDb& db) { db.Open(kFixtures + "broken_field"); },
       "levels.json: /assets/0/size: expected an integer"},
      {"missing reference", [](ContentDb& db) { db.Open(kFixtures + "bad_reference"); },
       "levels.json: /assets/0/rooms/1: no asset with id \"room/missing\""},
      {"unknown field", [](ContentDb& db) { db.AddJson("rooms.json", J::parse(R"({"type":"room","size":1,"szie":2})")); },
       "rooms.json: /szie: unknown field"},
      {"missing field", [](ContentDb& db) { db.AddJson("rooms.json", J::parse(R"({"type":"room"})")); },
       "rooms.json: /size: missing required field"},
      {"unknown asset type", [](ContentDb& db) { db.AddJson("x.json", J::parse(R"({"type":"castle"})")); },
       "x.json: /type: unknown asset type \"castle\""},
      {"duplicate id",
       [](ContentDb& db) {
         // Order matters: the later document, b.json, gets the blame and a.json is named as the
         // first user of the id.
         db.AddJson("a.json", J::parse(R"({"id":"r","type":"room","size":1})"));
         db.AddJson("b.json", J::parse(R"({"id":"r","type":"room","size":2})"));
       },
       "b.json: asset id \"r\" is already used in a.json"},
      {"reference of the wrong kind",
       [](ContentDb& db) {
         // The level lists itself as a room, so the id does resolve and only the kind check can
         // reject it.
         db.AddJson("l.json", J::parse(R"({"id":"l","type":"level","name":"L","rooms":["l"]})"));
       },
       "l.json: /rooms/0: asset \"l\" is a level, not the kind expected here"},
      {"unknown component",
       [](ContentDb& db) {
         db.AddJson("t.json", J::parse(R"({"type":"template","name":"T","children":[{"name":"c","components":[{"type":"Nope"}]}]})"));
       },
       "t.json: /children/0/components/0/type: unknown component type \"Nope\""},
      {"bad component field",
       [](ContentDb& db) {
         // A JSON true must not be taken as the integer 1.
         db.AddJson("t.json", J::parse(R"({"type":"template","name":"T","components":[{"type":"Counter","step":true}]})"));
       },
       "t.json: /components/0/step: expected an integer"},
      {"unknown layer",
       [](ContentDb& db) { db.AddJson("t.json", J::parse(R"({"type":"template","name":"T","layer":"Rooms"})")); },
       "t.json: /layer: unknown layer \"Rooms\""},
  };
  for (auto& c : cases) EXPECT_EQ(LoadError(c.fill), c.expected) << c.what;
}

TEST(Content, InvalidJsonNamesTheFile) {
  const std::string error = LoadError([](ContentDb& db) {
    auto dir = testing_support::TempDir("badjson");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Open reads it.
    std::ofstream(dir / "levels.json") << "{\"assets\": [";
    db.Open(dir);
  });
  // With a start position of 0, rfind can match only at the beginning, making this a prefix test
  // that leaves the parser's own wording free.
  EXPECT_EQ(error.rfind("levels.json: not valid JSON", 0), 0u) << error;
}

// Whatever stops the JSON reader, a number beyond the range of a double as much as a syntax
// error, the content folder and the string tables report it as the file's fault and say where.
TEST(Content, EveryJsonReadErrorNamesTheFileAndThePlace) {
  struct Case {
    const char* what;
    std::string text;
    const char* place;  // where the message says the fault lies
    const char* detail;  // and what it is
  };
  // Columns count from 1 and point at the start of the offending token: in the first case two
  // spaces, "a", a colon and a space fill columns 1 to 7, so 1e999 starts at 8. The text cut short
  // has 7 characters, and its fault lies one past them. The 300 nested brackets are balanced, so
  // only the depth limit can refuse them.
  const Case cases[] = {
      {"a number beyond double range", "{\n  \"a\": 1e999\n}", "line 2, column 8", "number overflow parsing '1e999'"},
      {"a negative one, deep inside", "{\"a\": [1, {\"b\": -1E+400}]}", "line 1, column 17", "number overflow parsing '-1E+400'"},
      {"a syntax error", "{\n\n  \"a\" 1}", "line 3, column 7", "syntax error"},
      {"a text cut short", "{\"a\": [", "line 1, column 8", "unexpected end of input"},
      {"nesting beyond the limit", std::string(300, '[') + std::string(300, ']'), "", "nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    // The content folder.
    const std::string error = LoadError([&](ContentDb& db) {
      auto dir = testing_support::TempDir("badjson");
      std::ofstream(dir / "levels.json") << text;
      db.Open(dir);
    });
    EXPECT_EQ(error.rfind("levels.json: ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.place), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.detail), std::string::npos) << c.what << ": " << error;
    // A string table.
    auto strings = testing_support::TempDir("badstrings");
    std::ofstream(strings / "en.json") << text;
    engine::Localization l;
    std::string why;
    EXPECT_FALSE(l.LoadFolder(strings, &why)) << c.what;
    // The file name may stand anywhere in this message, whereas the content error must begin with
    // it.
    EXPECT_NE(why.find("en.json"), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find(c.place), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find(c.detail), std::string::npos) << c.what << ": " << why;
  }
}
