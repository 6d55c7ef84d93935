#pragma once
// The game's sound in the automation language: record what a headless run sounds like.
//   audio capture start [MAXSECONDS]   start recording the loopback mix (default 600 s at most)
//   audio capture stop FILE            stop, write the mix as a 16-bit stereo WAV file and print
//                                      {"audio": "capture", "file", "seconds", "peak", "rms"}
// Installed once; the AudioManager installs it when it wakes, and the game's set-up may too.
namespace quarnel {

void InstallAudioScripting();

}  // namespace quarnel
