/*
 * Puts audio capture within reach of scripts. The command checks its words first, then the scene's
 * audio system, then the state the chosen action needs, and only then starts or stops anything.
 * Malformed words come back as Bad, while a well-formed command that cannot be carried out comes
 * back as Fail.
 */
#include "audio/audio_scripting.h"

#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/wav_file.h"

namespace quarnel {

namespace {

using engine::ScriptOutcome;
using engine::ScriptWord;

ScriptOutcome AudioCommand(engine::ScriptContext& ctx, const std::vector<ScriptWord>& a) {
  if (a.size() < 2 || a[0].text != "capture" || (a[1].text != "start" && a[1].text != "stop"))
    return ScriptOutcome::Bad("takes capture start [MAXSECONDS] or capture stop FILE");
  engine::AudioSystem* audio = engine::AudioSystem::Of(ctx.app.scene());
  if (!audio) return ScriptOutcome::Fail("the scene has no audio system");
  if (a[1].text == "start") {
    double maxSeconds = 600;
    if (a.size() > 3) return ScriptOutcome::Bad("capture start takes at most MAXSECONDS");
    if (a.size() == 3) {
      // The range handed to the parser begins at 0, so the second test is what turns a limit of 0
      // away.
      if (!engine::ParseScriptNumber(a[2].text, 0, engine::kMaxScriptSeconds, maxSeconds) || !(maxSeconds > 0))
        return ScriptOutcome::Bad("MAXSECONDS must be a positive number of seconds up to " +
                                  std::to_string(static_cast<int>(engine::kMaxScriptSeconds)));
    }
    if (audio->output() != engine::AudioOutputKind::Loopback)
      return ScriptOutcome::Fail("capture needs the loopback output of a headless run");
    audio->StartCapture(maxSeconds);
    return ScriptOutcome::Ok();
  }
  if (a.size() != 3 || a[2].text.empty()) return ScriptOutcome::Bad("capture stop takes FILE");
  if (!audio->capturing()) return ScriptOutcome::Fail("no capture is running");
  // The capture ends before the file is written, so a failed write loses the mix and recording has
  // to be started again.
  const engine::AudioCapture mix = audio->StopCapture();
  std::string error;
  if (!engine::WriteWav(a[2].text, mix.samples, mix.channels, mix.sampleRate, &error))
    return ScriptOutcome::Fail("cannot write " + a[2].text + ": " + error);
  ctx.print({{"audio", "capture"},
             {"file", a[2].text},
             {"seconds", mix.seconds()},
             {"peak", mix.Peak()},
             {"rms", mix.Rms()}});
  return ScriptOutcome::Ok();
}

}  // namespace

void InstallAudioScripting() {
  // Each AudioManager calls this when it wakes, so later calls must leave the existing command
  // alone.
  if (engine::ScriptExtensions::FindCommand("audio")) return;
  engine::ScriptExtensions::AddCommand("audio", AudioCommand);
}

}  // namespace quarnel
