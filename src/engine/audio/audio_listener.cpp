/*
 * Forwards the global volumes to the current scene's audio system, or keeps them here when there
 * is none. Enabling a listener registers it with its own scene's system; disabling or destroying
 * it removes it through the stored pointer, which the system clears, so a second removal does
 * nothing.
 */
#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/scene.h"

namespace engine {

namespace {
// Kept for runs without an audio system, so the setting still reads back.
float gFallbackVolume = 1.f;
// A non-finite master volume falls back to 1, while a non-finite listener volume falls back to 0.
float gFallbackMaster = 1.f;
}  // namespace

void AudioListener::SetVolume(float volume) {
  if (AudioSystem* system = AudioSystem::Current()) system->SetListenerVolume(volume);
  else gFallbackVolume = std::clamp(std::isfinite(volume) ? volume : 0.f, 0.f, 1.f);
}

float AudioListener::volume() {
  if (AudioSystem* system = AudioSystem::Current()) return system->listenerVolume();
  return gFallbackVolume;
}

void AudioListener::SetMasterVolume(float volume) {
  if (AudioSystem* system = AudioSystem::Current()) system->SetMasterVolume(volume);
  else gFallbackMaster = std::clamp(std::isfinite(volume) ? volume : 1.f, 0.f, 1.f);
}

float AudioListener::masterVolume() {
  if (AudioSystem* system = AudioSystem::Current()) return system->masterVolume();
  return gFallbackMaster;
}

void AudioListener::OnEnable() {
  if (AudioSystem* system = AudioSystem::Of(scene())) system->AddListener(this);
}

void AudioListener::OnDisable() {
  if (registration_.system) registration_.system->RemoveListener(this);
}

AudioListener::~AudioListener() {
  if (registration_.system) registration_.system->RemoveListener(this);
}

}  // namespace engine
