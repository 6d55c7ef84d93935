// The sound catalogue: playing by name, the clip choice, muting by type, the ambient fades and
// the heartbeat. Audio time is the loopback clock, so every figure here is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/bindings.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "game_base/scene_names.h"

using namespace quarnel;
using engine::AudioSource;
using Sound = AudioManager::Sound;

namespace {

// A 440 Hz sine at peak 0.3. The default 2 s are 60 frames of 1/30 s, so a one-shot started in a
// test still sounds when it is checked a few frames later.
engine::AudioClipPtr Tone(const std::string& name, double seconds = 2.0) {
  std::vector<float> s(static_cast<size_t>(seconds * 48000));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * double(i) / 48000));
  return engine::AudioClip::FromFloat(name, std::move(s), 48000);
}

Sound MakeSound(const std::string& name, int clips, int type = 0) {
  Sound s;
  s.soundName = name;
  s.type = type;
  for (int i = 0; i < clips; ++i) s.clips.push_back(Tone(name + "#" + std::to_string(i)));
  return s;
}

struct Warnings {
  std::vector<std::string> lines;
  // The lambda holds this, so a Warnings must stay where it was built. It hears only what is
  // logged during its lifetime; the tests create it after Begin to leave start-up messages out.
  int id = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Warning) lines.push_back(text);
  });
  ~Warnings() { engine::Log::RemoveListener(id); }
};

// The managers of the game with a small catalogue: "Level 0" (ambient), "Level Run Music",
// "Click" (one clip), "Steps" (four clips), "Shared" (three clips on one source), "Heartbeat".
struct Catalogue : ::testing::Test {
  // The services outlive the scene: components use them while it is torn down.
  engine::Prefs prefs;
  engine::Bindings bindings;
  engine::Scene scene;
  engine::AudioSystem& audio = engine::AudioSystem::Install(scene, engine::AudioSettings{});
  engine::Node* managers = nullptr;
  GameManager* gm = nullptr;
  AudioManager* am = nullptr;

  // Does not build the catalogue: a test calls Begin itself, which leaves room to change prefs
  // first or to make a bare AudioManager instead.
  void SetUp() override {
    engine::Log::SetEcho(false);
    scene.UsePrefs(&prefs);
    scene.UseBindings(&bindings);
  }
  // Both fields are static and would carry over to the next test. heartbeatSanity may hold a
  // lambda that refers to a local of the finished test, and currentMusic may refer to a source of
  // a scene about to be destroyed.
  void TearDown() override {
    AudioManager::heartbeatSanity = nullptr;
    AudioManager::currentMusic = nullptr;
    engine::Log::SetEcho(true);
  }
  // The sound lists are filled after AddComponent and before the single frame at the end, in which
  // start-up builds the sources from them. Whatever a test needs at start-up, such as a setting in
  // prefs, has to be in place before this call.
  void Begin(double frame = 1.0 / 30) {
    managers = scene.CreateNode("Managers");
    managers->CreateChild("Sounds");
    auto* om = managers->AddComponent<ObjectManager>();
    for (const char* name : {"Level 0", "Level Run"}) {
      Level l;
      l.levelNumber = name;
      om->levels.push_back(l);
    }
    gm = managers->AddComponent<GameManager>();
    am = managers->AddComponent<AudioManager>();
    Sound ambient = MakeSound("Level 0", 1, AudioManager::kAmbient);
    ambient.volume = 0.6f;
    ambient.loop = true;
    am->ambientSounds = {ambient};
    am->musicSounds = {MakeSound("Level Run Music", 1, AudioManager::kMusic)};
    Sound shared = MakeSound("Shared", 3);
    shared.useOneSource = true;
    am->uiSounds = {MakeSound("Click", 1), shared};
    Sound heart = MakeSound("Heartbeat", 1);
    heart.volume = 0.8f;
    heart.loop = true;
    am->playerSounds = {heart};
    am->stepSounds = {MakeSound("Steps", 4)};
    Frames(1, frame);
  }
  void Frames(int n, double frame = 1.0 / 30) {
    for (int i = 0; i < n; ++i) scene.Frame(frame);
  }
  Sound& S(const std::string& name) { return *am->FindSound(name); }
  AudioSource* Src(const std::string& name, int i = 0) { return S(name).sources[static_cast<size_t>(i)].get(); }
  // Index of the one source of the sound that plays now; -1 for none, -2 for several.
  int Sounding(const std::string& name) {
    // With sources 1 and 3 playing, found goes from -1 to 1 and then to -2; once at -2 it stays
    // there, since it is no longer -1.
    int found = -1;
    for (size_t i = 0; i < S(name).sources.size(); ++i)
      if (S(name).sources[i]->isPlaying()) found = found == -1 ? static_cast<int>(i) : -2;
    return found;
  }
};

}  // namespace

TEST_F(Catalogue, StartUpBuildsEverySourceOnTheFirstChildAndFadesInTheSelectedLevel) {
  Begin();
  engine::Node* holder = managers->child(0);
  // The sum is 1 ambient, 1 music, 1 for "Click", 1 for "Shared", 1 for "Heartbeat" and 4 for
  // "Steps". A new sound in Begin changes it.
  EXPECT_EQ(holder->components().size(), 9u) << "one source per clip, one for Shared's three";
  EXPECT_EQ(S("Shared").sources.size(), 1u);
  for (auto* name : {"Click", "Steps", "Level 0"}) {
    AudioSource* src = Src(name);
    EXPECT_EQ(&src->node(), holder);
    EXPECT_EQ(src->spatialBlend, 0.f);
    EXPECT_EQ(src->rolloff, engine::AudioRolloff::Logarithmic);
    EXPECT_EQ(src->maxDistance, 3000.f);
    EXPECT_FALSE(src->playOnAwake);
  }
  EXPECT_TRUE(Src("Level 0")->loop);
  EXPECT_EQ(Src("Steps", 2)->clip(), S("Steps").clips[2]);
  EXPECT_EQ(Sounding("Click"), -1) << "nothing plays on creation";
  EXPECT_TRUE(Src("Level 0")->isPlaying()) << "the selected level's ambient fades in before the first frame";
  Frames(30);
  EXPECT_FLOAT_EQ(Src("Level 0")->volume, 0.6f);
}

TEST_F(Catalogue, PositionalSoundsAreSpatialAndNotRegistered) {
  Begin();
  std::vector<Sound> own = {MakeSound("Lurker Idle", 2)};
  own[0].isGlobal = false;
  own[0].maxDistance = 25.f;
  engine::Node* audioNode = scene.CreateNode("Lurker")->CreateChild(quarnel::template_names::kAudio);
  am->CreateAudioArray(audioNode, own);
  ASSERT_EQ(own[0].sources.size(), 2u);
  EXPECT_EQ(&own[0].sources[1]->node(), audioNode);
  EXPECT_EQ(own[0].sources[1]->spatialBlend, 1.f);
  EXPECT_EQ(own[0].sources[1]->rolloff, engine::AudioRolloff::Linear);
  EXPECT_EQ(own[0].sources[1]->maxDistance, 25.f);
  EXPECT_EQ(am->FindSound("Lurker Idle"), nullptr);
  Warnings w;
  AudioManager::Play("Lurker Idle");
  EXPECT_EQ(w.lines, std::vector<std::string>{"Sound Lurker Idle not found"});
}

TEST_F(Catalogue, TheClipChoiceNeverRepeatsAndNeverStartsAtClipZero) {
  Begin();
  // One clip: always that one.
  for (int i = 0; i < 5; ++i) {
    AudioManager::Play("Click");
    EXPECT_EQ(S("Click").lastSound, 0);
    EXPECT_TRUE(Src("Click")->isPlaying());
  }
  // Several: the first never picks 0 (lastSound starts there), then never the same twice.
  AudioManager::Play("Steps");
  EXPECT_NE(S("Steps").lastSound, 0);
  std::set<int> seen;
  int last = S("Steps").lastSound;
  // "Steps" has been played just once so far, so exactly one of its four sources may sound, and
  // its index has to match lastSound.
  EXPECT_EQ(Sounding("Steps"), last);
  for (int i = 0; i < 200; ++i) {
    AudioManager::Play("Steps");
    const int now = S("Steps").lastSound;
    EXPECT_NE(now, last);
    EXPECT_TRUE(Src("Steps", now)->isPlaying());
    seen.insert(now);
    last = now;
  }
  // If the choice is even among the three other clips, a given clip stays unheard for 200 plays
  // with a chance of about (2/3)^200, so this does not fail by bad luck.
  EXPECT_EQ(seen.size(), 4u) << "every alternative gets its turn";
}

TEST_F(Catalogue, OneSharedSourceSwapsItsClipAndPlaysFromTheStart) {
  Begin();
  AudioSource* src = Src("Shared");
  AudioManager::Play("Shared");
  const int first = S("Shared").lastSound;
  EXPECT_EQ(src->clip(), S("Shared").clips[static_cast<size_t>(first)]);
  Frames(15);
  EXPECT_NEAR(src->time(), 0.5f, 1e-4f);
  AudioManager::Play("Shared");
  EXPECT_NE(S("Shared").lastSound, first);
  EXPECT_EQ(src->clip(), S("Shared").clips[static_cast<size_t>(S("Shared").lastSound)]);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.f);
  Frames(3);
  EXPECT_NEAR(src->time(), 0.1f, 1e-4f) << "from the start of the new clip";
}

TEST_F(Catalogue, AMissingNameWarnsOncePerPlayAndPlaysNothing) {
  Begin();
  Warnings w;
  const size_t voices = static_cast<size_t>(audio.voicesInUse());
  AudioManager::Play("Nope");
  AudioManager::Play("Nope", 2.f);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"Sound Nope not found", "Sound Nope not found"}));
  Frames(2);
  EXPECT_EQ(static_cast<size_t>(audio.voicesInUse()), voices);
}

TEST_F(Catalogue, DelayedPlayAndMusicBecomingCurrent) {
  Begin();
  // currentMusic is set when the play is requested, while the source is still waiting. The delay
  // is 30 frames: after 29 it is still scheduled, and after 29 + 16 = 45 frames, 1.5 s, it is 0.5
  // s into the clip.
  AudioManager::Play("Level Run Music", 1.f);
  AudioSource* music = Src("Level Run Music");
  EXPECT_EQ(AudioManager::currentMusic.get(), music);
  EXPECT_TRUE(music->isScheduled());
  Frames(29);
  EXPECT_TRUE(music->isScheduled());
  Frames(16);
  EXPECT_FALSE(music->isScheduled());
  EXPECT_NEAR(music->time(), 0.5f, 1e-4f);
  AudioManager::Play("Click");
  EXPECT_EQ(AudioManager::currentMusic.get(), music) << "only music becomes current";
  // Scripts and UI controls reach the same operations by name.
  ASSERT_TRUE(bindings.Call("AudioManager.Play", {"Click"}).ok);
  ASSERT_TRUE(bindings.Call("AudioManager.PlayDelayed", {"Steps", 0.5}).ok);
  EXPECT_TRUE(Src("Steps", S("Steps").lastSound)->isScheduled());
}

TEST_F(Catalogue, SoundsOffSilencesTheListenerAndLeavesMuteFlagsAlone) {
  Begin();
  AudioManager::Play("Click");
  AudioManager::MuteSoundType(AudioManager::kSoundEffects, true);
  // Sound effects are switched through the listener volume, which covers every source at once,
  // whereas ambient sounds are switched through the mute flags of their own sources.
  EXPECT_EQ(engine::AudioListener::volume(), 0.f);
  EXPECT_FALSE(Src("Click")->mute);
  EXPECT_FALSE(Src("Level 0")->mute);
  AudioManager::MuteSoundType(AudioManager::kSoundEffects, false);
  EXPECT_EQ(engine::AudioListener::volume(), 1.f);
}

TEST_F(Catalogue, AmbientOffMutesPlayingAmbientSoundsOnly) {
  Begin();
  Frames(20);
  ASSERT_TRUE(Src("Level 0")->isPlaying());
  AudioManager::MuteSoundType(AudioManager::kAmbient, true);
  EXPECT_TRUE(Src("Level 0")->mute);
  EXPECT_TRUE(Src("Level 0")->isPlaying()) << "muted sounds play on";
  EXPECT_FALSE(Src("Click")->mute);
  EXPECT_FALSE(Src("Level Run Music")->mute);
  EXPECT_EQ(engine::AudioListener::volume(), 1.f);
  AudioManager::MuteSoundType(AudioManager::kAmbient, false);
  EXPECT_FALSE(Src("Level 0")->mute);
}

TEST_F(Catalogue, TheProfileSettingsApplyAtStartUp) {
  // The settings are read at start-up, so they have to be in prefs before Begin. The last line of
  // the test brings the listener volume back, because TearDown does not.
  prefs.SetInt("Settings Sounds", 0);
  prefs.SetInt("Settings AmbientSounds", 0);
  Begin();
  EXPECT_EQ(engine::AudioListener::volume(), 0.f);
  EXPECT_TRUE(Src("Level 0")->mute);
  EXPECT_FALSE(Src("Click")->mute);
  AudioManager::MuteSoundType(AudioManager::kSoundEffects, false);
}

TEST_F(Catalogue, AFadeAtThirtyFramesASecondTakesFifteenFrames) {
  Begin();
  Frames(20);
  AudioSource* amb = Src("Level 0");
  am->LevelAmbientSound(false);
  // Each step is 0.6 / 15 = 0.04. One is taken in the call and one in each frame: 14/15 of the
  // volume is left now, 7/15 after seven frames and 0 after fourteen, and only the frame after
  // that stops the source.
  EXPECT_NEAR(amb->volume, 0.6f * 14 / 15, 1e-6f) << "the first step is taken at once";
  Frames(7);
  EXPECT_NEAR(amb->volume, 0.6f * 7 / 15, 1e-6f);
  Frames(7);
  EXPECT_TRUE(amb->isPlaying());
  EXPECT_EQ(amb->volume, 0.f);
  Frames(1);
  EXPECT_FALSE(amb->isPlaying()) << "a fade-out ends stopped";
  EXPECT_FLOAT_EQ(amb->volume, 0.6f) << "with its volume restored";
  // Fading in starts the source and climbs to the sound's volume.
  am->LevelAmbientSound(true);
  EXPECT_TRUE(amb->isPlaying());
  EXPECT_NEAR(amb->volume, 0.6f / 15, 1e-6f);
  Frames(15);
  EXPECT_FLOAT_EQ(amb->volume, 0.6f);
  // Out and straight back in, as a transition does at its start and midpoint: the later fade
  // owns the source, so the bed ends up playing at full volume.
  am->LevelAmbientSound(false);
  // These 14 frames bring the volume to 0, one frame before the fade-out would stop the source. If
  // the old fade still ran, the next frame would silence the bed that has just been started again.
  Frames(14);
  am->LevelAmbientSound(true);
  Frames(1);
  EXPECT_TRUE(amb->isPlaying());
  Frames(20);
  EXPECT_TRUE(amb->isPlaying());
  EXPECT_FLOAT_EQ(amb->volume, 0.6f);
  // A frame longer than half a second: no steps, straight to the end.
  scene.Frame(0.6);
  am->LevelAmbientSound(false);
  EXPECT_FALSE(amb->isPlaying());
  EXPECT_FLOAT_EQ(amb->volume, 0.6f);
}

TEST_F(Catalogue, TheAmbientFollowsTheCurrentLevelAndSkipsALevelWithoutOne) {
  Begin();
  Frames(20);
  gm->currentLevel.levelNumber = "Level 0.7";  // no ambient of its own
  am->LevelAmbientSound(false);
  // Twenty frames outlast a whole fade-out including its stop, so a bed faded by mistake would be
  // silent by now.
  Frames(20);
  EXPECT_TRUE(Src("Level 0")->isPlaying());
}

TEST_F(Catalogue, TheHeartbeatFollowsSanityAndHoldsStillWhileThePauseLasts) {
  Begin();
  // The beat is silent at half of this value, 50. The volumes expected below follow 0.8 * (1 -
  // sanity / 50): 0.4 at 25, and held at 0.8 for -5.
  ASSERT_EQ(prefs.GetInt("Upgrade Sanity"), 100);
  float sanity = 50.f;
  AudioManager::heartbeatSanity = [&sanity] { return sanity; };
  gm->gamePaused = false;
  // The routine runs up to its first wait inside StartRoutine, which is why the source already
  // plays without a frame. The handle is true while the routine lives and turns false once sanity
  // has climbed above half.
  engine::RoutineHandle beat = am->StartRoutine(am->Heartbeat());
  AudioSource* heart = Src("Heartbeat");
  ASSERT_TRUE(beat);
  EXPECT_TRUE(heart->isPlaying());
  EXPECT_EQ(heart->volume, 0.f) << "silent at half";
  sanity = 25.f;
  Frames(1);
  EXPECT_FLOAT_EQ(heart->volume, 0.8f * 0.5f);
  sanity = -5.f;
  Frames(1);
  EXPECT_FLOAT_EQ(heart->volume, 0.8f) << "full at 0 and below";
  // Paused: the beat holds its place and goes on when play resumes.
  gm->gamePaused = true;
  Frames(1);
  EXPECT_TRUE(heart->isPaused());
  const float at = heart->time();
  Frames(10);
  EXPECT_EQ(heart->time(), at);
  gm->gamePaused = false;
  Frames(1);
  EXPECT_TRUE(heart->isPlaying());
  Frames(3);
  EXPECT_GT(heart->time(), at);
  sanity = 51.f;
  Frames(1);
  EXPECT_FALSE(beat);
  EXPECT_FALSE(heart->isPlaying());
  EXPECT_FLOAT_EQ(heart->volume, 0.8f);
}

TEST_F(Catalogue, WithoutAHeartbeatSoundTheRoutineEndsAtOnce) {
  // Sanity 0 would keep a beat going, so the reason left for the routine to end is that this
  // manager has no "Heartbeat" sound. Begin is not called, since it would add one.
  AudioManager::heartbeatSanity = [] { return 0.f; };
  auto* fresh = scene.CreateNode("Managers")->AddComponent<AudioManager>();
  Frames(1);
  EXPECT_FALSE(fresh->StartRoutine(fresh->Heartbeat()));
}
