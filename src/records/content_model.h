#pragma once
// The records of the game's authored content: the level catalogue, rooms and their variants,
// furnishing, items and entrances. Loaded once at start-up and never changed while the game
// runs; assets (Room, RoomObject, Item, Entrance) are shared by reference, Level is copied
// by value by the components that hold one (its lists stay shared references).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace quarnel {

using Template = std::shared_ptr<const engine::Node>;  // an object template, cloned into the scene

enum class GameMode : int32_t { Classic = 0, Survival = 1, Runner = 2 };

struct Item {
  std::string tableEntryReference;  // identity and localization key: "interactables_item_almond", ...
  std::vector<Template> gameObjects;  // alternative looks
};

struct ItemObject {
  std::shared_ptr<const Item> item;
  engine::Vec3 position{0.f};              // under the furnishing's node "Item"
  engine::Quat rotation{1.f, 0.f, 0.f, 0.f};
};

struct RoomObject {
  std::string objectName;  // name given to every clone
  int32_t objectType = 0;  // authored number, not read by the game
  int32_t spawnrate = 0;   // weight among the level's ordinary furnishing; 0 never placed
  std::vector<Template> gameObjects;
  std::vector<ItemObject> itemObjects;
};

struct Exitpoint {
  std::string name;        // authored label
  int32_t variant = 0;     // 0: open in every variant, else only in that variant
  engine::Vec3 position{0.f};  // offset from the room's origin, world axes (rooms never rotate)
  int32_t rotation = 0;    // degrees the exit faces: 0, 90, 180 or 270
};

struct Variant {
  bool northExit = false;  // may be attached behind an exit of rotation 0
  bool eastExit = false;   // ... of rotation 270
  bool southExit = false;  // ... of rotation 180
  bool westExit = false;   // ... of rotation 90
  std::vector<Exitpoint> exitpoints;  // added to the common ones of entry 0
};

struct Room {
  int32_t ID = 0;                       // authored, not read by the game
  std::vector<Template> gameObjects;    // variant v is cloned from entry v - 1
  std::vector<Exitpoint> exitpoints;    // authored list, not read by the game
  std::vector<Variant> variants;        // entry 0: the common exits; 1..n-1 selectable
};

struct Entrance {
  std::string tableEntryReference;  // "interactables_interact_vent", "..._blackDoor", "..._doorRestart", others
  int32_t ID = 0;
  Template gameObject;
  int32_t lockedChance = 0;  // in fifths: a clone is locked when a roll of 1..5 is not above it
};

struct ItemSpawnrate {
  std::shared_ptr<const Item> item;
  int32_t maxInInventory = 0;  // count held at which the weight reaches zero
  int32_t spawnrate = 0;       // full weight while none is held
};

struct ItemAtStart {
  std::shared_ptr<const Item> item;
  int32_t amount = 0;
};

struct MainMenuBackgroundLevel {
  Template level;              // scenery cloned behind the main menu
  engine::Vec3 position{0.f};  // local, under the main-menu parent node
  engine::Vec3 rotation{0.f};  // local Euler degrees
};

// One level of the catalogue; the 19 fields in their authored order, then the chase speed.
struct Level {
  std::string levelNumber;  // "Level 0", "Level 0.1", "Level 0.7", "Level Run": name and identity
  std::vector<GameMode> gameModes;
  std::vector<std::shared_ptr<const Room>> rooms;
  std::vector<std::shared_ptr<const RoomObject>> roomObjects;
  std::vector<std::shared_ptr<const RoomObject>> specialRoomObjects;
  int32_t specialSpawnTimer = 0;  // seconds of play time before special slots are filled
  std::vector<std::shared_ptr<const Entrance>> entrances;
  MainMenuBackgroundLevel mainMenuBackgroundLevel;
  int32_t entitySpawnrate = 0;    // percent chance that an added room gets an entity
  std::vector<Template> entities;
  bool differentSanityUsage = false;
  float runningCost = 0.f;        // stamina per physics step while running
  engine::Color colorFilter{1.f};
  float postExposure = 0.f;       // stops of exposure before the colour filter (high dynamic range grading)
  float filterFloor = 0.f;        // sRGB brightness the drawn colour filter is lifted to at least, hue kept
  float flashlightIntensity = 1.f;
  float lampsIntensity = 1.f;
  std::string lightMaterial;      // lamp material whose emission follows lampsIntensity; "" = none
  int32_t itemSpawnrate = 0;      // percent chance that a furnished slot with an item anchor gets an item
  std::vector<ItemSpawnrate> items;
  std::vector<ItemAtStart> itemsAtStart;
  float chaseSpeed = 0.f;         // units per second a chasing group advances ("Level Run"); 0 = none
  // Seconds of game time at the start of a level during which no entity hunts, unless the player
  // leaves the first room sooner: nobody dies to what they could not have seen. 0 = no grace.
  float graceSeconds = 0.f;
  // Open in the level list from the first start (the catalogue's first level always is; the
  // others open when first played).
  bool openAtFirstStart = false;
  // The light every surface gets where no lamp reaches (sRGB): what keeps walls, doors and
  // furniture readable in a dark level. Unset leaves the renderer's own.
  std::optional<engine::Color> ambient;
};

// A short JSON summary for scripts and the debug overlay.
void to_json(nlohmann::json& j, const Level& level);

}  // namespace quarnel
