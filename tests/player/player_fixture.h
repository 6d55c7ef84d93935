/*
 * Gives the player's tests a scene they can step by hand. SetUp() installs the services and a log
 * listener, and a derived fixture then calls Begin(), which builds the nodes, runs one frame for
 * the Starts and puts the game into play. After that a test changes fields or places nodes, calls
 * Frames() and reads the result from the components or from the play screen through Status().
 * Sounds are observed through the log, as the names in its messages about missing sounds.
 */
#pragma once
// A small world for the player's tests: a floor, the player's body with camera and flashlight,
// the play screen's nodes the player code looks up, and a game controller that is playing.
// Every frame is one physics step of 0.02 s unless a test asks for another frame length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/bindings.h"
#include "engine/core/inspection.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/character_mover.h"
#include "scene_builder.h"
#include "test_support.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/post_processing.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/on_screen_stick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "game_base/scene_names.h"
#include "player/game_mechanics.h"
#include "player/input_manager.h"
#include "player/player_movement.h"

namespace player_test {

using engine::Node;
using engine::Vec2;
using engine::Vec3;
using namespace quarnel;

// The node and component pointers are borrowed from the scene and are null until SetUp() or
// Begin() fills them. `gm` stays null after Begin(false).
struct PlayerWorld : ::testing::Test {
  // The services outlive the scene: its teardown still reaches them.
  engine::Prefs prefs;
  engine::Bindings bindings;
  engine::Inspection inspection;
  engine::Scene scene;
  engine::Input* input = nullptr;
  engine::PhysicsWorld* physics = nullptr;
  GameManager* gm = nullptr;
  Node* player = nullptr;
  Node* camNode = nullptr;
  PlayerMovement* pm = nullptr;
  InputManager* im = nullptr;
  GameMechanics* mech = nullptr;
  std::vector<std::string> sounds;  // names of the sounds played (they are missing here, so logged)
  // The id that TearDown() needs to take the listener off again.
  int logListener = 0;

  void SetUp() override {
    engine::Log::SetEcho(false);
    logListener = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType) {
      const std::string pre = "Sound ", post = " not found";
      // Takes the name out of the message: "Sound Unlock not found" has 22 characters, less 6 in
      // front and 10 behind leaves "Unlock". The length test comes before the subtraction, so a
      // short text cannot wrap around, and an empty name is left out.
      if (text.rfind(pre, 0) == 0 && text.size() > pre.size() + post.size() &&
          text.compare(text.size() - post.size(), post.size(), post) == 0)
        sounds.push_back(text.substr(pre.size(), text.size() - pre.size() - post.size()));
    });
    scene.UsePrefs(&prefs);
    scene.UseBindings(&bindings);
    scene.UseInspection(&inspection);
    input = &engine::Input::Install(scene);
    physics = &engine::PhysicsWorld::Install(scene);
  }
  void TearDown() override {
    // The listener writes to `sounds`, which is destroyed before `scene`. It must be gone by then,
    // or a message logged during the scene's teardown would reach a dead vector.
    engine::Log::RemoveListener(logListener);
    engine::Log::SetEcho(true);
  }

  // ---- building
  static Node* Child(Node* parent, const std::string& path) { return testing_support::NodeAt(parent, path); }

  // The play screen with what the game's tables name in it.
  void BuildPlayScreen() {
    namespace paths = quarnel::scene_paths;
    namespace below = quarnel::below;
    Node* root = &scene.root();
    Node* knob = Child(root, paths::kPlayStick);
    knob->AddComponent<engine::RectTransform>();
    knob->AddComponent<engine::OnScreenStick>()->movementRange = 200;
    // Starts hidden, as it belongs to the time in a locker; hiding swaps it with the ordinary
    // controls.
    Child(root, paths::kPlayHideButton)->SetActive(false);
    Child(root, paths::kPlayRunButton)->AddComponent<engine::Button>();
    Child(root, paths::kPlayRunButton)->SetActive(false);
    Child(root, paths::kPlayInteract)->AddComponent<engine::Button>();
    Node* prompt = Child(root, paths::kPlayInteraction);
    Child(prompt, below::kPromptImage)->AddComponent<engine::Image>();
    Child(prompt, below::kPromptText)->AddComponent<engine::Text>();
    // The same path leads to the same node, so the text and its localization sit side by side.
    Child(prompt, below::kPromptText)->AddComponent<engine::LocalizedText>();
    // Off until the ray finds something, so a prompt seen in a test was switched on by the player
    // code.
    prompt->SetActive(false);
    Node* d = Child(root, paths::kPlayDisplay);
    for (const char* bar : {below::kStaminaBar, below::kSanityBar, below::kFlashlightBar}) {
      auto* s = Child(d, bar)->AddComponent<engine::Slider>();
      // The meters run from 0 to 100, and the bars show them unscaled.
      s->maxValue = 100;
    }
    Child(d, below::kSanityFill)->AddComponent<engine::Image>();
    Child(d, below::kSanityImage)->AddComponent<engine::Image>();
    Child(d, below::kDrinkImage)->AddComponent<engine::Button>();
    Child(d, below::kDrinkButton)->SetActive(false);
    Child(d, below::kFlashlightImage)->AddComponent<engine::Button>();
    Child(d, below::kFlashlightButton)->SetActive(false);
    for (auto [item, count] : {std::pair{below::kAlmondWater, below::kAlmondWaterCount},
                               std::pair{below::kBattery, below::kBatteryCount}, std::pair{below::kKey, below::kKeyCount}}) {
      // The count's path lies below the item's, so this also creates the item node that the next
      // line hides.
      Child(d, count)->AddComponent<engine::Text>();
      Child(d, item)->SetActive(false);
    }
  }

  void BuildFloor() {
    Node* floor = scene.CreateNode("Floor");
    floor->SetLayer(engine::Layers::NameToLayer("Room"));
    // Centred at -0.05 and 0.1 thick, so the top is at exactly y = 0. It is wide enough that
    // walking tests stay on it.
    floor->AddComponent<engine::BoxCollider>(Vec3(0, -0.05f, 0), Vec3(200, 0.1f, 200));
  }

  void BuildPlayer() {
    // Built detached and adopted whole, so the capsule enters the world with its own size.
    auto body = Node::CreateDetached(quarnel::scene_paths::kPlayer);
    body->SetLayer(engine::Layers::NameToLayer("Player"));
    // Half the height, 0.9, plus the skin of 0.05: the capsule begins just above the floor and not
    // inside it. The eye, 0.62 higher, is at 1.57.
    body->SetLocalPosition(Vec3(0, 0.95f, 0));
    auto* cc = body->AddComponent<engine::CharacterMover>();
    cc->radius = 0.35f;
    cc->height = 1.8f;
    cc->skinWidth = 0.05f;
    body->AddComponent<PlayerMovement>();
    body->AddComponent<InputManager>();
    body->AddComponent<GameMechanics>();
    Node* eye = body->CreateChild(quarnel::below::kPlayerCamera);
    eye->SetLocalPosition(Vec3(0, 0.62f, 0));
    eye->AddComponent<engine::Camera>()->fieldOfView = 65;
    // Differs from the 0.4 that a new game sets, so a test can see that the reset has written it.
    eye->AddComponent<engine::PostProcessing>()->vignette.intensity = 0.1f;
    eye->CreateChild(quarnel::below::kCameraFlashlight)->AddComponent<engine::Light>()->SetEnabled(false);
    // The scene takes ownership and `body` is empty afterwards, so the pointers below are fetched
    // through `player`.
    player = scene.root().Adopt(std::move(body));
    camNode = player->FindChild(quarnel::below::kPlayerCamera);
    pm = player->GetComponent<PlayerMovement>();
    im = player->GetComponent<InputManager>();
    mech = player->GetComponent<GameMechanics>();
  }

  // The whole small world, playing a game of "Level 0" with the meters reset.
  void Begin(bool withGameManager = true) {
    if (withGameManager) {
      Node* managers = scene.CreateNode(quarnel::scene_paths::kManagers);
      auto* om = managers->AddComponent<ObjectManager>();
      // The tests' level changes end in "Level 0.7" and "Level 0.1", so the list holds those
      // besides the starting level.
      for (const char* name : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
        Level l;
        l.levelNumber = name;
        l.runningCost = 0.25f;
        om->levels.push_back(l);
      }
      gm = managers->AddComponent<GameManager>();
    }
    BuildPlayScreen();
    BuildFloor();
    BuildPlayer();
    scene.Frame(0.02);  // the Starts: the game controller pauses, the movement disables itself
    Play();
    // Has to follow the first frame, since the movement's Start would switch it off again.
    pm->SetEnabled(true);
    mech->StartNewGame();
  }

  // The game runs: what the screen transition into a game leaves behind.
  void Play() {
    if (!gm) return;
    gm->gamePaused = false;
    scene.time().timeScale = 1.f;
    // Playtime counts from here, so the sanity drain, which grows with it, begins at its lowest.
    gm->timeGameStart = scene.time().gameTime;
  }

  void Frames(int n, double dt = 0.02) {
    for (int i = 0; i < n; ++i) {
      scene.Frame(dt);
      // Checked after each frame, so a failure points to the frame where it arose and not to the
      // end of the test.
      testing_support::ExpectSoundScene(scene);
    }
  }
  Node* Status(const std::string& path) { return scene.Find(std::string(quarnel::scene_paths::kPlayDisplay) + "/" + path); }
  engine::Button* RunButton() { return scene.Find(quarnel::scene_paths::kPlayRunButton)->GetComponent<engine::Button>(); }
  engine::RectTransform* Knob() {
    return scene.Find(quarnel::scene_paths::kPlayStick)->GetComponent<engine::RectTransform>();
  }
  float Yaw() const { return engine::ToEulerDegrees(player->rotation()).y; }
  // Leaves out the height, so settling on the floor does not count as walking.
  Vec2 Flat() const { return Vec2(player->position().x, player->position().z); }
};

}  // namespace player_test
