#pragma once
// A short notice over every screen when the profile could not be written: the player learns
// that progress since the last good save is only in memory, and why. It stays a few seconds
// of real time (it shows in menus too) and comes back at each further failure.
//
// Nodes: this component's node (always active), its child "Panel" shown while the notice is
// up, and "Panel/Text" with a localized text whose entry key names the reason.
#include <cstdint>
#include <string>

#include "engine/core/component.h"

namespace quarnel {

class SaveNotice : public engine::Behaviour<SaveNotice> {
 public:
  static constexpr double kShownSeconds = 6.0;

  std::string TypeName() const override { return "SaveNotice"; }
  void Start() override;
  void Update() override;

  // The localization entry of each reason: "ui_save_failed_full", "ui_save_failed_permission",
  // "ui_save_failed_notfile", "ui_save_failed_other".
  static std::string EntryFor(int saveFailureKind);

 private:
  uint64_t seenFailures_ = 0;
  double hideAt_ = -1;  // real time; < 0 while hidden
};

}  // namespace quarnel
