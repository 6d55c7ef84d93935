#include "engine/ui/ui_event.h"

#include "engine/core/bindings.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

void InvokeBindings(Component& owner, const char* eventName, const std::vector<UiBindingCall>& calls) {
  if (calls.empty() || !owner.inScene()) return;
  Bindings& bindings = owner.scene().bindings();
  // A call may change the UI this list lives in (open another screen, rebuild a list).
  const std::vector<UiBindingCall> snapshot = calls;
  const std::string path = owner.node().Path();
  for (const UiBindingCall& c : snapshot) {
    const BindingResult r = bindings.Call(c.call, c.args);
    if (!r.ok && !r.threw) Log::Error(path + " " + eventName + " \"" + c.call + "\": " + r.error);
  }
}

}  // namespace engine
