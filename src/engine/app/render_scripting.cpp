/*
 * Registers a command that has the host save a picture, and turns bad words, a missing window or a
 * failed write into an outcome.
 */
#include "engine/app/render_scripting.h"

#include "engine/app/app.h"
#include "engine/app/script_extensions.h"

namespace engine {

void InstallRenderScripting() {
  ScriptExtensions::AddCommand("screenshot", [](ScriptContext& ctx, const std::vector<ScriptWord>& a) {
    if (a.size() != 1 || a[0].text.empty()) return ScriptOutcome::Bad("takes FILE");
    if (!ctx.app.host().hasWindow())
      return ScriptOutcome::Fail("no window in a headless run: nothing is drawn to take a screenshot of");
    // The host saves the last drawn frame, so run one first.
    ctx.runFrame();
    std::string error;
    if (!ctx.app.host().Screenshot(a[0].text, &error)) return ScriptOutcome::Fail(error.empty() ? "failed" : error);
    return ScriptOutcome::Ok();
  });
}

}  // namespace engine
