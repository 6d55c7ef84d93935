#include "engine/app/engine_setup.h"

#include "engine/app/app.h"
#include "engine/app/host.h"
#include "engine/input/gamepads.h"
#include "engine/audio/audio_content.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_library.h"
#include "engine/input/input.h"
#include "engine/app/input_scripting.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_room_cache.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform.h"
#include "engine/render/render_content.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/app/render_scripting.h"
#include "engine/ui/ui_components.h"
#include "engine/app/ui_scripting.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Colliders as content carries them: {"type": "BoxCollider", "center": [...], "size": [...], "isTrigger": false}.
void RegisterPhysicsComponents(ComponentRegistry& c) {
  c.Register<BoxCollider>("BoxCollider", [](BoxCollider& b, JsonReader& r, ContentDb&) {
    Vec3 v;
    if (r.Optional("center", v)) b.SetCenter(v);
    if (r.Optional("size", v)) b.SetSize(v);
    bool trigger = false;
    if (r.Optional("isTrigger", trigger)) b.SetTrigger(trigger);
  });
}

// The most one recipe may hold a frame after the start, by the speed of those made so far.
constexpr double kLongestFrameSlice = 0.008;

}  // namespace

void SetUpEngine(App& app) {
  // One synthesizer cache for the whole run; the content database keeps pointers into it.
  // Later start-ups read the clips back from the disk cache instead of synthesizing them; the
  // browser's cache is a folder its page keeps in IndexedDB.
  static SoundLibrary sounds(SoundLibrary::Options{
      .diskCache = platform::kBrowser ? std::filesystem::path(platform::kBrowserSoundCache) : SoundLibrary::DefaultCacheFolder(),
      .threads = -1});
  // Rooms' walkable data, prepared when a level's first game starts, kept beside the sounds.
  NavRoomCache::projectFolder =
      platform::kBrowser ? std::filesystem::path(platform::kBrowserNavCache) : NavRoomCache::DefaultFolder();
  // Textures likewise: a window run starts making them now, beside the content's loading, so
  // the first frame finds them done.
  // The page keeps the browser's in its database (they are made on the main thread there,
  // before the menu's first frame).
  ProceduralTextures::SetCacheFolder(platform::kBrowser ? std::filesystem::path(platform::kBrowserTextureCache)
                                                        : TextureCache::DefaultFolder());
  if (!platform::kBrowser && !app.options().headless) ProceduralTextures::MakeInBackground(ProceduralTextures::Names());
  SoundLibrary::shared = &sounds;
  // Without threads the clips are made in slices on the main thread: before the first frame only
  // those the first screen plays (the menu's ambience), the short ones a slice a frame after it;
  // the game makes any still missing, with a loading bar, before a game starts.
  app.AddPreparation([&app](double budget) {
    static bool pruned = false, stored = false;
    if (!pruned) {
      pruned = true;
      // The content has asked for all of its recipes by now: what else the page's cache holds
      // belongs to recipes it no longer has. The desktop's folder may be shared by other builds.
      if (platform::kBrowser) sounds.PruneCache();
    }
    if (!app.started()) return sounds.MakeWanted(budget);
    // A long recipe (the chase music takes most of a second) would hold a frame of the menu
    // for as long: those are left for the wait before a game.
    const float progress = sounds.MakeQueued(budget, kLongestFrameSlice);
    if (!stored && sounds.AllMade()) {
      stored = true;
      platform::StoreCache();  // what was made after the start
    }
    return progress;
  });
  auto& registry = app.content().components();
  RegisterPhysicsComponents(registry);
  RegisterRenderComponents(registry);
  RegisterRenderAssets(app.content());
  RegisterUiComponents(registry);
  RegisterAudioComponents(registry);
  RegisterAudioAssets(app.content(), sounds);

  InstallInputScripting();
  InstallUiScripting();
  InstallRenderScripting();

  app.AddSubsystem("input", [](App& a) {
    Input& input = Input::Install(a.scene());
    input.touchEmulation = a.options().touchEmulation;
    input.touchScreen = platform::TouchScreen() || a.options().touchEmulation;
    Gamepads* pads = &a.host().gamepads();
    input.rumbleOutput = [pads](float strength, float seconds) {
      pads->Rumble(strength, seconds);
      platform::Vibrate(static_cast<int>(seconds * 1000.f + 0.5f));
    };
  });
  app.AddSubsystem("ui", [](App& a) {
    const float* e = a.options().safeArea;
    UiSystem::Install(a.scene()).SetSafeAreaInsets({e[0], e[1], e[2], e[3]});
  });
  app.AddSubsystem("physics", [](App& a) { PhysicsWorld::Install(a.scene()); });
  app.AddSubsystem("navigation", [](App& a) {
    // Headless runs step a virtual clock and must not depend on how fast the workers are; the
    // benchmark mode measures the game as it plays in a window.
    NavMeshSettings settings;
    settings.awaitBuilds = a.options().headless && !a.options().benchmarkSteps;
    // With builders, tiles twice as wide: a change of room in Level 0 then marks, gathers, swaps
    // in and links 27 tiles instead of 84, which halved the navigation's main-thread work per
    // change; each takes about three times as long to build (1.3 ms), still well inside the
    // frame after the change on the builders. Built on the main thread (the browser), small
    // tiles keep each slice of the frame's budget short.
    if (settings.workerThreads > 0) settings.tileSizeCells = 128;
    NavMeshWorld::Install(a.scene(), settings);
  });
  app.AddSubsystem("audio", [](App& a) { AudioSystem::Install(a.scene(), !a.host().hasWindow(), a.options().hrtf); });
}

}  // namespace engine
