#pragma once
// The game's sound catalogue: every global sound by name, played from anywhere with
// AudioManager::Play("Unlock"), muted by type from the settings, the level's ambient bed faded
// in and out around screen transitions, and the heartbeat that grows louder as sanity falls.
// Entities build their own positional sounds with the same record and CreateAudioArray.
//
//   AudioManager::Play("Player hit");
//   AudioManager::Play("Level Run Music", 1.f);       // after one second; music becomes currentMusic
//   AudioManager::MuteSoundType(1, true);            // ambient off
//   StartRoutine(AudioManager::instance->Heartbeat());
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "game_base/manager.h"
#include "game_base/sound_player.h"
#include "game_base/sound_record.h"
#include "game_base/update_order.h"

namespace quarnel {

class AudioManager : public Manager<AudioManager>, public engine::Inspectable, public SoundPlayer {
 public:
  using Sound = SoundRecord;
  enum SoundType : int32_t { kSoundEffects = kSoundEffectsType, kAmbient = kAmbientType, kMusic = kMusicType };

  static constexpr const char* kName = "AudioManager";

  // ---- authored catalogue: the six categories, built in this order (the category does not set the type)
  std::vector<Sound> ambientSounds, musicSounds, uiSounds, playerSounds, stepSounds, itemSounds;

  // The source of the music played last; stopped and cleared by the game controller.
  static engine::Ref<engine::AudioSource> currentMusic;

  // (heartbeatSanity, where the heartbeat reads sanity from, is the sound player's.)

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kAudio; }
  void AfterAwake() override;
  void BeforeDestroy() override;
  void Start() override;

  // ---- playing by name
  static void Play(const std::string& name) { Play(name, 0.f); }
  static void Play(const std::string& name, float delaySeconds);  // <= 0: now
  // The registered global sound of that name, or null.
  Sound* FindSound(const std::string& name) const;

  // ---- building sources: one per clip (or one shared) on `parent`; global records are registered
  void CreateAudioArray(engine::Node* parent, std::vector<Sound>& soundArray);
  void BuildSources(engine::Node* parent, std::vector<SoundRecord>& records) override { CreateAudioArray(parent, records); }

  // ---- settings, fades, heartbeat
  // Type 0 sets the listener volume (works without a manager); other types mute the sources of
  // the registered sounds of that type.
  static void MuteSoundType(int type, bool mute);
  // The player's ambient volume, 0..1, on top of each ambient sound's own volume and its fades.
  static void SetAmbientVolume(float volume);
  static float ambientVolume() { return ambientVolume_; }
  // Fades the ambient sound named after the current level in (true) or out over half a second.
  void LevelAmbientSound(bool enable);
  engine::Routine FadeAmbientSound(Sound* sound, bool enable);
  // Plays "Heartbeat" while sanity is at or below half of "Upgrade Sanity"; run by the meters.
  engine::Routine Heartbeat() override;

  const std::map<std::string, Sound*>& sounds() const { return sounds_.map; }

  void Inspect(engine::FieldList& fields) override;

 private:
  void AddBindings(engine::Bindings& b) override;
  void PlayNamed(const std::string& name, float delaySeconds) override { Play(name, delaySeconds); }
  static float ReadSanity();

  // The global sounds by name, pointing into the arrays above. A copy starts empty: a clone
  // builds its own catalogue.
  struct Registry {
    std::map<std::string, Sound*> map;
    Registry() = default;
    Registry(const Registry&) {}
    Registry& operator=(const Registry&) { return *this; }
  };
  Registry sounds_;
  static float ambientVolume_;
  std::map<const Sound*, uint32_t> fadeSerial_;  // the latest fade started on each ambient sound
};

}  // namespace quarnel
