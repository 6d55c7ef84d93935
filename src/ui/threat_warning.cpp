// The warning of a hunter the player cannot see: a fast heartbeat ("Threat") that grows louder
// and quicker as the attacker closes in, mixed above the level's bed, and a caption that says
// from where while captions are on. Silent while the player sees it, or while nobody hunts.
#include <algorithm>

#include "audio/audio_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "entities/entity.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game_base/game_events.h"
#include "ui/options_manager.h"
#include "ui/ui_manager.h"

namespace quarnel {

namespace {
constexpr const char* kThreatSound = "Threat";
constexpr float kWarnUnits = 20.f;   // an unseen attacker nearer than this is heard
constexpr float kCloseUnits = 2.f;   // and at full strength from here on
constexpr float kPitchRise = 0.5f;   // the beat quickens by half at full strength
constexpr double kCaptionEverySeconds = 3.0;
// The heartbeat felt in the hands: a beat a second far off, twice as fast and four times as
// strong when it is close.
constexpr float kPulseSeconds = 0.08f;
constexpr float kPulseFar = 0.15f, kPulseClose = 0.6f;
}  // namespace

void UIManager::ThreatWarning() {
  AudioManager* audio = AudioManager::instance;
  AudioManager::Sound* sound = audio ? audio->FindSound(kThreatSound) : nullptr;
  engine::AudioSource* src = sound && !sound->sources.empty() ? sound->sources[0].get() : nullptr;
  const EntityManager* em = EntityManager::instance;
  const Entity* e = em ? em->attackingEntity.get() : nullptr;
  const bool playing = GameManager::instance && !GameManager::Paused() && time().timeScale > 0.f;
  threat = 0.f;
  if (playing && e && e->active && !e->playerSeesEntity && e->distance < kWarnUnits)
    threat = std::clamp((kWarnUnits - e->distance) / (kWarnUnits - kCloseUnits), 0.f, 1.f);
  const double now = time().realTime;
  if (threat > 0.f && now >= threatPulseAt_) {
    threatPulseAt_ = now + 1.0 - 0.5 * threat;
    game_events::Publish(game_events::HapticPulse{kPulseFar + (kPulseClose - kPulseFar) * threat, kPulseSeconds});
  }
  if (!src) return;
  if (threat <= 0.f) {
    if (src->isPlaying()) src->Stop();
    return;
  }
  src->volume = sound->volume * (0.35f + 0.65f * threat);
  src->pitch = sound->pitch * (1.f + kPitchRise * threat);
  if (!src->isPlaying()) src->Play();
  if (now >= threatCaptionAt_) {
    threatCaptionAt_ = now + kCaptionEverySeconds;
    OptionsManager::CaptionSound(kThreatSound, e->node().position(), kWarnUnits + 1.f);
  }
}

}  // namespace quarnel
