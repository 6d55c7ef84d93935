// The real game, headless, recording its loopback mix to a WAV file (tests/scripts/audio_walk.script):
// the levels of the file show the menu's ambience, the footsteps, the ambient setting and the
// sound setting at the moments the script marks; and the whole mix keeps its headroom while the
// creatures call (tests/scripts/creature_calls.script).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace {

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;  // interleaved
  double seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0; }
  // Over both channels, between two moments in seconds.
  double Rms(double from, double to) const {
    double sum = 0;
    size_t n = 0;
    ForEach(from, to, [&](int16_t v) { sum += double(v) * v, ++n; });
    return n ? std::sqrt(sum / n) / 32768.0 : 0;
  }
  double Peak(double from, double to) const {
    int peak = 0;
    ForEach(from, to, [&](int16_t v) { peak = std::max(peak, std::abs(int(v))); });
    return peak / 32768.0;
  }
  template <class F>
  void ForEach(double from, double to, F f) const {
    const size_t a = static_cast<size_t>(std::max(0.0, from) * rate) * channels;
    const size_t b = std::min(samples.size(), static_cast<size_t>(to * rate) * channels);
    for (size_t i = a; i < b; ++i) f(samples[i]);
  }
};

// A 16-bit PCM file as WriteWav makes it; empty on anything else.
Wav ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wav w;
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0) return w;
  auto u16 = [&](size_t at) { return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  for (size_t at = 12; at + 8 <= data.size();) {
    const std::string id = data.substr(at, 4);
    const size_t size = u32(at + 4);
    if (id == "fmt ") {
      w.channels = u16(at + 10);
      w.rate = static_cast<int>(u32(at + 12));
      w.bits = u16(at + 22);
    } else if (id == "data") {
      w.samples.resize(std::min(size, data.size() - at - 8) / 2);
      std::memcpy(w.samples.data(), data.data() + at + 8, w.samples.size() * 2);
    }
    at += 8 + size + (size & 1);
  }
  return w;
}

}  // namespace

TEST(AudioCapture, AScriptedRunWritesItsMixAndTheLevelsFollowTheGame) {
  // The script captures its mix into walk.wav in the run's folder.
  const testing_support::RunResult r = testing_support::RunGameScript("audio_walk.script", {.seed = 4});
  ASSERT_EQ(r.status, 0) << r.Output();
  const auto& dir = r.dir;

  // The moments the script marked, from its output.
  std::vector<double> mark;
  for (const auto& j : r.JsonLines())
    if (j.value("get", "") == "time.real") mark.push_back(j["value"].get<double>());
  ASSERT_EQ(mark.size(), 8u) << r.Output();
  for (double& m : mark) m -= mark[0];  // the capture starts at the first mark
  const double stepsAt = mark[1], keyAt = mark[2], mutedAt = mark[3], unmutedAt = mark[4], loudAt = mark[5],
               silentAt = mark[6];

  const Wav wav = ReadWav(dir / "walk.wav");
  ASSERT_EQ(wav.channels, 2);
  ASSERT_EQ(wav.rate, 48000);
  ASSERT_EQ(wav.bits, 16);
  EXPECT_NEAR(wav.seconds(), mark[7], 1e-3);

  // The menu hums with the selected level's bed, faded in from silence, at the loudness phone
  // games play at (a phone speaker at -32 dBFS is a whisper).
  const double menu = wav.Rms(0.6, 1.0);
  EXPECT_GT(menu, std::pow(10.0, -27 / 20.0));
  EXPECT_LT(menu, std::pow(10.0, -18 / 20.0));
  EXPECT_LT(wav.Rms(0.0, 0.05), menu * 0.5);
  // Starting the game fades the bed out to the black midpoint and back in.
  const double playAt = mark[1] - 0.5;  // the transition ended half a second before the steps
  double dip = 1;
  for (double t = 1.0; t < playAt; t += 0.05) dip = std::min(dip, wav.Rms(t, t + 0.05));
  EXPECT_LT(dip, menu * 0.1);
  // Each footstep and the pick-up stand out of the bed, by 3.5 dB at least.
  const double bed = wav.Rms(stepsAt - 0.4, stepsAt - 0.02);
  for (int k = 0; k < 4; ++k) EXPECT_GT(wav.Rms(stepsAt + 0.5 * k, stepsAt + 0.5 * k + 0.15), 1.5 * bed) << "step " << k;
  EXPECT_GT(wav.Rms(keyAt, keyAt + 0.3), 1.5 * bed);
  // Ambient off: the bed goes silent where it plays, and comes back as it was.
  EXPECT_LT(wav.Peak(mutedAt + 0.05, unmutedAt - 0.02), 1e-4);
  // (The bed drifts by a few dB over its loop on purpose: a room tone that breathes.)
  EXPECT_NEAR(20 * std::log10(wav.Rms(unmutedAt + 0.2, unmutedAt + 0.9) / menu), 0.0, 6.0);
  // The loudest moment stands far above the bed and still leaves headroom: no peak reaches -1 dBFS.
  EXPECT_GT(wav.Rms(loudAt, loudAt + 1.0), 2.0 * menu);
  EXPECT_LT(wav.Peak(0, wav.seconds()), std::pow(10.0, -1 / 20.0));
  // Sounds off: nothing at all.
  EXPECT_EQ(wav.Peak(silentAt + 0.02, mark[7]), 0.0);
}

TEST(AudioCapture, TheWholeMixKeepsItsPeaksBelowMinusOneDbWhileTheCreaturesCall) {
  const testing_support::RunResult r = testing_support::RunGameScript("creature_calls.script", {.seed = 7});
  ASSERT_EQ(r.status, 0) << r.Output();
  std::vector<double> mark;
  for (const auto& j : r.JsonLines())
    if (j.value("get", "") == "time.real") mark.push_back(j["value"].get<double>());
  ASSERT_EQ(mark.size(), 3u) << r.Output();
  const double screamAt = mark[1] - mark[0], end = mark[2] - mark[0];

  const Wav wav = ReadWav(r.dir / "calls.wav");
  ASSERT_EQ(wav.channels, 2);
  // The scream and the pile-up are really in the file, loud, and still leave headroom.
  const double before = wav.Rms(0.2, screamAt - 0.5);
  EXPECT_GT(wav.Rms(screamAt, screamAt + 1.0), 2.0 * before);
  const double peak = wav.Peak(0, wav.seconds());
  EXPECT_GT(peak, std::pow(10.0, -12 / 20.0));
  EXPECT_LT(peak, std::pow(10.0, -1 / 20.0)) << 20 * std::log10(peak) << " dBFS";
  std::printf("creature calls: peak %.2f dBFS, RMS %.2f dBFS on the walk up, %.2f dBFS in the second of the calls\n", 20 * std::log10(peak),
              20 * std::log10(before), 20 * std::log10(wav.Rms(screamAt, screamAt + 1.0)));
}
