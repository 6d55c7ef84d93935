#pragma once
// What the other managers read of the player, and the one thing they do to it (an entity's bite
// takes sanity), so none of them includes the player's managers. The survival meters
// (GameMechanics) are the player's state; without them there is no player to see or harm.
#include "game_base/item_weights.h"

namespace quarnel {

class PlayerState {
 public:
  static PlayerState* current() { return current_; }

  virtual bool Hidden() const = 0;        // in a hiding place
  virtual bool FlashlightOn() const = 0;  // the flashlight shines
  virtual bool Running() const = 0;       // the run input is held and allowed
  virtual InventoryCounts Inventory() const = 0;
  virtual float Sanity() const = 0;       // below 0: dead
  virtual void SetSanity(float sanity) = 0;

 protected:
  PlayerState() = default;
  ~PlayerState() = default;
  // As the managers' instance: current from waking until it goes, if still current then.
  void BecomeCurrent() { current_ = this; }
  void StopBeingCurrent() {
    if (current_ == this) current_ = nullptr;
  }

 private:
  static inline PlayerState* current_ = nullptr;
};

}  // namespace quarnel
