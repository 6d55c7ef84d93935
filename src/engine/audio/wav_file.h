#pragma once
// 16-bit PCM WAV files, for listening to what the synthesizer or a loopback run made.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// Interleaved float samples (-1..1) of `channels` channels. False, with `error`, on failure.
bool WriteWav(const std::filesystem::path& file, const std::vector<float>& interleaved, int channels, int sampleRate,
              std::string* error = nullptr);
bool WriteWav(const std::filesystem::path& file, const AudioClip& clip, std::string* error = nullptr);

}  // namespace engine
