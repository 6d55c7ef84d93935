#pragma once
// A level's own rules, on top of the common game. One rule object is installed at a time by the
// LevelEventManager; every class keeps its state in static fields, so replacing the object with a
// fresh one of the same class loses nothing.
#include "records/content_model.h"

namespace quarnel {

class QuarnelLevel {
 public:
  virtual ~QuarnelLevel() = default;

  static Level level;  // a slot no rule reads or writes

  // ---- the rules, in slot order
  virtual void StartLevel() {}  // the level's rules begin (a game starts, or the level is entered)
  virtual void Updating() {}    // one physics step of the rules while the game runs
  // Sanity for levels whose record sets differentSanityUsage; the base gives full sanity.
  virtual float GetSanity();

  // The class name, for scripts and the debug overlay ("Level0", "LevelRun", ...).
  virtual const char* ClassName() const { return "QuarnelLevel"; }
};

}  // namespace quarnel
