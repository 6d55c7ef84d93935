#pragma once
// The ears of the scene, usually on the camera. The most recently enabled active listener is
// the one heard through; without any, the listener keeps its last pose (the origin at first),
// so flat 2D sounds still play.
//
// The global listener volume scales everything heard (0 silences the game, 1 is full); it
// belongs to the scene's audio system, starts at 1 when the system is installed, and is
// reachable statically like the platform's.
#include <string>

#include "engine/core/component.h"

namespace engine {

class AudioSystem;

class AudioListener : public Behaviour<AudioListener> {
 public:
  static void SetVolume(float volume);  // 0..1, on the current scene's audio system
  static float volume();
  // The player's master volume, multiplied with the listener volume. 0..1.
  static void SetMasterVolume(float volume);
  static float masterVolume();

  void OnEnable() override;
  void OnDisable() override;
  ~AudioListener() override;
  std::string TypeName() const override { return "AudioListener"; }

 private:
  friend class AudioSystem;
  struct Registration {
    AudioSystem* system = nullptr;
    Registration() = default;
    Registration(const Registration&) {}
    Registration& operator=(const Registration&) { return *this; }
  };
  Registration registration_;
};

}  // namespace engine
