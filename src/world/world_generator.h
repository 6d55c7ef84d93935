#pragma once
// The endless maze: places the first room of a run and the rooms behind its exits, grows the
// maze when the player walks into another room, hides rooms that fall out of reach and
// destroys those already hidden. Also furnishes every new room and spawns entities into it.
#include <memory>
#include <vector>

#include "engine/core/clone_stock.h"
#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "game_base/manager.h"
#include "game_base/update_order.h"
#include "records/content_model.h"
#include "game_base/item_weights.h"
#include "world/room_navigation.h"

namespace quarnel {

class WorldGenerator : public Manager<WorldGenerator>, public engine::Inspectable {
 public:
  // A placed room and the rooms behind its exits.
  class GeneratedRoom {
   public:
    GeneratedRoom(engine::Node* transform, std::shared_ptr<const Room> room, int variant, int exit,
                  const GeneratedRoom* oldRoom);
    engine::NodeRef transform;                     // root of the cloned room
    std::shared_ptr<const Room> room;              // the template it was cloned from
    int variant = 1;                               // the variant in use, at least 1
    int exit = 0;                                  // joining exit, index into the combined exit list
    std::vector<engine::NodeRef> surroundingRooms; // slot i: the room behind combined exit i
    // Empty when nothing is there or what was there has been destroyed.
    bool SlotEmpty(size_t i) const { return !surroundingRooms[i]; }
  };

  static constexpr const char* kName = "WorldGenerator";

  // ---- fields
  Level currentLevel;                                // copied from the game controller at StartNewGame
  std::shared_ptr<GeneratedRoom> currentRoom;        // the room the player stands in
  std::vector<std::shared_ptr<GeneratedRoom>> generatedRooms;  // placed and not retired, in placing order
  std::vector<std::shared_ptr<const Room>> possibleRooms;      // the pool new rooms are drawn from
  engine::NodeRef deletedRooms;                      // "DeletedRooms"
  std::vector<int> roomObjectSpawnrates;             // weighted lottery of ordinary furnishing
  int maxGameStartRepeats = kDefaultGameStartRepeats;  // bound on restarts when the player is not placed

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kWorld; }
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  // ---- the room graph
  void StartNewGame();
  void DeleteRooms();
  void CheckCurrentRoom();
  engine::Node* AddRoom(engine::Vec3 exitPosition, int exitRotation, std::shared_ptr<GeneratedRoom> oldRoom);
  void GetSurroundingRooms(std::shared_ptr<GeneratedRoom> generatedRoom);
  // The exits of a template's variant: the common ones of entry 0, then the variant's own.
  static std::vector<Exitpoint> CombinedExits(const Room& room, int variant);

  // ---- furnishing, lights and entities
  // `looks`, when given, receives the look each slot of "<variant>/Objects" got (its index
  // among the looks that slot may get, -1 for none), for the room's navigation.
  void CreateObjects(engine::Node* transform, int variant, std::vector<int>* looks = nullptr);
  static void CreatePointLight(engine::Node* parent);
  engine::Routine CreateLightOverTime(std::vector<engine::NodeRef> parents);

  // ---- the main-menu backdrop
  static void CreateMainMenuBackground();

  // ---- constants
  static constexpr int kDefaultGameStartRepeats = 5;
  static constexpr float kSpawnToleranceSquared = 1e-10f;  // squared units the player may sit off its spawn point
  static constexpr size_t kPoolRefillSize = 4;             // a pool this small is refilled with every room of the level
  static constexpr float kRoomRayUnits = 3.f;              // downward ray that finds the room under the player
  static constexpr int kRetireMinSeconds = 3;              // a retired room is destroyed after [min, end) whole seconds
  static constexpr int kRetireEndSeconds = 10;
  static constexpr double kEntranceDelaySeconds = 60.0;    // of the run before doors and vents are placed
  static constexpr float kSlotFillChance = 0.75f;          // of an entrance slot or an ordinary object slot being used
  static constexpr int kOrdinarySlot = 0;                  // object slot numbers, the slot node's name
  static constexpr int kSpecialSlot = 1;
  static constexpr int kLockedChanceParts = 5;             // lockedChance counts fifths of the entrances locked
  static constexpr double kLightSpacingSeconds = 0.2;      // real time between two lamps of a new room
  static constexpr float kLampRangeUnits = 5.f;
  static constexpr float kLampIntensity = 2.f;
  // Ready copies kept of each room variant (a change can place the same one twice), of each
  // look of furnishing (a change furnishes up to about thirty slots, most from a few looks), of
  // each item (Level 0 puts several almond waters and batteries in one change), door and entity,
  // and the wall time per frame spent making up what was taken.
  static constexpr int kStockedRooms = 2;
  static constexpr int kStockedFurnishings = 12;
  static constexpr int kStockedItems = 8;
  static constexpr int kStockedOthers = 1;
  static constexpr double kStockSecondsPerFrame = 0.0003;
  static constexpr double kNavSecondsPerFrame = 0.002;  // rooms' walkable data left for later

  // Copies of the level's templates made ahead of the changes of room that take them.
  const engine::CloneStock& stock() const { return stock_; }
  engine::CloneStock& stock() { return stock_; }

  void Inspect(engine::FieldList& fields) override;

 private:
  void AddBindings(engine::Bindings& b) override;
  // What the player carries, for the item weights.
  InventoryCounts CurrentInventory() const;
  void StockLevel();
  void MakeLevelTextures(const std::vector<engine::CloneStock::Template>& templates);
  int gameStartRepeats_ = 0;
  engine::CloneStock stock_;
  RoomNavigation navigation_;
  uint64_t changeFrame_ = ~0ull;  // frame of the last change of room
};

void to_json(nlohmann::json& j, const WorldGenerator::GeneratedRoom& room);

// The fitting table: whether a variant may be placed behind an exit of `exitRotation` (0, 90,
// 180 or 270; any other rotation fits nothing). Its joining doorway then faces the other way.
bool VariantFits(const Variant& v, int exitRotation);

}  // namespace quarnel
