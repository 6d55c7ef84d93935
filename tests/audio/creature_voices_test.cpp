// Every creature sound keeps its character on a phone's speaker, which gives little below about
// 200 Hz: most of each clip's energy lies above that, and no clip peaks at or over -1 dBFS.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/sound_recipe.h"
#include "engine/audio/synthesizer.h"

namespace {

using namespace engine;

// Share of the energy a 12 dB-per-octave high-pass at `hz` lets through.
double ShareAbove(const std::vector<float>& x, int sampleRate, double hz) {
  // RBJ biquad high-pass, Q = 1/sqrt(2).
  const double w = 2 * 3.14159265358979 * hz / sampleRate, cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
  const double b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, total = 0, above = 0;
  for (float s : x) {
    const double y = (b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1, x1 = s, y2 = y1, y1 = y;
    total += double(s) * s;
    above += y * y;
  }
  return total > 0 ? above / total : 1.0;
}

TEST(CreatureVoices, EveryEntitySoundCarriesAbove200HzAndPeaksBelowMinusOneDb) {
  const std::filesystem::path dir = std::filesystem::path(QUARNEL_SOURCE_DIR) / "content/sounds/recipes/entities";
  int recipes = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    const SoundRecipe recipe = LoadSoundRecipeFile(file.path());
    const std::string name = file.path().stem().string();
    for (int v = 0; v < std::max(recipe.variants, 1); ++v) {
      const std::vector<float> x = SynthesizeVariant(recipe, v);
      ASSERT_FALSE(x.empty()) << name;
      float peak = 0;
      for (float s : x) peak = std::max(peak, std::fabs(s));
      EXPECT_LT(20 * std::log10(std::max(peak, 1e-9f)), -1.0) << name << " variant " << v << " peaks at " << peak;
      const double share = ShareAbove(x, recipe.sampleRate, 200.0);
      EXPECT_GT(share, 0.6) << name << " variant " << v << ": " << share << " of the energy above 200 Hz";
    }
    ++recipes;
  }
  EXPECT_GE(recipes, 8);
}

TEST(CreatureVoices, TheMeasureTellsAHumFromAChitter) {
  // The measure itself: a 100 Hz hum lies below, a 1 kHz tone above.
  std::vector<float> hum(44100), tone(44100);
  for (size_t i = 0; i < hum.size(); ++i) {
    hum[i] = 0.5f * std::sin(2 * 3.14159265f * 100.f * i / 44100.f);
    tone[i] = 0.5f * std::sin(2 * 3.14159265f * 1000.f * i / 44100.f);
  }
  EXPECT_LT(ShareAbove(hum, 44100, 200.0), 0.3);
  EXPECT_GT(ShareAbove(tone, 44100, 200.0), 0.95);
}

}  // namespace
