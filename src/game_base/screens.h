#pragma once
// What the flow and the managers ask of the screens, so neither includes the menus: the fades
// between the menu and a game or between levels, the pause menu and the death screen. The
// UIManager is the screens; without one (a bare world) there is nothing to show or fade.
#include <string>

#include "engine/core/routine.h"

namespace quarnel {

class Screens {
 public:
  static Screens* current() { return current_; }

  // Screen fades running now (a game's start, the return to the menu, a change of level).
  virtual int TransitionsRunning() const = 0;
  // The fade into a game (true) or back to the main menu, switching at its midpoint.
  virtual engine::Routine ScreenTransition(bool startGame) = 0;
  // The fade through an entrance into `levelName`, with the door's sound or a vent's.
  virtual engine::Routine LevelTransition(std::string levelName, bool doorSound) = 0;
  // The pause menu shown (filled) or the play screen back; the pause menu shown as it stands.
  virtual void ShowPaused(bool paused) = 0;
  virtual void ShowPauseMenuAsItStands() = 0;
  virtual void ShowDeathScreen() = 0;
  // The upgrade screen filled again from the profile.
  virtual void RefreshUpgrades() = 0;

 protected:
  Screens() = default;
  ~Screens() = default;
  // As the managers' instance: current from waking until it goes, if still current then.
  void BecomeCurrent() { current_ = this; }
  void StopBeingCurrent() {
    if (current_ == this) current_ = nullptr;
  }

 private:
  static inline Screens* current_ = nullptr;
};

}  // namespace quarnel
