#include "world/world_generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/bindings.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/metrics.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_room.h"
#include "engine/physics/physics_world.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/core/assert.h"
#include "game_base/chance.h"
#include "game_base/game_events.h"
#include "game_base/play_state.h"
#include "game_base/player_state.h"
#include "game_base/retire.h"
#include "game_base/scene_names.h"
#include "game_base/item_weights.h"
#include "game_base/layers.h"

namespace quarnel {

using engine::Node;
using engine::NodeRef;
using engine::Vec3;

namespace {

// The rotation a placed room's joining exit must have.
int JoiningRotation(int exitRotation) { return (exitRotation + 180) % 360; }

bool AnyVariantFits(const Room& room, int exitRotation) {
  for (size_t v = 1; v < room.variants.size(); ++v)
    if (VariantFits(room.variants[v], exitRotation)) return true;
  return false;
}

bool AnyTemplateFits(const std::vector<std::shared_ptr<const Room>>& rooms, int exitRotation) {
  for (auto& r : rooms)
    if (AnyVariantFits(*r, exitRotation)) return true;
  return false;
}


bool ParseSlotNumber(const std::string& name, int& out) {
  if (name.empty()) return false;
  size_t used = 0;
  try {
    out = std::stoi(name, &used);
  } catch (...) {
    return false;
  }
  return used == name.size();
}

}  // namespace

bool VariantFits(const Variant& v, int exitRotation) {
  switch (exitRotation) {
    case 0: return v.northExit;
    case 90: return v.westExit;
    case 180: return v.southExit;
    case 270: return v.eastExit;
    default: return false;
  }
}

// ---- GeneratedRoom

WorldGenerator::GeneratedRoom::GeneratedRoom(Node* t, std::shared_ptr<const Room> r, int v, int e,
                                             const GeneratedRoom* oldRoom)
    : transform(t), room(std::move(r)), variant(v), exit(e) {
  surroundingRooms.resize(room->variants[0].exitpoints.size() + room->variants[variant].exitpoints.size());
  if (oldRoom && exit >= 0 && static_cast<size_t>(exit) < surroundingRooms.size())
    surroundingRooms[exit] = oldRoom->transform;
}

void to_json(nlohmann::json& j, const WorldGenerator::GeneratedRoom& r) {
  nlohmann::json slots = nlohmann::json::array();
  for (auto& s : r.surroundingRooms) slots.push_back(s ? nlohmann::json(s->name()) : nlohmann::json(nullptr));
  j = {{"name", r.transform ? nlohmann::json(r.transform->name()) : nlohmann::json(nullptr)},
       {"id", r.room ? r.room->ID : 0},
       {"variant", r.variant},
       {"exit", r.exit},
       {"active", r.transform && r.transform->activeSelf()},
       {"surroundingRooms", slots}};
  if (r.transform) {
    const Vec3 p = r.transform->position();
    j["position"] = {p.x, p.y, p.z};
  }
}

// ---- lifecycle

void WorldGenerator::AddBindings(engine::Bindings& b) {
  b.Add("WorldGenerator.StartNewGame", this, &WorldGenerator::StartNewGame);
  b.Add("WorldGenerator.DeleteRooms", this, &WorldGenerator::DeleteRooms);
  b.Add("WorldGenerator.CheckCurrentRoom", this, &WorldGenerator::CheckCurrentRoom);
  b.Add<void>("WorldGenerator.CreateMainMenuBackground", std::function<void()>(&WorldGenerator::CreateMainMenuBackground));
}

void WorldGenerator::Start() { deletedRooms = scene().Find(scene_paths::kDeletedRooms); }

void WorldGenerator::FixedUpdate() {
  if (PlayState::current() && !PlayState::Paused() && currentRoom) CheckCurrentRoom();
}

void WorldGenerator::Update() {
  // Not on the frame of a change of room, which has enough to do; the frames after make up
  // what it took.
  if (changeFrame_ == time().frameCount) return;
  if (stock_.missing() > 0) stock_.Refill(kStockSecondsPerFrame);
  // One variant a frame at least (a few milliseconds each here, some more on a phone): the
  // rooms a change may place soon are ready before it, and few are prepared on the spot.
  if (navigation_.pending() > 0) navigation_.PrepareSome(kNavSecondsPerFrame);
}

// Where no worker thread made the textures ahead (the browser), one is made with its levels the
// first time something shows it: tens of milliseconds of a phone's frame, the frame a room with
// a new material comes into view. Made here instead, while the level starts, for what the
// level's templates show; only where frames are drawn.
void WorldGenerator::MakeLevelTextures(const std::vector<engine::CloneStock::Template>& templates) {
  auto* renderer = engine::Renderer::Of(scene());
  if (!renderer || !renderer->device()) return;
  for (const auto& t : templates)
    if (t)
      for (auto* r : t->GetComponentsInChildren<engine::MeshRenderer>(true))
        if (r->material && !r->material->texture.empty()) engine::ProceduralTextures::GetLevels(r->material->texture);
}

void WorldGenerator::StockLevel() {
  stock_.Clear();
  std::vector<engine::CloneStock::Template> shown;
  const auto want = [&](const engine::CloneStock::Template& t, int count) {
    stock_.Want(t, count);
    shown.push_back(t);
  };
  for (auto& r : currentLevel.rooms)
    for (auto& t : r->gameObjects) want(t, kStockedRooms);
  for (auto* list : {&currentLevel.roomObjects, &currentLevel.specialRoomObjects})
    for (auto& o : *list)
      for (auto& t : o->gameObjects) want(t, kStockedFurnishings);
  for (auto& e : currentLevel.entrances) want(e->gameObject, kStockedOthers);
  for (auto& i : currentLevel.items)
    for (auto& t : i.item->gameObjects) want(t, kStockedItems);
  for (auto& t : currentLevel.entities) want(t, kStockedOthers);
  MakeLevelTextures(shown);
}

// ---- the room graph

std::vector<Exitpoint> WorldGenerator::CombinedExits(const Room& room, int variant) {
  std::vector<Exitpoint> exits = room.variants[0].exitpoints;
  if (variant > 0 && static_cast<size_t>(variant) < room.variants.size())
    exits.insert(exits.end(), room.variants[variant].exitpoints.begin(), room.variants[variant].exitpoints.end());
  return exits;
}

void WorldGenerator::StartNewGame() {
  PlayState* play = PlayState::current();
  if (!play) return;
  currentLevel = play->currentLevel;
  StockLevel();
  // Each variant's walkable data, once: a change of room then places it instead of building.
  if (auto* nav = engine::NavMeshWorld::Of(scene())) {
    const auto started = std::chrono::steady_clock::now();
    // Without builder threads (the browser) a level's first game prepares only the rooms it
    // places; the rest follow a few a frame (Update).
    navigation_.Prepare(currentLevel, nav->settings(), nav->settings().workerThreads == 0);
    if (engine::Metrics::recording())
      engine::Metrics::Record("roomNavigationPrepare",
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  } else
    navigation_.Clear();
  possibleRooms = currentLevel.rooms;
  generatedRooms.clear();
  currentRoom.reset();
  roomObjectSpawnrates.clear();
  for (size_t i = 0; i < currentLevel.roomObjects.size(); ++i)
    for (int n = 0; n < currentLevel.roomObjects[i]->spawnrate; ++n) roomObjectSpawnrates.push_back(static_cast<int>(i));
  if (currentLevel.rooms.empty()) {
    engine::Log::Error("Level " + currentLevel.levelNumber + " has no rooms: no maze to build");
    return;
  }

  Node* root = AddRoom(Vec3(0.f), 0, nullptr);
  if (!root) return;
  Node* spawn = root->child(0) ? root->child(0)->FindChild(template_names::kSpawnpoint) : nullptr;
  Node* player = scene().Find(scene_paths::kPlayer);
  if (spawn && player) {
    player->SetPositionAndRotation(spawn->position(), spawn->rotation());
    // The look starts level with the body, whichever way the spawn point faces.
    if (Node* cam = scene().Find(scene_paths::kMainCamera)) cam->SetLocalRotation(engine::Quat(1, 0, 0, 0));
  }
  GetSurroundingRooms(generatedRooms.back());

  if (spawn && player) {
    const Vec3 d = player->position() - spawn->position();
    // 1e-5 units: any real push is far larger, rounding in the transforms far smaller.
    if (glm::dot(d, d) >= kSpawnToleranceSquared) {
      // Something moved the player off its spawn point: start the game over, a bounded
      // number of times so a broken room cannot loop the start for ever.
      if (++gameStartRepeats_ <= maxGameStartRepeats) {
        PlayState::StartGameOver();
        return;
      }
      engine::Log::Error("The player could not be placed at the spawn point; going on where it stands");
    }
  }
  gameStartRepeats_ = 0;
}

Node* WorldGenerator::AddRoom(Vec3 exitPosition, int exitRotation, std::shared_ptr<GeneratedRoom> oldRoom) {
  engine::Random& rnd = random();
  std::shared_ptr<const Room> tmpl;
  int variant = 0;
  while (true) {
    // Entered rooms leave the pool so a run does not revisit them at once; when only a few are
    // left the draw would keep repeating them, so the whole level comes back.
    if (possibleRooms.size() <= kPoolRefillSize) possibleRooms = currentLevel.rooms;
    // Content that gives no template a way in from this side would make the redraw below
    // spin for ever: draw from the whole level when the pool has none, and give up (the
    // exit stays a dead end) when the level has none either.
    const std::vector<std::shared_ptr<const Room>>* pool = &possibleRooms;
    if (oldRoom && !AnyTemplateFits(possibleRooms, exitRotation)) {
      if (!AnyTemplateFits(currentLevel.rooms, exitRotation)) {
        engine::Log::Error("Level " + currentLevel.levelNumber + " has no room that fits behind an exit of rotation " +
                           std::to_string(exitRotation));
        return nullptr;
      }
      pool = &currentLevel.rooms;
    }
    tmpl = (*pool)[rnd.Range(0, static_cast<int>(pool->size()))];
    if (!oldRoom) {
      variant = rnd.Range(1, static_cast<int>(tmpl->variants.size()));
      break;
    }
    std::vector<int> fitting;
    for (size_t v = 1; v < tmpl->variants.size(); ++v)
      if (VariantFits(tmpl->variants[v], exitRotation)) fitting.push_back(static_cast<int>(v));
    if (fitting.empty()) continue;
    variant = fitting[rnd.Range(0, static_cast<int>(fitting.size()))];
    break;
  }

  const std::vector<Exitpoint> exits = CombinedExits(*tmpl, variant);
  int join = 0;
  const int wanted = JoiningRotation(exitRotation);
  const bool knownRotation = exitRotation == 0 || exitRotation == 90 || exitRotation == 180 || exitRotation == 270;
  if (knownRotation)
    for (size_t i = 0; i < exits.size(); ++i)
      if (exits[i].rotation == wanted) {
        join = static_cast<int>(i);
        break;
      }
  const Vec3 offset = exits.empty() ? Vec3(0.f) : exits[join].position;

  // Cloned straight into place, so colliders and the navigation mesh see the room only once.
  const Node& source = *tmpl->gameObjects[variant - 1];
  Node* rooms = scene().Find(scene_paths::kRooms);
  std::unique_ptr<Node> copy = stock_.Take(source);
  // Marked before it enters, so its colliders never shape navigation tiles of their own.
  auto navData = navigation_.DataOf(source);
  if (navData) copy->AddComponent<engine::NavRoom>();
  Node* root = scene().Place(std::move(copy), rooms, exitPosition - offset, source.localRotation());
  generatedRooms.push_back(std::make_shared<GeneratedRoom>(root, tmpl, variant, join, oldRoom.get()));

  std::vector<int> looks;
  CreateObjects(root, variant, &looks);
  if (auto* navRoom = root->GetComponent<engine::NavRoom>()) navRoom->Set(navData, std::move(looks));
  // Entities come in at a room's spawn point (here, or later by a level's rule) and wait there
  // for the navigation mesh: its tile is built before the rest of the room.
  if (auto* nav = engine::NavMeshWorld::Of(scene()))
    if (Node* spawn = root->Find(std::to_string(variant) + "/Spawnpoint")) nav->BuildFirst(spawn->position());
  // The entity population decides whether one comes in at the spawn point.
  game_events::Publish(game_events::RoomPlaced{root, root->Find(std::to_string(variant) + "/" + template_names::kSpawnpoint),
                                               oldRoom != nullptr, &currentLevel, &stock_});
  return root;
}

void WorldGenerator::GetSurroundingRooms(std::shared_ptr<GeneratedRoom> generatedRoom) {
  currentRoom = generatedRoom;
  auto it = std::find(possibleRooms.begin(), possibleRooms.end(), generatedRoom->room);
  if (it != possibleRooms.end()) possibleRooms.erase(it);
  const std::vector<Exitpoint> exits = CombinedExits(*generatedRoom->room, generatedRoom->variant);
  const Vec3 origin = generatedRoom->transform ? generatedRoom->transform->position() : Vec3(0.f);
  for (size_t i = 0; i < exits.size() && i < generatedRoom->surroundingRooms.size(); ++i) {
    if (!generatedRoom->SlotEmpty(i)) continue;
    if (exits[i].variant != 0 && exits[i].variant != generatedRoom->variant) continue;
    generatedRoom->surroundingRooms[i] = AddRoom(origin + exits[i].position, exits[i].rotation, generatedRoom);
  }
}

void WorldGenerator::CheckCurrentRoom() {
  auto* physics = engine::PhysicsWorld::Of(scene());
  Node* player = scene().Find(scene_paths::kPlayer);
  if (!physics || !player) return;
  // From the body's centre the ray reaches the floor below it; over the seam between two
  // rooms it hits nothing and the current room stays.
  auto hit = physics->Raycast(player->position(), Vec3(0, -1, 0), kRoomRayUnits, layers::kRoomMask);
  if (!hit || !hit->node || !hit->node->parent()) return;
  Node* hitRoom = hit->node->parent()->parent();
  if (!hitRoom || (currentRoom && currentRoom->transform.get() == hitRoom)) return;

  const auto snapshot = generatedRooms;
  std::shared_ptr<GeneratedRoom> entered;
  for (auto& r : snapshot)
    if (r->transform.get() == hitRoom) {
      entered = r;
      break;
    }
  std::chrono::steady_clock::time_point started{};
  if (entered) {
    started = std::chrono::steady_clock::now();
    std::vector<Node*> keep{entered->transform.get()};
    for (auto& s : entered->surroundingRooms)
      if (s) keep.push_back(s.get());
    auto kept = [&](Node* n) { return std::find(keep.begin(), keep.end(), n) != keep.end(); };
    std::vector<std::shared_ptr<GeneratedRoom>> retire;
    for (size_t i = 0; i < generatedRooms.size(); ++i) {
      auto& x = generatedRooms[i];
      Node* root = x->transform.get();
      if (!root) continue;
      if (kept(root)) {
        if (!root->activeSelf()) root->SetActive(true);
      } else if (root->activeSelf()) {
        root->SetActive(false);
      } else {
        retire.push_back(x);
      }
    }
    for (auto& x : retire) {
      // Spread out, so one change of room does not pay for destroying every retired room at once.
      if (Node* root = x->transform.get())
        RetireNode(*root, static_cast<float>(random().Range(kRetireMinSeconds, kRetireEndSeconds)));
      generatedRooms.erase(std::find(generatedRooms.begin(), generatedRooms.end(), x));
    }
    GetSurroundingRooms(entered);
    changeFrame_ = time().frameCount;
    if (engine::Metrics::recording())
      engine::Metrics::Record("roomChange",
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  // Entities follow the rooms they stand in: parked, shown again, or destroyed with them.
  game_events::Publish(game_events::RoomsChecked{});
  if (entered && engine::Metrics::recording())
    engine::Metrics::Record("roomChangeWithEntities",
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

void WorldGenerator::DeleteRooms() {
  Node* rooms = scene().Find(scene_paths::kRooms);
  if (!rooms) return;
  // Destroyed nodes leave their parent only at the end of the frame, so count them first
  // and move each one out before taking the next first child.
  const size_t n = rooms->childCount();
  for (size_t i = 0; i < n; ++i) {
    Node* first = rooms->child(0);
    if (!first) break;
    RetireNode(*first, 0.f);
  }
}

// ---- furnishing

InventoryCounts WorldGenerator::CurrentInventory() const {
  return PlayerState::current() ? PlayerState::current()->Inventory() : InventoryCounts{};
}

void WorldGenerator::CreateObjects(Node* transform, int variant, std::vector<int>* looks) {
  engine::Random& rnd = random();
  const std::string v = std::to_string(variant);
  std::vector<NodeRef> lights;
  const PlayState* play = PlayState::current();
  const double runStart = play ? play->timeGameStart : 0.0;

  // Entrances, only after the first minute of the run.
  Node* entrances = transform->Find(v + "/" + template_names::kEntrances);
  if (entrances && !currentLevel.entrances.empty() && time().gameTime >= runStart + kEntranceDelaySeconds) {
    Node* lamp = entrances->FindChild(template_names::kPointLight);
    for (Node* slot : entrances->children()) {
      if (slot == lamp) continue;
      if (rnd.Value() > kSlotFillChance) continue;
      const auto& e = currentLevel.entrances[rnd.Range(0, static_cast<int>(currentLevel.entrances.size()))];
      Node* clone = scene().Place(stock_.Take(*e->gameObject), slot);
      clone->SetName(e->tableEntryReference);
      bool locked = false;
      if (e->lockedChance != 0) locked = Roll(rnd, e->lockedChance, kLockedChanceParts);
      clone->SetTag(locked ? "Locked" : "Unlocked");
      if (lamp) lights.push_back(lamp->ref());
    }
  }

  // Furniture, and the slots that may carry an item.
  std::vector<Node*> itemSlots;
  std::vector<std::shared_ptr<const RoomObject>> itemObjects;
  Node* objects = transform->Find(v + "/" + template_names::kObjects);
  if (looks && objects) looks->assign(objects->childCount(), -1);
  if (objects && !currentLevel.roomObjects.empty()) {
    for (size_t slotIndex = 0; slotIndex < objects->childCount(); ++slotIndex) {
      Node* slot = objects->child(slotIndex);
      int number = 0;
      if (!ParseSlotNumber(slot->name(), number)) continue;
      std::shared_ptr<const RoomObject> placed;
      if (number == kOrdinarySlot) {
        if (rnd.Value() <= kSlotFillChance && !roomObjectSpawnrates.empty())
          placed = currentLevel.roomObjects[roomObjectSpawnrates[rnd.Range(0, static_cast<int>(roomObjectSpawnrates.size()))]];
      } else if (number == kSpecialSlot) {
        if (!currentLevel.specialRoomObjects.empty() && PlayState::Playtime() > currentLevel.specialSpawnTimer)
          placed = currentLevel.specialRoomObjects[rnd.Range(0, static_cast<int>(currentLevel.specialRoomObjects.size()))];
      }
      if (!placed) {
        scene().Destroy(slot);
        continue;
      }
      const auto& look = placed->gameObjects[rnd.Range(0, static_cast<int>(placed->gameObjects.size()))];
      if (looks) (*looks)[slotIndex] = navigation_.LookIndex(number, look.get());
      Node* clone = scene().Place(stock_.Take(*look), slot);
      clone->SetName(placed->objectName);
      if (slot->childCount() >= 2) clone->SetSiblingIndex(0);
      if (Roll(rnd, currentLevel.itemSpawnrate, kPercent) && clone->FindChild(template_names::kItem)) {
        itemSlots.push_back(slot);
        itemObjects.push_back(placed);
      }
      if (Node* lamp = slot->FindChild(template_names::kPointLight)) lights.push_back(lamp->ref());
    }
  }

  // Items, weighted by what the player already carries.
  for (size_t k = 0; k < itemSlots.size(); ++k) {
    const RoomObject& ro = *itemObjects[k];
    const std::vector<int> weights = ItemSpawnWeights(currentLevel.items, CurrentInventory(), PlayState::Playtime());
    QUARNEL_ASSERT(weights.size() == currentLevel.items.size(), "one weight per item of the level");
    std::vector<size_t> candidates;
    for (size_t i = 0; i < ro.itemObjects.size(); ++i)
      for (size_t j = 0; j < currentLevel.items.size(); ++j)
        if (currentLevel.items[j].item->tableEntryReference == ro.itemObjects[i].item->tableEntryReference)
          for (int n = 0; n < weights[j]; ++n) candidates.push_back(i);
    if (candidates.empty()) continue;
    const ItemObject& spot = ro.itemObjects[candidates[rnd.Range(0, static_cast<int>(candidates.size()))]];
    const auto& look = spot.item->gameObjects[rnd.Range(0, static_cast<int>(spot.item->gameObjects.size()))];
    Node* anchor = itemSlots[k]->child(0) ? itemSlots[k]->child(0)->FindChild(template_names::kItem) : nullptr;
    if (!anchor) continue;
    Node* clone = scene().Place(stock_.Take(*look), anchor, anchor->TransformPoint(spot.position), anchor->rotation() * spot.rotation);
    clone->SetName(spot.item->tableEntryReference);
  }

  // Lights: the first room of a run at once, later rooms one lamp at a time.
  if (generatedRooms.size() >= 2) {
    StartRoutine(CreateLightOverTime(std::move(lights)));
  } else {
    for (auto& l : lights)
      if (l) CreatePointLight(l.get());
  }
}

engine::Routine WorldGenerator::CreateLightOverTime(std::vector<NodeRef> parents) {
  for (auto& p : parents) {
    if (p) CreatePointLight(p.get());
    // One lamp at a time spreads the cost of new lights over frames; real time, so a room
    // entered just before a pause still lights up behind the menu.
    co_await engine::WaitRealSeconds{kLightSpacingSeconds};
  }
}

void WorldGenerator::CreatePointLight(Node* parent) {
  if (!parent) return;
  auto* light = parent->AddComponent<engine::Light>();
  light->type = engine::LightType::Point;
  light->range = kLampRangeUnits;
  light->intensity = kLampIntensity;
  // The renderer casts no shadows and bounces no light, as a lamp light wants.
  light->cullingMask = layers::kLampLightMask;
}

// ---- the main-menu backdrop

void WorldGenerator::CreateMainMenuBackground() {
  engine::Scene* s = engine::Scene::current();
  const PlayState* play = PlayState::current();
  if (!s || !play) return;
  Node* parent = s->Find(scene_paths::kMainMenuObjects);
  const auto& bg = play->currentLevel.mainMenuBackgroundLevel;
  if (!parent || !bg.level) return;
  if (parent->childCount() >= 2) s->Destroy(parent->child(1));
  Node* clone = s->Instantiate(*bg.level, parent);
  clone->SetLocalPosition(bg.position);
  clone->SetLocalRotation(engine::EulerDegrees(bg.rotation));
}

void WorldGenerator::Inspect(engine::FieldList& f) {
  f.AddReadOnly("currentLevel", [this] { return nlohmann::json(currentLevel); }, "record");
  f.AddReadOnly("currentRoom", [this] { return currentRoom ? nlohmann::json(*currentRoom) : nlohmann::json(nullptr); }, "record");
  f.AddReadOnly("generatedRooms", [this] {
    nlohmann::json list = nlohmann::json::array();
    for (auto& r : generatedRooms) list.push_back(*r);
    return list;
  }, "list");
  f.AddReadOnly("possibleRooms", [this] {
    nlohmann::json list = nlohmann::json::array();
    for (auto& r : possibleRooms) list.push_back(r->ID);
    return list;
  }, "list");
  f.AddReadOnly("roomObjectSpawnrates", [this] { return roomObjectSpawnrates; }, "list");
  f.AddReadOnly("deletedRooms", [this] { return deletedRooms ? deletedRooms->Path() : std::string(); }, "node");
}

}  // namespace quarnel
