/*
 * Polls the profile's save status each frame and turns a changed failure count into a timed panel
 * whose text gives the last reason.
 */
#include "ui/save_notice.h"

#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/ui/localized_text.h"
#include "game_base/scene_names.h"

namespace quarnel {

using Failure = engine::Prefs::SaveFailure;

std::string SaveNotice::EntryFor(int kind) {
  switch (static_cast<Failure>(kind)) {
    case Failure::DiskFull: return "ui_save_failed_full";
    case Failure::NoPermission: return "ui_save_failed_permission";
    case Failure::NotAFile: return "ui_save_failed_notfile";
    default: return "ui_save_failed_other";
  }
}

void SaveNotice::Start() {
  if (engine::Node* panel = node().FindChild(below::kNoticePanel)) panel->SetActive(false);
  // Failures before the first frame (the save at start-up) are shown too.
  seenFailures_ = 0;
}

void SaveNotice::Update() {
  engine::Node* panel = node().FindChild(below::kNoticePanel);
  // Leaving before the count is taken keeps a failure pending until the panel is there.
  if (!panel) return;
  const double now = scene().time().realTime;
  const auto& status = scene().prefs().saveStatus();
  // Several failures between two frames show as one notice, with the last reason.
  if (status.failures != seenFailures_) {
    seenFailures_ = status.failures;
    if (status.last != Failure::None) {
      if (engine::Node* text = panel->FindChild(below::kNoticeText))
        if (auto* localized = text->GetComponent<engine::LocalizedText>())
          localized->SetEntryKey(EntryFor(static_cast<int>(status.last)));
      panel->SetActive(true);
      // A further failure restarts the time: a notice from second 10 would end at 16, but another
      // failure at 14 moves that to 20.
      hideAt_ = now + kShownSeconds;
    }
  }
  if (hideAt_ >= 0 && now >= hideAt_) {
    panel->SetActive(false);
    hideAt_ = -1;
  }
}

}  // namespace quarnel
