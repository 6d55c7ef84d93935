/*
 * Plays clips through a pool of AL sources, addressed by index, and a cache of AL buffers keyed by
 * clip id. A caller acquires a voice, sets its parameters, starts a clip, polls for its end and
 * releases the voice. Sources stay in the pool until destruction, so an index keeps meaning the
 * same source. Extension functions are looked up once at opening and kept as untyped pointers,
 * where null means the feature is absent. A device plays by itself, while a loopback device
 * produces sound only when Render pulls it.
 */
#include "engine/audio/al_output.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/al_ext.h"

namespace engine {

namespace {
// OpenAL is right-handed with -z forward; the engine's z is forward.
inline Vec3 ToAl(const Vec3& v) { return {v.x, v.y, -v.z}; }
inline ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
inline ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }
}  // namespace

std::unique_ptr<AlOutput> AlOutput::Open(Kind kind, int sampleRate, int maxVoices, bool hrtf, std::string* error) {
  auto out = std::unique_ptr<AlOutput>(new AlOutput());
  out->kind_ = kind;
  out->maxVoices_ = std::max(1, maxVoices);
  auto fail = [&](const std::string& why) -> std::unique_ptr<AlOutput> {
    if (error) *error = why;
    return nullptr;  // the destructor closes whatever was opened
  };

  std::vector<ALCint> attrs;
  if (kind == Kind::Loopback) {
    // Asked of the null device, since the loopback device can only be opened through the functions
    // this extension brings.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return fail("OpenAL has no ALC_SOFT_loopback");
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    out->render_ = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!openLoopback || !supported || !out->render_) return fail("OpenAL loopback entry points missing");
    out->device_ = openLoopback(nullptr);
    if (!out->device_) return fail("cannot open an OpenAL loopback device");
    if (!supported(Dev(out->device_), sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
      return fail("loopback device cannot render stereo float at " + std::to_string(sampleRate) + " Hz");
    // Pairs of name and value. A real device gets no such format request: it chooses its own rate,
    // which is read back below.
    attrs = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate};
  } else {
    out->device_ = alcOpenDevice(nullptr);
    if (!out->device_) return fail("no audio output device");
  }
  // Plain stereo unless a device was asked for head-related filtering: the loopback mix stays the
  // same on every machine.
  if (alcIsExtensionPresent(Dev(out->device_), "ALC_SOFT_HRTF")) {
    out->resetDevice_ = alcGetProcAddress(Dev(out->device_), "alcResetDeviceSOFT");
    // On only if it was asked for and this is a real device; a loopback device is told off
    // explicitly even when hrtf is true.
    attrs.insert(attrs.end(), {ALC_HRTF_SOFT, hrtf && kind == Kind::Device ? ALC_TRUE : ALC_FALSE});
  }
  // A zero ends the attribute list.
  attrs.push_back(0);
  out->context_ = alcCreateContext(Dev(out->device_), attrs.data());
  if (!out->context_) return fail("cannot create an OpenAL context");
  out->MakeCurrent();
  // Holds the requested rate in case the query writes nothing. A device running at 44100 when
  // 48000 was asked for makes sampleRate_ 44100.
  ALCint rate = sampleRate;
  alcGetIntegerv(Dev(out->device_), ALC_FREQUENCY, 1, &rate);
  out->sampleRate_ = rate > 0 ? rate : sampleRate;
  // Attenuation is computed by the audio system (platform roll-off curves), not by OpenAL.
  alDistanceModel(AL_NONE);
  // AL extension queries need a current context, so they come after MakeCurrent.
  out->hasRadius_ = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
  out->hasFloat_ = alIsExtensionPresent("AL_EXT_float32");
  if (alcIsExtensionPresent(Dev(out->device_), "ALC_SOFT_pause_device")) {
    out->pauseDevice_ = alcGetProcAddress(Dev(out->device_), "alcDevicePauseSOFT");
    out->resumeDevice_ = alcGetProcAddress(Dev(out->device_), "alcDeviceResumeSOFT");
  }
  // Reading the error also clears it, so nothing left from the setup is blamed on a later call.
  alGetError();
  return out;
}

bool AlOutput::SetHrtf(bool on) {
  if (kind_ != Kind::Device || !resetDevice_) return false;
  const ALCint attrs[] = {ALC_HRTF_SOFT, on ? ALC_TRUE : ALC_FALSE, 0};
  // True means the reset was accepted, not that filtering is on; hrtfActive asks the device for
  // that.
  return reinterpret_cast<LPALCRESETDEVICESOFT>(resetDevice_)(Dev(device_), attrs) == ALC_TRUE;
}

bool AlOutput::hrtfActive() const {
  // The reset function is looked up only where the HRTF extension exists, so its pointer also
  // tells whether the status can be queried.
  if (!resetDevice_) return false;
  ALCint status = ALC_FALSE;
  alcGetIntegerv(Dev(device_), ALC_HRTF_SOFT, 1, &status);
  return status == ALC_TRUE;
}

// AL refuses to delete a buffer still attached to a source, so sources are stopped, detached and
// deleted before the buffers. The context is then released and destroyed, and the device closed
// last. Null handles are skipped, which lets a failed Open end here too.
AlOutput::~AlOutput() {
  if (context_) {
    MakeCurrent();
    for (auto& v : voices_) {
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
    }
    for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
  }
  if (device_) alcCloseDevice(Dev(device_));
}

void AlOutput::MakeCurrent() {
  if (alcGetCurrentContext() != Ctx(context_)) alcMakeContextCurrent(Ctx(context_));
}

// Reuses the voice released last, then grows the pool up to the limit. A reused voice keeps its
// last parameters and is not marked fresh, because its AL source still holds those values.
int AlOutput::AcquireVoice() {
  MakeCurrent();
  if (!freeVoices_.empty()) {
    const int v = freeVoices_.back();
    freeVoices_.pop_back();
    voices_[v].inUse = true;
    return v;
  }
  if (static_cast<int>(voices_.size()) >= maxVoices_) return -1;
  ALuint source = 0;
  // Clears any older error, so the check below judges only alGenSources.
  alGetError();
  alGenSources(1, &source);
  if (alGetError() != AL_NO_ERROR) {
    maxVoices_ = static_cast<int>(voices_.size());  // the device's own limit: stop asking
    return -1;
  }
  voices_.push_back(Voice{source, true, 0, {}, true});
  return static_cast<int>(voices_.size()) - 1;
}

void AlOutput::ReleaseVoice(int voice) {
  // A second release of the same voice is ignored; otherwise its index would be in the free list
  // twice and two sounds would share one source.
  if (voice < 0 || voice >= static_cast<int>(voices_.size()) || !voices_[voice].inUse) return;
  MakeCurrent();
  Voice& v = voices_[voice];
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  v.clipId = 0;
  v.inUse = false;
  freeVoices_.push_back(voice);
}

// Sends only what differs from the last call: if just the gain goes from 1 to 0.5, one AL call is
// made. A fresh voice sends everything, since its stored defaults were never given to AL.
void AlOutput::SetParams(int voice, const VoiceParams& p) {
  Voice& v = voices_[voice];
  const ALuint s = v.source;
  const bool all = v.fresh;
  if (all || p.gain != v.last.gain) alSourcef(s, AL_GAIN, p.gain);
  if (all || p.pitch != v.last.pitch) alSourcef(s, AL_PITCH, p.pitch);
  if (all || p.loop != v.last.loop) alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  if (all || p.relative != v.last.relative) alSourcei(s, AL_SOURCE_RELATIVE, p.relative ? AL_TRUE : AL_FALSE);
  if (all || p.position != v.last.position) {
    const Vec3 a = ToAl(p.position);
    alSource3f(s, AL_POSITION, a.x, a.y, a.z);
  }
  if (hasRadius_ && (all || p.radius != v.last.radius)) alSourcef(s, AL_SOURCE_RADIUS, p.radius);
  v.last = p;
  v.fresh = false;
}

// Uploads a clip once per id. AL copies the samples, and the cache holds the clip only weakly, so
// it does not keep the clip alive.
unsigned AlOutput::BufferFor(const AudioClipPtr& clip) {
  auto it = buffers_.find(clip->id());
  if (it != buffers_.end()) return it->second.buffer;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  const int rate = clip->frequency();
  if (clip->format() == AudioClip::Format::Int16) {
    auto data = clip->int16Data();
    alBufferData(buffer, AL_FORMAT_MONO16, data.data(), static_cast<ALsizei>(data.size_bytes()), rate);
  } else if (hasFloat_) {
    auto data = clip->floatData();
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, data.data(), static_cast<ALsizei>(data.size_bytes()), rate);
  } else {
    // Without float buffers, samples become 16-bit: 0.5 gives 16383 and -1 gives -32767. The clamp
    // keeps 1.2 at 32767 instead of overflowing.
    std::vector<int16_t> pcm(clip->samples());
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::clamp(clip->SampleAt(i), -1.f, 1.f) * 32767.f);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2), rate);
  }
  if (ALenum e = alGetError(); e != AL_NO_ERROR)
    Log::Error("audio: cannot upload clip " + clip->name() + " (OpenAL error " + std::to_string(e) + ")");
  // Stored after a failed upload too, so the clip is not uploaded again and the error is not
  // logged on every play.
  buffers_[clip->id()] = Buffer{clip, buffer};
  return buffer;
}

void AlOutput::Start(int voice, const AudioClipPtr& clip, size_t offsetFrames) {
  MakeCurrent();
  Voice& v = voices_[voice];
  // Rewound rather than only stopped: an initial source starts from its first buffer, which
  // Web Audio's OpenAL needs before it can seek (it fails on a source stopped at its end).
  alSourceRewind(v.source);
  // Playing the same clip again skips the rebinding. AL rejects a new buffer on a playing or
  // paused source, so the rewind must come first.
  if (v.clipId != clip->id()) {
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
    v.clipId = clip->id();
  }
  // An initial source applies an offset set now at its next play.
  if (offsetFrames > 0) alSourcei(v.source, AL_SAMPLE_OFFSET, static_cast<ALint>(offsetFrames));
  alSourcePlay(v.source);
}

void AlOutput::Pause(int voice) { alSourcePause(voices_[voice].source); }
// Continues a paused source where it stopped; AL restarts one that is already playing from its
// beginning.
void AlOutput::Resume(int voice) { alSourcePlay(voices_[voice].source); }

// A paused voice is not finished, but one that was never started is.
bool AlOutput::Finished(int voice) {
  ALint state = AL_STOPPED;
  alGetSourcei(voices_[voice].source, AL_SOURCE_STATE, &state);
  return state == AL_STOPPED || state == AL_INITIAL;
}

void AlOutput::SetListener(const Vec3& position, const Vec3& forward, const Vec3& up, float gain) {
  MakeCurrent();
  // Mirrored first, so the stored values compared below are in AL's coordinates as well.
  const Vec3 p = ToAl(position), f = ToAl(forward), u = ToAl(up);
  Listener& l = listener_;
  if (!l.sent || p != l.position) alListener3f(AL_POSITION, p.x, p.y, p.z);
  if (!l.sent || f != l.forward || u != l.up) {
    const ALfloat orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }
  if (!l.sent || gain != l.gain) alListenerf(AL_GAIN, gain);
  l = Listener{p, f, u, gain, true};
}

void AlOutput::Render(float* out, int frames) {
  // On these early returns the output is left as it was, not filled with silence.
  if (kind_ != Kind::Loopback || frames <= 0) return;
  MakeCurrent();
  reinterpret_cast<LPALCRENDERSAMPLESSOFT>(render_)(Dev(device_), out, frames);
}

void AlOutput::SetDevicePaused(bool paused) {
  if (kind_ != Kind::Device) return;
  if (paused && pauseDevice_) reinterpret_cast<LPALCDEVICEPAUSESOFT>(pauseDevice_)(Dev(device_));
  if (!paused && resumeDevice_) reinterpret_cast<LPALCDEVICERESUMESOFT>(resumeDevice_)(Dev(device_));
}

// A buffer goes only when its clip is gone and no voice has it bound. A voice that outlives its
// clip keeps the buffer until ReleaseVoice resets its clipId, and a later call then deletes it.
void AlOutput::CollectBuffers() {
  MakeCurrent();
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    const bool bound = std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.clipId == it->first; });
    if (it->second.clip.expired() && !bound) {
      alDeleteBuffers(1, &it->second.buffer);
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine
