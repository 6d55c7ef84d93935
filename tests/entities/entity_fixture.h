#pragma once
// A small world for the entities' tests: the player's world (body, meters, game controller)
// standing in a large placed room under "Rooms" (floor on "Room" two levels below its root),
// a navigation mesh built on the main thread, the nodes "Entities" and "DeletedRooms" and an
// EntityManager. Entities are built in code with the node layout of an entity template.
// Every frame is one physics step of 0.02 s.
#include "audio/audio_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "entities/bacteria.h"
#include "entities/entity_manager.h"
#include "entities/lurker.h"
#include "entities/skin_stealer.h"
#include "entities/smiler.h"
#include "player/player_fixture.h"

namespace entity_test {

using engine::Node;
using engine::Vec3;
using namespace quarnel;

struct EntityWorld : player_test::PlayerWorld {
  engine::NavMeshWorld* nav = nullptr;
  EntityManager* em = nullptr;
  Node* rooms = nullptr;
  Node* entities = nullptr;
  Node* deleted = nullptr;
  Node* roomA = nullptr;

  void SetUp() override {
    PlayerWorld::SetUp();
    engine::AudioSystem::Install(scene, true);
    engine::NavMeshSettings s;
    s.workerThreads = 0;  // tiles are built at the end of the frame that changed them
    nav = &engine::NavMeshWorld::Install(scene, s);
    prefs.SetInt("Upgrade Sanity", 100);
  }

  // A placed room: root under "Rooms", its variant "1", and a floor on "Room" below that.
  Node* BuildRoom(const std::string& name, Vec3 centre, float size) {
    Node* root = rooms->CreateChild(name);
    root->SetPosition(centre);
    Node* floor = root->CreateChild("1")->CreateChild("Floor");
    floor->SetLayer(engine::Layers::NameToLayer("Room"));
    floor->AddComponent<engine::BoxCollider>(Vec3(0, -0.05f, 0), Vec3(size, 0.1f, size));
    return root;
  }

  // A wall across x at depth z on the given layer, tall enough to block every sight line.
  Node* BuildWall(Vec3 centre, Vec3 size, const char* layer) {
    Node* wall = scene.CreateNode(std::string("Wall ") + layer);
    wall->SetLayer(engine::Layers::NameToLayer(layer));
    wall->SetPosition(centre);
    wall->AddComponent<engine::BoxCollider>(Vec3(0, size.y * 0.5f, 0), size);
    return wall;
  }

  void Begin() {
    Node* managers = scene.CreateNode(scene_paths::kManagers);
    auto* om = managers->AddComponent<ObjectManager>();
    Level l;
    l.levelNumber = "Level 0";
    om->levels.push_back(l);
    gm = managers->AddComponent<GameManager>();
    em = managers->AddComponent<EntityManager>();
    rooms = scene.CreateNode(scene_paths::kRooms);
    deleted = scene.CreateNode(scene_paths::kDeletedRooms);
    entities = scene.CreateNode(scene_paths::kEntities);
    roomA = BuildRoom("Room A", Vec3(0), 90.f);
    BuildPlayScreen();
    BuildPlayer();
    scene.Frame(0.02);
    Play();
    mech->StartNewGame();
    nav->Flush();
  }

  static engine::AudioClipPtr Clip(const std::string& name, float seconds = 0.5f) {
    return engine::AudioClip::FromFloat(name, std::vector<float>(static_cast<size_t>(seconds * 8000), 0.1f), 8000);
  }
  static AudioManager::Sound Sound(const std::string& name, int clips) {
    AudioManager::Sound s;
    s.soundName = name;
    s.isGlobal = false;
    for (int i = 0; i < clips; ++i) s.clips.push_back(Clip(name + std::to_string(i)));
    return s;
  }

  // An entity node as a template lays it out; sources are built on "Audio" as CreateAudioArray would.
  template <class Species>
  Species* Make(const std::string& name, Vec3 position, float yawDegrees = 0.f, Node* parent = nullptr) {
    auto n = Node::CreateDetached(name);
    n->SetLocalPosition(position);
    n->SetLocalRotation(engine::EulerDegrees(Vec3(0, yawDegrees, 0)));
    auto* e = n->template AddComponent<Species>();
    auto* agent = n->template AddComponent<engine::NavAgent>();
    agent->SetEnabled(false);
    agent->acceleration = 1000.f;
    agent->angularSpeed = 3600.f;
    if constexpr (std::is_same_v<Species, EntityBacteria>) {
      n->template AddComponent<engine::Animator>();
      e->sounds = {Sound("Bacteria Idle", 2), Sound(sound_names::kBacteriaAttack, 2)};
      agent->stoppingDistance = 1.f;
    } else if constexpr (std::is_same_v<Species, EntitySkinStealer>) {
      n->template AddComponent<engine::Animator>();
      e->sounds = {Sound("SkinStealer Steps", 1), Sound(sound_names::kSkinStealerIdle, 2), Sound(sound_names::kSkinStealerAttack, 1)};
      agent->stoppingDistance = 1.f;
    } else if constexpr (std::is_same_v<Species, EntityLurker>) {
      e->sounds = {Sound(sound_names::kLurkerSighting, 1), Sound(sound_names::kLurkerAttack, 1), Sound(sound_names::kLurkerIdle, 1)};
      for (int i = 0; i < 3; ++i) e->eyeMaterials.push_back(std::make_shared<engine::Material>());
      agent->stoppingDistance = 0.8f;
      agent->updateRotation = false;
    } else {
      e->sounds = {Sound(sound_names::kSmilerIdle, 2), Sound(sound_names::kSmilerAttack, 1)};
      agent->stoppingDistance = 0.5f;
      agent->updateRotation = false;
    }
    e->walkspeed = 1.5f;
    e->runspeed = 5.f;
    e->triggerRadius = 25.f;
    Node* audio = n->CreateChild(template_names::kAudio);
    for (auto& s : e->sounds)
      for (auto& clip : s.clips) {
        auto* src = audio->template AddComponent<engine::AudioSource>();
        src->playOnAwake = false;
        src->SetClip(clip);
        s.sources.emplace_back(src);
      }
    n->CreateChild(template_names::kModel);
    if constexpr (std::is_same_v<Species, EntityLurker>)
      for (const char* eye : template_names::kLurkerEyes) Child(n.get(), eye)->AddComponent<engine::MeshRenderer>();
    Node* placed = (parent ? parent : &scene.root())->Adopt(std::move(n));
    return placed->template GetComponent<Species>();
  }

  // Spawned as the world generator does: cloned, then registered with its room.
  template <class Species>
  Species* Spawn(Vec3 position, float yawDegrees = 0.f, Node* room = nullptr) {
    Species* e = Make<Species>("Entity", position, yawDegrees);
    em->AddEntity(&e->node(), room ? room : roomA);
    return e;
  }

  void Steps(int n) { Frames(n); }
  // Runs physics steps until `done` holds; false after `limit` steps.
  template <class F>
  bool StepUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      scene.Frame(0.02);
      testing_support::ExpectSoundScene(scene);
    }
    return done();
  }
  void LookAt(Vec3 target) {
    const Vec3 d = target - player->position();
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    player->SetRotation(engine::EulerDegrees(Vec3(0, yaw, 0)));
  }
  void PlacePlayer(Vec3 p) { player->SetPosition(p + Vec3(0, 0.95f, 0)); }
  bool Dead() const { return gm->gamePaused; }
};

}  // namespace entity_test
