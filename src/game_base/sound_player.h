#pragma once
// What every manager asks of the game's sounds, so none includes the sound manager: a global
// sound played by name, sources built for a set of sound records (an entity's own), and the
// heartbeat. The AudioManager is the sound player; without one, a sound asked for by name is
// reported missing and nothing else happens.
//
//   SoundPlayer::Play(sound_names::kUnlock);
//   if (SoundPlayer* s = SoundPlayer::current()) s->BuildSources(node, records);
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "game_base/sound_record.h"

namespace engine {
class Node;
}

namespace quarnel {

class SoundPlayer {
 public:
  static SoundPlayer* current() { return current_; }
  // The registered global sound `name`, after `delaySeconds` (<= 0: now).
  static void Play(const std::string& name, float delaySeconds = 0.f) {
    if (current_)
      current_->PlayNamed(name, delaySeconds);
    else
      engine::Log::Warning("Sound " + name + " not found");
  }
  // Where the heartbeat reads sanity from. The survival meters install their reading here;
  // while nothing is installed, sanity reads as full and the heartbeat stops at once.
  static inline std::function<float()> heartbeatSanity;

  // One source per clip (or one shared) on `parent` for each record; global records are
  // registered by name.
  virtual void BuildSources(engine::Node* parent, std::vector<SoundRecord>& records) = 0;
  // Plays "Heartbeat" while sanity is at or below half of "Upgrade Sanity"; run by the meters.
  virtual engine::Routine Heartbeat() = 0;

 protected:
  SoundPlayer() = default;
  ~SoundPlayer() = default;
  virtual void PlayNamed(const std::string& name, float delaySeconds) = 0;
  // As the managers' instance: current from waking until it goes, if still current then.
  void BecomeCurrent() { current_ = this; }
  void StopBeingCurrent() {
    if (current_ == this) current_ = nullptr;
  }

 private:
  static inline SoundPlayer* current_ = nullptr;
};

}  // namespace quarnel
