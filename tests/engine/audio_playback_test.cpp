// Audio sources over the loopback device: the clock is the simulated one, so every figure here
// is exact (frames of 1/60 s are 800 samples at 48 kHz).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / 60.0;

AudioClipPtr Tone(double seconds, float hz = 440.f, int rate = kRate) {
  std::vector<float> s(static_cast<size_t>(std::llround(seconds * rate)));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * double(i) / rate));
  return AudioClip::FromFloat("tone", std::move(s), rate);
}

// First stereo frame whose left or right sample is audible.
int64_t FirstSoundFrame(const AudioCapture& c, float threshold = 1e-3f) {
  // Samples are interleaved left and right, so indices 24960 and 24961 both belong to frame 12480.
  // A mix with nothing above the threshold gives -1.
  for (size_t i = 0; i < c.samples.size(); ++i)
    if (std::fabs(c.samples[i]) > threshold) return static_cast<int64_t>(i / 2);
  return -1;
}

float ChannelRms(const AudioCapture& c, int channel, double from, double to) {
  double sum = 0;
  size_t n = 0;
  // Frame f holds its two channels at 2f and 2f + 1. The second condition stops at the end of the
  // capture when the span reaches past it, and an empty span gives 0.
  for (size_t f = size_t(from * c.sampleRate); f < size_t(to * c.sampleRate) && 2 * f + 1 < c.samples.size(); ++f, ++n)
    sum += double(c.samples[2 * f + channel]) * c.samples[2 * f + channel];
  return n ? static_cast<float>(std::sqrt(sum / n)) : 0.f;
}

struct Warnings {
  std::vector<std::string> lines;
  // lines is declared first, so it exists before the listener can append to it, and the destructor
  // unregisters the listener before lines goes away.
  int id = Log::AddListener([this](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Warning) lines.push_back(text);
  });
  ~Warnings() { Log::RemoveListener(id); }
};

struct AudioScene {
  // The scene comes first because Install needs it to give audio its value. The constructor then
  // adds the listener, which is left unrotated at the origin: it faces +z with +x to its right,
  // and the spatial tests place their sources by that.
  Scene scene;
  AudioSystem& audio;
  Node* ears;
  explicit AudioScene(AudioOutputKind output = AudioOutputKind::Loopback)
      : audio(AudioSystem::Install(scene, AudioSettings{output, kRate, 128})) {
    ears = scene.CreateNode("Camera");
    ears->AddComponent<AudioListener>();
  }
  AudioSource* Source(AudioClipPtr clip, const std::string& name = "speaker") {
    auto* s = scene.CreateNode(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->SetClip(std::move(clip));
    return s;
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) scene.Frame(kFrame);
  }
};

}  // namespace

TEST(AudioPlayback, PlayFollowsTheLoopbackClockAndStopsAtTheClipEnd) {
  AudioScene s;
  ASSERT_EQ(s.audio.output(), AudioOutputKind::Loopback);
  AudioSource* src = s.Source(Tone(1.0));
  s.audio.StartCapture();
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  s.Step(30);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5, 1e-6);
  s.Step(29);
  EXPECT_TRUE(src->isPlaying());
  s.Step(1);  // exactly 48000 samples: the clip has ended
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.f);
  s.Step(10);
  const AudioCapture mix = s.audio.StopCapture();
  // 70 frames of 800 samples in two channels. The capture runs ten frames past the end of the
  // clip, so that the last check has a stretch to find silent.
  EXPECT_EQ(mix.samples.size(), 70u * 800u * 2u);
  EXPECT_GT(mix.Rms(0.05, 0.95), 0.1f);
  EXPECT_LT(mix.Peak(1.0 + 4.0 / kRate, 70 * kFrame), 1e-6f) << "the voice must stop with the clip";
}

TEST(AudioPlayback, DelayedStartLandsOnItsSample) {
  AudioScene s;
  AudioSource* src = s.Source(Tone(1.0));
  s.audio.StartCapture();
  src->PlayDelayed(0.26f);  // 12480 samples: inside the 16th frame
  EXPECT_TRUE(src->isPlaying()) << "a scheduled source counts as playing";
  EXPECT_TRUE(src->isScheduled());
  // Fifteen frames are 12000 samples, 480 short of the start. The sixteenth reaches 12800, so 320
  // samples have played by then, about 6.7 ms.
  s.Step(15);
  EXPECT_TRUE(src->isScheduled());
  EXPECT_EQ(src->time(), 0.f);
  s.Step(1);
  EXPECT_FALSE(src->isScheduled());
  EXPECT_NEAR(src->time(), (12800.0 - 12480.0) / kRate, 1e-6);
  const AudioCapture mix = s.audio.StopCapture();
  EXPECT_NEAR(static_cast<double>(FirstSoundFrame(mix)), 12480.0, 3.0);
}

TEST(AudioPlayback, APausedSourceStaysPausedThroughAGlobalPauseAndResume) {
  AudioScene s;
  AudioSource* paused = s.Source(Tone(2.0), "paused by the game");
  AudioSource* other = s.Source(Tone(2.0, 220.f), "other");
  paused->Play();
  other->Play();
  s.Step(6);
  paused->Pause();
  EXPECT_FALSE(paused->isPlaying());
  EXPECT_TRUE(paused->isPaused());
  const float heldAt = paused->time();
  // The first source is already held at 0.1 s by a call of its own. The two holds are separate:
  // UnPauseAll below lifts only the global one, and that source still needs its own UnPause.
  s.audio.PauseAll();
  s.audio.StartCapture();
  s.Step(6);
  EXPECT_FALSE(other->isPlaying());
  EXPECT_NEAR(other->time(), 0.1, 1e-6);
  EXPECT_LT(s.audio.StopCapture().Peak(0.01, 0.1), 1e-6f) << "a global pause silences the mix";
  s.audio.UnPauseAll();
  s.Step(6);
  EXPECT_TRUE(other->isPlaying());
  EXPECT_NEAR(other->time(), 0.2, 1e-6);
  EXPECT_FALSE(paused->isPlaying()) << "resuming everything must not resume what the game paused";
  EXPECT_EQ(paused->time(), heldAt);
  paused->UnPause();
  s.Step(6);
  EXPECT_NEAR(paused->time(), heldAt + 0.1, 1e-6);
  // A delay holds still while paused too.
  paused->PlayDelayed(0.1f);
  paused->Pause();
  s.Step(12);
  paused->UnPause();
  EXPECT_TRUE(paused->isScheduled());
  s.Step(6);
  EXPECT_FALSE(paused->isScheduled());
}

TEST(AudioPlayback, LoopsWrapAndPitchScalesTheRate) {
  AudioScene s;
  AudioSource* looped = s.Source(Tone(0.1), "looped");
  looped->loop = true;
  AudioSource* fast = s.Source(Tone(1.0), "fast");
  fast->pitch = 2.f;
  AudioSource* lowRate = s.Source(Tone(1.0, 440.f, 22050), "22 kHz clip");
  looped->Play();
  fast->Play();
  lowRate->Play();
  // In 0.25 s the doubled pitch covers 0.5 s of its clip, so after 30 frames the 1 s clip is over.
  // The 22050 Hz clip moves on by 0.25 s like one at the output rate.
  s.Step(15);
  EXPECT_NEAR(fast->time(), 0.5, 1e-6);
  EXPECT_NEAR(lowRate->time(), 0.25, 1e-6) << "time is in seconds of the clip, whatever its rate";
  s.Step(15);
  EXPECT_FALSE(fast->isPlaying()) << "twice the pitch, half the duration";
  // 15 + 15 + 33 = 63 frames are 1.05 s: ten whole turns of the 0.1 s loop and 0.05 s of the
  // eleventh.
  s.Step(33);  // 1.05 s
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_NEAR(looped->time(), 0.05, 1e-5);
}

TEST(AudioPlayback, MuteAndListenerVolumeScaleTheMixButNotTheClock) {
  AudioScene s;
  AudioSource* src = s.Source(Tone(0.5));
  src->loop = true;
  src->Play();
  // The capture begins before the first frame, so times in the mix equal times on the clock. Each
  // block of 30 frames below fills 0.5 s, and the windows measured afterwards lie inside those
  // blocks.
  s.audio.StartCapture();
  s.Step(30);  // 0.0-0.5 full
  src->mute = true;
  s.Step(30);  // 0.5-1.0 muted
  EXPECT_TRUE(src->isPlaying());
  EXPECT_EQ(src->audibleGain(), 0.f);
  src->mute = false;
  AudioListener::SetVolume(0.5f);
  s.Step(30);  // 1.0-1.5 half
  AudioListener::SetVolume(0.f);
  EXPECT_EQ(AudioListener::volume(), 0.f);
  EXPECT_EQ(src->mute, false) << "the listener volume leaves mute flags alone";
  s.Step(30);  // 1.5-2.0 silent
  const AudioCapture mix = s.audio.StopCapture();
  // Skip the start of each span: OpenAL glides gain changes over a few milliseconds.
  const float full = mix.Rms(0.05, 0.45);
  EXPECT_GT(full, 0.1f);
  EXPECT_LT(mix.Peak(0.55, 0.95), 1e-6f);
  EXPECT_NEAR(mix.Rms(1.05, 1.45) / full, 0.5f, 0.02f);
  EXPECT_LT(mix.Peak(1.55, 1.95), 1e-6f);
  // Neither mute nor a zero volume holds the clock: 120 frames are exactly four turns of the loop.
  EXPECT_NEAR(src->time(), 0.0, 1e-6) << "2 s of a 0.5 s loop";
  EXPECT_TRUE(src->isPlaying());
}

TEST(AudioPlayback, AnInactiveNodeStopsItsSource) {
  AudioScene s;
  Warnings warnings;
  AudioSource* src = s.Source(Tone(1.0));
  src->Play();
  s.Step(6);
  src->node().SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(src->time(), 0.f);
  // Play on an inactive node is refused with one warning and is not remembered: making the node
  // active again leaves the source stopped.
  src->Play();
  EXPECT_FALSE(src->isPlaying());
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("disabled audio source"), std::string::npos);
  src->node().SetActive(true);
  EXPECT_FALSE(src->isPlaying()) << "without playOnAwake it stays stopped";
  src->node().SetActive(false);
  // Set while the node is inactive, so that it is the reactivation and not the assignment that
  // starts the source.
  src->playOnAwake = true;
  src->node().SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  // A clone of a playing source starts stopped, with the same settings.
  src->volume = 0.25f;
  Node* copy = s.scene.Instantiate(src->node());
  auto* cloned = copy->GetComponent<AudioSource>();
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->clip(), src->clip());
  EXPECT_EQ(cloned->volume, 0.25f);
  EXPECT_TRUE(cloned->isPlaying()) << "playOnAwake plays the clone when it wakes";
  s.Step(3);
  EXPECT_NEAR(cloned->time(), 0.05, 1e-6);
  EXPECT_EQ(s.audio.sourceCount(), 2u);
  s.scene.Destroy(copy);
  s.Step(1);
  EXPECT_EQ(s.audio.sourceCount(), 1u);
}

TEST(AudioPlayback, ACaptureStartedMidClipHearsItFromWhereItsSourceIs) {
  // Nothing is mixed until a capture listens; the clip below is silent for its first 0.3 s,
  // so a voice left at its start would put that silence into the capture.
  std::vector<float> pcm(kRate);
  for (size_t i = size_t(0.3 * kRate); i < pcm.size(); ++i) pcm[i] = 0.5f * static_cast<float>(std::sin(0.06 * double(i)));
  struct Case {
    const char* what;
    bool loop;
    // 20 frames are 16000 samples, past the 14400 silent ones. 80 frames are 64000, one whole turn
    // of 48000 and again 16000, so both cases start the capture at the same point of the clip.
    int framesBefore;  // 20 frames: 0.333 s into the clip, past its silent start
  } cases[] = {{"a one-shot", false, 20}, {"a loop", true, 80}};  // the loop wrapped at 1 s
  for (const Case& c : cases) {
    AudioScene s;
    AudioSource* src = s.Source(AudioClip::FromFloat("late", pcm, kRate));
    src->loop = c.loop;
    src->Play();
    s.Step(c.framesBefore);
    s.audio.StartCapture();
    s.Step(3);
    const AudioCapture mix = s.audio.StopCapture();
    EXPECT_GT(mix.Rms(0.0, 0.05), 0.15f) << c.what << ": the tone, panned to the middle";
    EXPECT_NEAR(src->time(), std::fmod((c.framesBefore + 3) * kFrame, 1.0), 1e-5) << c.what;
  }
}

TEST(AudioPlayback, SilentOutputKeepsTheSameStateAsLoopback) {
  // The same script on both outputs: what game logic reads must not depend on the device.
  auto run = [](AudioOutputKind kind) {
    AudioScene s(kind);
    AudioSource* a = s.Source(Tone(0.4), "a");
    AudioSource* b = s.Source(Tone(0.3), "b");
    b->loop = true;
    b->pitch = 1.5f;
    std::vector<std::pair<bool, float>> trace;
    // The delay of 0.11 s is 6.6 frames, so a starts inside step 8. It has played 11.4 of its 24
    // frames when paused at 20, and the remaining 12.6 end it in step 38. The global pause from 40
    // to 44 therefore holds only b, whose loop turns every 12 frames at this pitch.
    for (int f = 0; f < 90; ++f) {
      if (f == 2) a->PlayDelayed(0.11f);
      if (f == 5) b->Play();
      if (f == 20) a->Pause();
      if (f == 26) a->UnPause();
      if (f == 40) s.audio.PauseAll();
      if (f == 45) s.audio.UnPauseAll();
      if (f == 70) b->Stop();
      s.Step(1);
      trace.emplace_back(a->isPlaying(), a->time());
      trace.emplace_back(b->isPlaying(), b->time());
    }
    return trace;
  };
  const auto loopback = run(AudioOutputKind::Loopback);
  const auto silent = run(AudioOutputKind::Silent);
  // Exact equality of the floats is meant: both outputs have to arrive at the same times, not
  // merely at close ones.
  EXPECT_EQ(loopback, silent);
}

TEST(AudioPlayback, SourcesBeyondTheVoicePoolStillKeepTime) {
  Scene scene;
  Warnings warnings;
  // The last setting is the size of the voice pool, two voices for three sources. All three times
  // still advance by 0.1 s, since a source keeps time without a voice, and the six frames bring
  // one warning in total, not one per frame.
  AudioSystem& audio = AudioSystem::Install(scene, AudioSettings{AudioOutputKind::Loopback, kRate, 2});
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 3; ++i) {
    auto* src = scene.CreateNode("s" + std::to_string(i))->AddComponent<AudioSource>();
    src->SetClip(Tone(1.0));
    src->Play();
    sources.push_back(src);
  }
  for (int i = 0; i < 6; ++i) scene.Frame(kFrame);
  EXPECT_EQ(audio.voicesInUse(), 2);
  for (auto* src : sources) EXPECT_NEAR(src->time(), 0.1, 1e-6);
  EXPECT_EQ(warnings.lines.size(), 1u);
}

TEST(AudioSpatial, DistanceGainFollowsTheRolloffCurves) {
  // The curves run from distance 1 to 10. Logarithmic gives 1 / distance and never more than 1:
  // 0.125 at 8, while 100 counts as 10. Linear gives (10 - distance) / 9 in between: 4.5 / 9 = 0.5
  // at 5.5, and 0 from 10 onward.
  struct Case {
    AudioRolloff rolloff;
    float distance, expected;
  } cases[] = {
      {AudioRolloff::Logarithmic, 0.5f, 1.f},  {AudioRolloff::Logarithmic, 2.f, 0.5f},
      {AudioRolloff::Logarithmic, 8.f, 0.125f}, {AudioRolloff::Logarithmic, 100.f, 0.1f},  // held past max (10)
      {AudioRolloff::Linear, 1.f, 1.f},        {AudioRolloff::Linear, 5.5f, 0.5f},
      {AudioRolloff::Linear, 10.f, 0.f},       {AudioRolloff::Linear, 50.f, 0.f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DistanceGain(c.rolloff, 1.f, 10.f, c.distance), c.expected, 1e-6)
        << (c.rolloff == AudioRolloff::Linear ? "linear" : "logarithmic") << " at " << c.distance;
}

TEST(AudioSpatial, ThreeDimensionalSourcesPanAroundTheListener) {
  AudioScene s;
  AudioSource* src = s.Source(Tone(2.0));
  src->spatialBlend = 1.f;
  src->rolloff = AudioRolloff::Linear;
  src->maxDistance = 20.f;
  src->node().SetPosition(Vec3(3, 0, 0));  // to the right of a listener facing +z
  src->Play();
  // Each span of twelve frames is 0.2 s. The windows measured below open 0.05 s into their span,
  // so the gains have settled after each move.
  s.audio.StartCapture();
  s.Step(12);
  s.ears->SetRotation(EulerDegrees(Vec3(0, 180, 0)));  // turned round: now on the left
  s.Step(12);
  src->node().SetPosition(Vec3(0, 0, 30));  // beyond the linear curve's end
  s.Step(12);
  const AudioCapture mix = s.audio.StopCapture();
  EXPECT_GT(ChannelRms(mix, 1, 0.05, 0.2), 2.f * ChannelRms(mix, 0, 0.05, 0.2));
  EXPECT_GT(ChannelRms(mix, 0, 0.25, 0.4), 2.f * ChannelRms(mix, 1, 0.25, 0.4));
  EXPECT_LT(mix.Peak(0.45, 0.6), 1e-6f);
  EXPECT_EQ(src->audibleGain(), 0.f);
  EXPECT_TRUE(src->isPlaying());
}

TEST(AudioSpatial, HeadphoneFilteringAskedOfALoopbackMixLeavesItPlainStereo) {
  // The same source behind and to the right, mixed with and without the player's HRTF wish:
  // the loopback mix is the reference every test hears, so it must not change with the option.
  auto mixWith = [](bool hrtf) {
    AudioScene s;
    s.audio.SetHrtf(hrtf);
    EXPECT_EQ(s.audio.hrtf(), hrtf) << "the wish is kept for a device that can honour it";
    EXPECT_FALSE(s.audio.hrtfActive());
    AudioSource* src = s.Source(Tone(1.0, 660.f));
    src->spatialBlend = 1.f;
    src->node().SetPosition(Vec3(2, 0, -2));
    src->Play();
    s.audio.StartCapture();
    s.Step(20);
    return s.audio.StopCapture();
  };
  const AudioCapture plain = mixWith(false), asked = mixWith(true);
  EXPECT_EQ(asked.channels, 2);
  // Two silent captures would also be equal, so the comparison means something only once there is
  // sound.
  ASSERT_GT(plain.Peak(), 0.01f);
  EXPECT_EQ(asked.samples, plain.samples);
}
