/*
 * Reads items, entrances, room objects, rooms and levels from JSON into shared, read-only records,
 * and rejects content the game could not build from. Each loader fills a fresh record, resolves
 * ids to other records or node templates through ContentDb, and checks ranges next to the field
 * concerned, so an error names its key. Rooms get a further check across their templates, variants
 * and exits once everything is read. Levels refer to the other record types and are read in parts,
 * in field order. RegisterContentTypes connects each type name to its loader.
 */
#include "records/content_loaders.h"

#include <set>

#include "engine/content/content_db.h"
#include "engine/render/material.h"
#include "records/content_model.h"
#include "records/template_names.h"

namespace quarnel {

using engine::ContentDb;
using engine::JsonReader;

// A summary for display, not a form LoadLevel could read back: lists of references appear as their
// sizes, and the game modes, menu backdrop, ambient light and openAtFirstStart are left out.
void to_json(nlohmann::json& j, const Level& l) {
  j = {{"levelNumber", l.levelNumber},
       {"rooms", l.rooms.size()},
       {"roomObjects", l.roomObjects.size()},
       {"specialRoomObjects", l.specialRoomObjects.size()},
       {"specialSpawnTimer", l.specialSpawnTimer},
       {"entrances", l.entrances.size()},
       {"entitySpawnrate", l.entitySpawnrate},
       {"entities", l.entities.size()},
       {"differentSanityUsage", l.differentSanityUsage},
       {"runningCost", l.runningCost},
       {"colorFilter", {l.colorFilter.r, l.colorFilter.g, l.colorFilter.b, l.colorFilter.a}},
       {"postExposure", l.postExposure},
       {"filterFloor", l.filterFloor},
       {"flashlightIntensity", l.flashlightIntensity},
       {"lampsIntensity", l.lampsIntensity},
       {"lightMaterial", l.lightMaterial},
       {"itemSpawnrate", l.itemSpawnrate},
       {"items", l.items.size()},
       {"itemsAtStart", l.itemsAtStart.size()},
       {"chaseSpeed", l.chaseSpeed},
       {"graceSeconds", l.graceSeconds}};
}

namespace {

// The largest weight among furnishing or items; sums of weights stay far from overflowing.
constexpr int kMaxWeight = 100000;

// Resolves the ids under `key` to node templates. `required` concerns the key, so callers that
// need at least one template test for an empty list themselves.
std::vector<Template> Templates(JsonReader& r, ContentDb& db, const std::string& key, bool required) {
  return db.References<engine::Node>(r, key, required);
}

Exitpoint ReadExitpoint(JsonReader& r) {
  Exitpoint e;
  r.Optional("name", e.name);
  r.Optional("variant", e.variant);
  r.Required("position", e.position);
  r.Required("rotation", e.rotation);
  // Variant 0 marks an exit open in every variant; any other number ties it to the variant with
  // that index.
  r.InRange("variant", e.variant, 0, 1000);
  // Only these exact values pass, so -90 or 360 is refused rather than wrapped. ValidateRoom finds
  // exits by comparing rotations for equality and depends on this.
  if (e.rotation != 0 && e.rotation != 90 && e.rotation != 180 && e.rotation != 270)
    r.Fail("rotation", "an exit faces 0, 90, 180 or 270 degrees");
  r.Finish();
  return e;
}

}  // namespace

// The checks the room graph relies on: at least one selectable variant, a template for each,
// with its spawn point, and a way in for every variant that can be attached somewhere.
void ValidateRoom(JsonReader& r, const Room& room) {
  // Entry 0 is not selectable: it holds the exits common to all variants. This check must come
  // first, since the subtraction below would wrap around on an empty list.
  if (room.variants.size() < 2) r.Fail("variants", "a room needs the common entry and at least one variant");
  if (room.gameObjects.size() != room.variants.size() - 1)
    r.Fail("gameObjects", "needs one template per selectable variant (" + std::to_string(room.variants.size() - 1) +
                              "), has " + std::to_string(room.gameObjects.size()));
  // Indices are shifted by one between the two lists: variant 2 uses gameObjects/1, and that
  // template's first child must be named "2".
  for (size_t v = 1; v < room.variants.size(); ++v) {
    const std::string where = "variants/" + std::to_string(v);
    const engine::Node& tmpl = *room.gameObjects[v - 1];
    // The maze looks these up below the variant's node, which comes first: the player starts
    // on the spawn point of the first room's first child.
    const std::string field = "gameObjects/" + std::to_string(v - 1);
    for (const char* child : {template_names::kSpawnpoint, template_names::kObjects, template_names::kEntrances})
      if (!tmpl.Find(std::to_string(v) + "/" + child))
        r.Fail(field, "template has no node \"" + std::to_string(v) + "/" + child + "\"");
    if (tmpl.child(0) != tmpl.FindChild(std::to_string(v)))
      r.Fail(field, "the variant's node \"" + std::to_string(v) + "\" must be the template's first child");
    const Variant& var = room.variants[v];
    // The maze joins a variant at the first exit of its combined list (entry 0's exits, then
    // the variant's own) that faces back; that very exit must be a doorway open in the
    // variant, or the room is joined at a wall.
    std::vector<Exitpoint> exits = room.variants[0].exitpoints;
    exits.insert(exits.end(), var.exitpoints.begin(), var.exitpoints.end());
    // Pairs each side the variant may be attached on with the rotation its joining exit must have.
    struct Side {
      bool allowed;
      int joinRotation;
      const char* flag;
    } sides[] = {{var.northExit, 180, "northExit"}, {var.eastExit, 90, "eastExit"},
                 {var.southExit, 0, "southExit"}, {var.westExit, 270, "westExit"}};
    for (auto& s : sides) {
      // A side that is not allowed needs no exit, so a variant with all four flags off passes this
      // part.
      if (!s.allowed) continue;
      const Exitpoint* join = nullptr;
      size_t index = 0;
      // Stops at the first match, as the maze does; a later exit of the same rotation cannot make
      // up for an unsuitable first one. The pointer stays valid because `exits` no longer changes.
      for (size_t i = 0; i < exits.size() && !join; ++i)
        if (exits[i].rotation == s.joinRotation) join = &exits[i], index = i;
      // `join` is dereferenced right after this, so the code counts on Fail not returning.
      if (!join)
        r.Fail(where + "/" + s.flag,
               "the variant can be attached here but has no exit of rotation " + std::to_string(s.joinRotation) +
                   " to join through");
      // Say variant 1 has northExit and the first exit of rotation 180 in the combined list
      // belongs to variant 2. That is refused, even if variant 1 has its own such exit further on.
      if (join->variant != 0 && join->variant != static_cast<int>(v))
        r.Fail(where + "/" + s.flag,
               "the variant would be joined at its exit " + std::to_string(index) + " (of its combined list), which is open only in variant " +
                   std::to_string(join->variant));
    }
  }
}

std::shared_ptr<const Item> LoadItem(JsonReader& r, ContentDb& db) {
  auto item = std::make_shared<Item>();
  r.Required("tableEntryReference", item->tableEntryReference);
  item->gameObjects = Templates(r, db, "gameObjects", true);
  // The key may be present with an empty array, which needs this separate test.
  if (item->gameObjects.empty()) r.Fail("gameObjects", "an item needs at least one look");
  return item;
}

std::shared_ptr<const Entrance> LoadEntrance(JsonReader& r, ContentDb& db) {
  auto e = std::make_shared<Entrance>();
  r.Required("tableEntryReference", e->tableEntryReference);
  r.Optional("ID", e->ID);
  e->gameObject = db.Reference<engine::Node>(r, "gameObject");
  r.Optional("lockedChance", e->lockedChance);
  // Runs whether or not the key was given, so the default has to lie within the range too.
  r.InRange("lockedChance", e->lockedChance, 0, 100);
  return e;
}

std::shared_ptr<const RoomObject> LoadRoomObject(JsonReader& r, ContentDb& db) {
  auto o = std::make_shared<RoomObject>();
  r.Required("objectName", o->objectName);
  r.Optional("objectType", o->objectType);
  r.Optional("spawnrate", o->spawnrate);
  // A weight of 0 is allowed.
  r.InRange("spawnrate", o->spawnrate, 0, kMaxWeight);
  o->gameObjects = Templates(r, db, "gameObjects", true);
  if (o->gameObjects.empty()) r.Fail("gameObjects", "a room object needs at least one look");
  // The list may be absent; each entry pairs an item with its placement.
  r.Array("itemObjects", [&](JsonReader& c, size_t) {
    ItemObject io;
    io.item = db.Reference<Item>(c, "item");
    c.Optional("position", io.position);
    engine::Vec3 euler{0.f};
    // Content gives Euler angles in degrees and the record keeps the converted rotation. Without
    // the key, the default rotation stays.
    if (c.Optional("rotation", euler)) io.rotation = engine::EulerDegrees(euler);
    c.Finish();
    o->itemObjects.push_back(io);
  });
  // Items are placed below each look's anchor; without one they would never appear.
  if (!o->itemObjects.empty())
    for (size_t i = 0; i < o->gameObjects.size(); ++i)
      if (!o->gameObjects[i]->FindChild(template_names::kItem))
        r.Fail("gameObjects/" + std::to_string(i), "template \"" + r.json()["gameObjects"][i].get<std::string>() +
                                                      "\" has no child \"" + template_names::kItem +
                                                      "\" to hold its items");
  return o;
}

std::shared_ptr<const Room> LoadRoom(JsonReader& r, ContentDb& db) {
  auto room = std::make_shared<Room>();
  r.Optional("ID", room->ID);
  room->gameObjects = Templates(r, db, "gameObjects", true);
  r.Array("exitpoints", [&](JsonReader& c, size_t) { room->exitpoints.push_back(ReadExitpoint(c)); });
  r.Array("variants", [&](JsonReader& c, size_t) {
    Variant v;
    c.Optional("northExit", v.northExit);
    c.Optional("eastExit", v.eastExit);
    c.Optional("southExit", v.southExit);
    c.Optional("westExit", v.westExit);
    // The variant's own exits go through the same reader as the room's, so the same limits on
    // rotation and variant number hold.
    c.Array("exitpoints", [&](JsonReader& e, size_t) { v.exitpoints.push_back(ReadExitpoint(e)); });
    c.Finish();
    room->variants.push_back(std::move(v));
  }, true);
  // Has to wait until both templates and variants are read, since it compares one with the other.
  ValidateRoom(r, *room);
  return room;
}

namespace {

// The parts of a level record, read in the order of its fields, so that of several errors
// the first field's is reported.

void ReadGameModes(JsonReader& r, Level& l) {
  // Without the key the level's mode list is left as it was created.
  if (!r.Has("gameModes")) return;
  // The modes are taken from the raw JSON below, because their strings must be mapped to enum
  // values by hand.
  r.Skip("gameModes");
  const auto& modes = r.json()["gameModes"];
  if (!modes.is_array()) r.Fail("gameModes", "expected an array");
  for (size_t i = 0; i < modes.size(); ++i) {
    const auto& m = modes[i];
    // Matching is exact, including case: "classic" fails with its index in the path. Modes keep
    // their order, and a repeated one is added twice.
    if (m == "Classic") l.gameModes.push_back(GameMode::Classic);
    else if (m == "Survival") l.gameModes.push_back(GameMode::Survival);
    else if (m == "Runner") l.gameModes.push_back(GameMode::Runner);
    else r.Fail("gameModes/" + std::to_string(i), "expected \"Classic\", \"Survival\" or \"Runner\"");
  }
}

// Rooms, their furnishing and entrances.
void ReadMaze(JsonReader& r, ContentDb& db, Level& l) {
  l.rooms = db.References<Room>(r, "rooms");
  // Covers both a missing key and an empty array. The furnishing and entrance lists below may be
  // empty.
  if (l.rooms.empty()) r.Fail("rooms", "a level needs at least one room to build its maze from");
  l.roomObjects = db.References<RoomObject>(r, "roomObjects");
  l.specialRoomObjects = db.References<RoomObject>(r, "specialRoomObjects");
  r.Optional("specialSpawnTimer", l.specialSpawnTimer);
  r.InRange("specialSpawnTimer", l.specialSpawnTimer, 0, 100000000);
  l.entrances = db.References<Entrance>(r, "entrances");
}

void ReadBackdrop(JsonReader& r, ContentDb& db, Level& l) {
  r.Object("mainMenuBackgroundLevel", [&](JsonReader& c) {
    // This `level` is a node template to show behind the menu, not a reference to another Level
    // record.
    l.mainMenuBackgroundLevel.level = db.Reference<engine::Node>(c, "level");
    c.Optional("position", l.mainMenuBackgroundLevel.position);
    c.Optional("rotation", l.mainMenuBackgroundLevel.rotation);
    c.Finish();
  }, true);
}

void ReadEntities(JsonReader& r, ContentDb& db, Level& l) {
  r.Optional("entitySpawnrate", l.entitySpawnrate);
  // The rate is limited to 100, unlike the weights of items and room objects, which go up to
  // kMaxWeight. An empty entity list is accepted.
  r.InRange("entitySpawnrate", l.entitySpawnrate, 0, 100);
  l.entities = db.References<engine::Node>(r, "entities");
}

void ReadMeterRules(JsonReader& r, Level& l) {
  r.Optional("differentSanityUsage", l.differentSanityUsage);
  r.Optional("runningCost", l.runningCost);
  r.InRange("runningCost", l.runningCost, 0.f, 100.f);
}

// Grading, flashlight, lamps and ambient light.
void ReadLook(JsonReader& r, ContentDb& db, Level& l) {
  r.Optional("colorFilter", l.colorFilter);
  // Checks all four components, each under its own path, such as colorFilter/2 for blue. Values
  // above 1 are allowed, so the filter can brighten as well as tint.
  for (int i = 0; i < 4; ++i) r.InRange("colorFilter/" + std::to_string(i), l.colorFilter[i], 0.f, 100.f);
  r.Optional("postExposure", l.postExposure);
  r.InRange("postExposure", l.postExposure, -8.f, 8.f);
  r.Optional("filterFloor", l.filterFloor);
  r.InRange("filterFloor", l.filterFloor, 0.f, 1.f);
  r.Optional("flashlightIntensity", l.flashlightIntensity);
  r.InRange("flashlightIntensity", l.flashlightIntensity, 0.f, 1000.f);
  r.Optional("lampsIntensity", l.lampsIntensity);
  r.InRange("lampsIntensity", l.lampsIntensity, 0.f, 1000.f);
  // Read into a local first, so l.ambient is assigned only when the key is present and its red,
  // green and blue lie within 0 to 1. Alpha is not checked.
  if (engine::Color ambient; r.Optional("ambient", ambient)) {
    for (int i = 0; i < 3; ++i) r.InRange("ambient/" + std::to_string(i), ambient[i], 0.f, 1.f);
    l.ambient = ambient;
  }
  // A checked reference: a misspelt material would otherwise leave the lamps unlit unnoticed.
  if (r.Optional("lightMaterial", l.lightMaterial) && !db.IsType<engine::MaterialAsset>(l.lightMaterial))
    r.Fail("lightMaterial", db.Has(l.lightMaterial) ? "asset \"" + l.lightMaterial + "\" is a " +
                                                         db.TypeOf(l.lightMaterial) + ", not a material"
                                                   : "no material with id \"" + l.lightMaterial + "\"");
}

void ReadItems(JsonReader& r, ContentDb& db, Level& l) {
  r.Optional("itemSpawnrate", l.itemSpawnrate);
  // This rate belongs to the level as a whole; the `spawnrate` inside each entry below is that
  // item's weight among the others.
  r.InRange("itemSpawnrate", l.itemSpawnrate, 0, 100);
  r.Array("items", [&](JsonReader& c, size_t) {
    ItemSpawnrate s;
    s.item = db.Reference<Item>(c, "item");
    c.Required("maxInInventory", s.maxInInventory);
    c.InRange("maxInInventory", s.maxInInventory, 0, 10000);
    c.Required("spawnrate", s.spawnrate);
    c.InRange("spawnrate", s.spawnrate, 0, kMaxWeight);
    c.Finish();
    // Entries keep their order and are not merged, so an item listed twice is held twice, each
    // with its own weight.
    l.items.push_back(s);
  });
  // Independent of `items`: an item can be given at the start without appearing in that list.
  r.Array("itemsAtStart", [&](JsonReader& c, size_t) {
    ItemAtStart s;
    s.item = db.Reference<Item>(c, "item");
    c.Required("amount", s.amount);
    c.InRange("amount", s.amount, 0, 10000);
    c.Finish();
    l.itemsAtStart.push_back(s);
  });
}

}  // namespace

std::shared_ptr<const Level> LoadLevel(JsonReader& r, ContentDb& db) {
  auto l = std::make_shared<Level>();
  r.Required("levelNumber", l->levelNumber);
  // The level number is text, so a present but empty string gets past Required and is caught here.
  if (l->levelNumber.empty()) r.Fail("levelNumber", "a level needs a name");
  // The calls follow the record's field order, which decides the error reported first; a new field
  // belongs in the helper that matches its place.
  ReadGameModes(r, *l);
  ReadMaze(r, db, *l);
  ReadBackdrop(r, db, *l);
  ReadEntities(r, db, *l);
  ReadMeterRules(r, *l);
  ReadLook(r, db, *l);
  ReadItems(r, db, *l);
  r.Optional("chaseSpeed", l->chaseSpeed);
  // Written as a negation so that NaN fails too. Zero is accepted, and there is no upper limit.
  if (!(l->chaseSpeed >= 0.f)) r.Fail("chaseSpeed", "must not be negative");
  r.Optional("graceSeconds", l->graceSeconds);
  r.InRange("graceSeconds", l->graceSeconds, 0.f, 600.f);
  r.Optional("openAtFirstStart", l->openAtFirstStart);
  return l;
}

// A type must be registered here for its loader to be used. Levels refer to the four other types,
// and room objects refer to items, so a change to Item reaches both.
void RegisterContentTypes(ContentDb& db) {
  db.RegisterType<Item>("item", LoadItem);
  db.RegisterType<Entrance>("entrance", LoadEntrance);
  db.RegisterType<RoomObject>("roomObject", LoadRoomObject);
  db.RegisterType<Room>("room", LoadRoom);
  db.RegisterType<Level>("level", LoadLevel);
}

}  // namespace quarnel
