// The game's content records: the real catalogue loads, and broken rooms are refused with the
// file and the field named.
#include <gtest/gtest.h>

#include "engine/content/content_db.h"
#include "engine/core/layers.h"
#include "engine/core/node.h"
#include "engine/core/prefs.h"
#include "records/content_loaders.h"
#include "records/content_model.h"
#include "records/template_names.h"
#include "game_base/profile_keys.h"
#include "game_content.h"

using namespace quarnel;
using J = nlohmann::ordered_json;

namespace {

// A room asset with one template per variant, each carrying what the maze looks up below "<v>".
J RoomJson(const J& variants, int templates) {
  // The number of variants and the number of templates are passed separately so a case can make
  // them disagree. With 0 templates `gameObjects` stays an empty array rather than a missing
  // field.
  J room = {{"type", "room"}, {"id", "rooms/test"}, {"gameObjects", J::array()}, {"variants", variants}};
  for (int v = 1; v <= templates; ++v) room["gameObjects"].push_back("rooms/test/" + std::to_string(v));
  return room;
}

// Builds the node named after variant `v` with the children the room check asks for. `without`
// leaves out one of the three; null keeps them all. Names are compared as text, not as pointers.
J VariantNode(int v, const char* without = nullptr) {
  J children = J::array();
  for (const char* name : {template_names::kSpawnpoint, template_names::kObjects, template_names::kEntrances})
    if (!without || std::string(name) != without) children.push_back({{"name", name}});
  return {{"name", std::to_string(v)}, {"children", children}};
}

// Adds the templates RoomJson refers to: the ids "rooms/test/1", "rooms/test/2" and so on must
// match its `gameObjects` entries, so both take the same count. The file names don't have to
// match.
void AddRoomTemplates(engine::ContentDb& db, int templates) {
  for (int v = 1; v <= templates; ++v) {
    const std::string n = std::to_string(v);
    db.AddJson("rooms/test_" + n + ".json",
               J{{"type", "template"}, {"id", "rooms/test/" + n}, {"name", "Room"}, {"children", {VariantNode(v)}}});
  }
}

// Loads one room into a database of its own and returns the error text, or "" if it loads. An
// exception of another type isn't caught here and fails the test.
std::string RoomError(const J& variants, int templates) {
  engine::ContentDb db;
  RegisterContentTypes(db);
  AddRoomTemplates(db, templates);
  db.AddJson("rooms/test.json", RoomJson(variants, templates));
  try {
    db.LoadAll();
  } catch (const engine::ContentError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(ContentModel, TheShippedCatalogueLoads) {
  auto app = testing_support::LoadGameContent();
  engine::ContentDb& db = app->content();
  std::vector<std::string> names;
  for (const char* id : {"levels/level0", "levels/level0_1", "levels/level0_7", "levels/level_run"})
    names.push_back(db.Get<Level>(id)->levelNumber);
  EXPECT_EQ(names, (std::vector<std::string>{"Level 0", "Level 0.1", "Level 0.7", "Level Run"}));
  auto level0 = db.Get<Level>("levels/level0");
  ASSERT_FALSE(level0->items.empty());
  EXPECT_EQ(level0->items[0].item, db.Get<Item>("items/almond")) << "items are shared, not copied";
  // Copying the level record copies the handles in its list, so both lists still point at the same
  // item.
  Level copy = *level0;
  EXPECT_EQ(copy.items[0].item.get(), level0->items[0].item.get());
}

// The interaction ray aims at "Object" nodes and reads what lies under their "Item" child: a
// piece of furniture on that layer without one (and not a hiding place) would be aimed at and
// show nothing.
TEST(ContentModel, EveryFurnishingOnTheObjectLayerHoldsItemsOrHidesThePlayer) {
  auto app = testing_support::LoadGameContent();
  engine::ContentDb& db = app->content();
  const int object = engine::Layers::NameToLayer("Object");
  int looks = 0;
  for (const char* id : {"levels/level0", "levels/level0_1", "levels/level0_7", "levels/level_run"}) {
    auto level = db.Get<Level>(id);
    // A copy, because the special objects are appended to it and the level record in the database
    // must stay as loaded.
    auto all = level->roomObjects;
    all.insert(all.end(), level->specialRoomObjects.begin(), level->specialRoomObjects.end());
    for (auto& ro : all)
      for (auto& look : ro->gameObjects) {
        ++looks;
        if (look->layer() != object || look->tag() == "Hiding") continue;
        EXPECT_TRUE(look->FindChild("Item")) << ro->objectName << " (" << look->name() << ") is on \"Object\" with no \"Item\" child";
      }
  }
  // Without this the test would pass on empty lists, where the loops above check nothing. The
  // count includes looks that the layer and tag test skips.
  EXPECT_GT(looks, 10);
}

TEST(ContentModel, RoomsAreCheckedForWhatTheMazeNeeds) {
  // Exits facing 0 and 180 but none facing 270. That is why `northExit` passes in the first case
  // on the common exits alone, while `westExit` fails until the variant brings an exit of 270
  // itself.
  const J common = {{"exitpoints", {{{"position", {0, 0, 5}}, {"rotation", 0}}, {{"position", {0, 0, -5}}, {"rotation", 180}}}}};
  struct Case {
    const char* what;
    // Entry 0 is the common entry and the selectable variants follow from 1, as do the template
    // numbers. Three entries with one template therefore give "(2), has 1" in the message.
    J variants;
    int templates;
    // Compared whole, so file, JSON path and wording are all fixed. The exit number in the message
    // about joining counts through the combined list, common exits ahead of the variant's own: the
    // exit closed to variant 1 is 0 there and its open one is 1.
    const char* error;  // "" = loads
  } cases[] = {
      {"a sound room", {common, {{"northExit", true}}}, 1, ""},
      {"only the common entry", {common}, 0, "rooms/test.json: /variants: a room needs the common entry and at least one variant"},
      {"template missing", {common, J::object(), J::object()}, 1, "rooms/test.json: /gameObjects: needs one template per selectable variant (2), has 1"},
      {"no way in from the west", {common, {{"westExit", true}}}, 1,
       "rooms/test.json: /variants/1/westExit: the variant can be attached here but has no exit of rotation 270 to join through"},
      {"its own exit lets it in",
       {common, {{"westExit", true}, {"exitpoints", {{{"position", {-5, 0, 0}}, {"rotation", 270}}}}}}, 1, ""},
      // The maze joins at the first exit facing back, so a closed one listed first hides an
      // open one behind it.
      {"an exit of another variant in the common entry is picked first",
       {{{"exitpoints", {{{"position", {-5, 0, 0}}, {"rotation", 270}, {"variant", 2}}}}},
        {{"westExit", true}, {"exitpoints", {{{"position", {-5, 0, 2}}, {"rotation", 270}, {"variant", 1}}}}},
        J::object()},
       2,
       "rooms/test.json: /variants/1/westExit: the variant would be joined at its exit 0 (of its combined list), which is open only in variant 2"},
      {"another variant's own exit does not count",
       {common, {{"westExit", true}}, {{"exitpoints", {{{"position", {-5, 0, 0}}, {"rotation", 270}, {"variant", 2}}}}}}, 2,
       "rooms/test.json: /variants/1/westExit: the variant can be attached here but has no exit of rotation 270 to join through"},
      {"odd rotation", {{{"exitpoints", {{{"position", {0, 0, 5}}, {"rotation", 45}}}}}, J::object()}, 1,
       "rooms/test.json: /variants/0/exitpoints/0/rotation: an exit faces 0, 90, 180 or 270 degrees"},
  };
  for (auto& c : cases) EXPECT_EQ(RoomError(c.variants, c.templates), c.error) << c.what;

  // What the maze looks up below the variant's own node, which must come first.
  struct Missing {
    // The whole child list of the template, since order counts too: the last entry holds an intact
    // variant node and fails just because "Visual" stands before it.
    J children;
    const char* error;
  };
  const Missing missing[] = {
      {{VariantNode(1, template_names::kSpawnpoint)}, "template has no node \"1/Spawnpoint\""},
      {{VariantNode(1, template_names::kObjects)}, "template has no node \"1/Objects\""},
      {{VariantNode(1, template_names::kEntrances)}, "template has no node \"1/Entrances\""},
      {{{{"name", "Visual"}}, VariantNode(1)}, "the variant's node \"1\" must be the template's first child"},
  };
  for (const Missing& m : missing) {
    engine::ContentDb db;
    RegisterContentTypes(db);
    db.AddJson("rooms/t1.json", J{{"type", "template"}, {"id", "rooms/test/1"}, {"name", "Room"}, {"children", m.children}});
    // One selectable variant for one template, with no side flagged as an exit, so the count and
    // exit checks have nothing to report and the template's fault is what surfaces.
    db.AddJson("rooms/test.json", RoomJson({common, J::object()}, 1));
    try {
      db.LoadAll();
      ADD_FAILURE() << "loaded: " << m.error;
    } catch (const engine::ContentError& e) {
      // The fault is reported against the room that uses the template, not the template's own
      // file.
      EXPECT_EQ(e.what(), std::string("rooms/test.json: /gameObjects/0: ") + m.error);
    }
  }
}

TEST(SavedProfile, FirstStartWritesEveryDefaultInOrderAndNeverOverwrites) {
  engine::Prefs prefs;
  prefs.SetInt("Upgrade Sanity", 0);  // present, even at 0: kept
  prefs.SetString("Selected Level", "");
  // The catalogue names the levels' keys: a level added later gets its unlock flag and record key.
  std::vector<Level> levels(3);
  levels[0].levelNumber = "Level 0";
  levels[1].levelNumber = "Level 9";
  levels[2].levelNumber = "Level Run";
  // Turns the unlock flag written for this level to 1; Level 9 keeps the field's default and gets
  // 0.
  levels[2].openAtFirstStart = true;
  WriteFirstStartDefaults(prefs, levels);

  EXPECT_EQ(prefs.GetInt("Upgrade Sanity"), 0);
  EXPECT_EQ(prefs.GetString("Selected Level"), "");
  EXPECT_EQ(prefs.GetInt("Upgrade Stamina"), 100);
  EXPECT_EQ(prefs.GetInt("Level Run"), 1);
  EXPECT_EQ(prefs.GetInt("Level 9"), 0);
  EXPECT_FALSE(prefs.HasKey("Level 0.1")) << "no level outside the catalogue";
  EXPECT_TRUE(prefs.HasKey("Stats TimeRecord Level 9"));
  EXPECT_FALSE(prefs.HasKey("Level 0")) << "the first level unlocks when it is first applied";
  EXPECT_EQ(prefs.TypeOf("Stats Playtime"), engine::Prefs::Type::Float);
  EXPECT_EQ(prefs.GetInt("Missions3"), 1000);
  EXPECT_EQ(prefs.TypeOf("Missions2 Current"), engine::Prefs::Type::Float);

  // Starts with no keys, because the two set by hand above would already hold places in the order.
  engine::Prefs fresh;
  WriteFirstStartDefaults(fresh, levels);
  const std::vector<std::string> expected = {
      "Galactic Slushie", "Upgrade Sanity", "Upgrade Stamina", "Upgrade Flashlight", "Level 9", "Level Run",
      "Stats Playtime", "Stats TimeRecord", "Stats FoundSlushies", "Stats TimeRecord Level 0",
      "Stats TimeRecord Level 9", "Stats TimeRecord Level Run", "Settings Sounds", "Settings AmbientSounds", "Settings InvertedControl",
      "Settings Quality", "Settings RunButton", "Selected Level", "Date", "Mission Streak", "Streak Date",
      "Missions1", "Missions2", "Missions3", "Missions1 Needed", "Missions2 Needed", "Missions3 Needed",
      "Missions1 Current", "Missions2 Current", "Missions3 Current"};
  // Equality covers order, missing keys and extra ones. Three levels account for five of the
  // thirty keys: two unlock flags, as Level 0 has none, and three records.
  EXPECT_EQ(fresh.Keys(), expected);
}
