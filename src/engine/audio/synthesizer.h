#pragma once
// The synthesizer: a recipe in, one mono clip per variant out. Pure and deterministic: the
// same recipe gives the same samples on every run (it draws only from its own seeded
// generator, never from the game's), so clips can be cached by the recipe's hash.
//
// Per variant: every layer is scheduled into instances (its start, repeats, notes), each
// instance renders source -> frequency modulation -> drive -> filters -> envelope, gain and
// tremolo into the mix; then the mix filters, echo, reverb and a DC blocker; then the clip's edges (fades, or
// the seamless-loop fold); then normalisation.
#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_recipe.h"

namespace engine {

// Bump when the output of an unchanged recipe changes, so disk caches are rebuilt.
constexpr int kSynthesizerVersion = 1;

// One float buffer (-1..1) of recipe.frames() samples for `variant`.
std::vector<float> SynthesizeVariant(const SoundRecipe& recipe, int variant);
// 16-bit PCM as clips store it: rounded, clamped.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);
// Every variant as a ready 16-bit clip, named after the recipe ("steps", "steps#1", ...).
std::vector<AudioClipPtr> SynthesizeClips(const SoundRecipe& recipe);
std::string VariantClipName(const SoundRecipe& recipe, int variant);

}  // namespace engine
