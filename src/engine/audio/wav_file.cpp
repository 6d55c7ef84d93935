/*
 * Writes float samples as 16-bit PCM WAV, a 44-byte header and then little-endian data; the clip
 * overload converts to floats and hands over to the interleaved one, so layout, clamping and
 * rounding live in one place.
 */
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace engine {

namespace {
void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
                     static_cast<char>(v >> 24)};
  out.write(b, 4);
}
}  // namespace

bool WriteWav(const std::filesystem::path& file, const std::vector<float>& interleaved, int channels, int sampleRate,
              std::string* error) {
  if (channels < 1 || sampleRate < 1) {
    if (error) *error = "bad channel count or sample rate";
    return false;
  }
  // Opening with trunc empties an existing file, so the arguments are checked first and a bad call
  // leaves it untouched.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36: 1000 mono samples make
  // 2000 data bytes and 2036 here.
  Put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint16_t>(channels));
  Put32(out, static_cast<uint32_t>(sampleRate));
  Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
  Put16(out, static_cast<uint16_t>(channels * 2));
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, dataBytes);
  // Clamping before scaling keeps the value inside int16_t: 1.5 becomes 32767, and -1 becomes
  // -32767, stored as bytes 01 80.
  for (float s : interleaved) Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(std::clamp(s, -1.f, 1.f) * 32767.f))));
  if (!out) {
    if (error) *error = "write failed: " + file.string();
    return false;
  }
  return true;
}

bool WriteWav(const std::filesystem::path& file, const AudioClip& clip, std::string* error) {
  std::vector<float> samples(clip.samples());
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = clip.SampleAt(i);
  return WriteWav(file, samples, 1, clip.frequency(), error);
}

}  // namespace engine
