#pragma once
// What happened in the game, told by the manager that saw it to the ones that care, without
// either including the other. Delivery is synchronous: Publish calls every subscriber of that
// event, in the order they subscribed, before it returns, so an effect happens at the same step
// (and in the same order) as if the publisher had called the subscriber itself.
//
//   // the publisher (a hunter)
//   game_events::Publish(game_events::EntityMet{"Smiler"});
//   // a subscriber (the missions), for as long as the subscription lives
//   met_ = game_events::Subscribe<game_events::EntityMet>([](const auto& e) { ... });
//
// A subscriber removed during a delivery (its subscription destroyed or reset, by itself or by
// another) is not called for the rest of it; one added during a delivery hears the next event. A
// subscriber that throws is reported as an unhandled exception (the log listener's path, naming
// the event) and the others are still called. Channels are process-wide, as the managers'
// instances are.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"

namespace engine {
class CloneStock;
class Node;
}  // namespace engine

namespace quarnel {
struct Level;
}

namespace quarnel::game_events {

// ---- the events
// An entity of `species` ("Smiler", "Lurker", ...) sighted the player, or lost it again.
struct EntityMet {
  std::string species;
};
struct EntityEscaped {
  std::string species;
};
// An entity took the player's last sanity; `cause` is the string-table key the death screen
// names it by ("death_cause_bacteria", "death_cause_dark", ...).
struct PlayerKilled {
  std::string cause;
};
// An item the player picked up (its interaction name), and one the player used (drank).
struct ItemFound {
  std::string item;
};
struct ItemUsed {
  std::string item;
};
// The player went through an entrance (its interaction name) into another level.
struct EntranceUsed {
  std::string entrance;
};
// A game ended (the player died, went back to the main menu or quit) after `playSeconds` whole
// seconds of play, as its statistics count them.
struct GameEnded {
  int playSeconds = 0;
};
// The maze placed `room` (under "Rooms") with its furnishing. A room entered from another may
// bring in an entity of `level` at `spawnPoint`, taken from the maze's `stock` of clones.
struct RoomPlaced {
  engine::Node* room = nullptr;
  engine::Node* spawnPoint = nullptr;  // null when the room has none
  bool fromAnotherRoom = false;        // false for the first room of a game
  const Level* level = nullptr;
  engine::CloneStock* stock = nullptr;
};
// After the maze followed the player into another room (or checked that it stayed): entities
// go with the rooms they stand in.
struct RoomsChecked {};
// An entity's sound started at `position`, heard within `maxDistance` (the captions show it).
struct EntitySoundPlayed {
  std::string sound;
  engine::Vec3 position;
  float maxDistance = 0.f;
};
// An entity (or the crowd of a level) tints the whole screen: `colour` at `alpha`.
struct EntityEffectShown {
  engine::Color colour;
  float alpha = 0.f;
};

// A daily mission was completed in play: its board text's key and the slushies it paid.
struct MissionCompleted {
  std::string tableEntryReference;
  int reward = 0;
};
// The player asked to drink almond water while sanity is too high for it to be drunk.
struct DrinkNotYet {};
// Something the player should feel in the hands (a bite, a kill, a scare, the heartbeat of a
// hunter near): `strength` 0..1 for `seconds`. Felt only while the haptics setting is on.
struct HapticPulse {
  float strength = 0.f;
  float seconds = 0.f;
};

// The name an event is reported under when a subscriber throws.
template <class E>
const char* EventName();
template <> inline const char* EventName<EntityMet>() { return "EntityMet"; }
template <> inline const char* EventName<EntityEscaped>() { return "EntityEscaped"; }
template <> inline const char* EventName<PlayerKilled>() { return "PlayerKilled"; }
template <> inline const char* EventName<ItemFound>() { return "ItemFound"; }
template <> inline const char* EventName<ItemUsed>() { return "ItemUsed"; }
template <> inline const char* EventName<EntranceUsed>() { return "EntranceUsed"; }
template <> inline const char* EventName<GameEnded>() { return "GameEnded"; }
template <> inline const char* EventName<RoomPlaced>() { return "RoomPlaced"; }
template <> inline const char* EventName<RoomsChecked>() { return "RoomsChecked"; }
template <> inline const char* EventName<EntitySoundPlayed>() { return "EntitySoundPlayed"; }
template <> inline const char* EventName<EntityEffectShown>() { return "EntityEffectShown"; }
template <> inline const char* EventName<MissionCompleted>() { return "MissionCompleted"; }
template <> inline const char* EventName<DrinkNotYet>() { return "DrinkNotYet"; }
template <> inline const char* EventName<HapticPulse>() { return "HapticPulse"; }

// ---- the channel
// Unsubscribes when destroyed or reset; empty when default-made. A copy starts empty (a cloned
// component subscribes for itself when it wakes), and copying over one unsubscribes it.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) {}
  Subscription& operator=(const Subscription& o) {
    if (this != &o) Reset();
    return *this;
  }
  ~Subscription() { Reset(); }
  void Reset() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  explicit operator bool() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

template <class E>
class Channel {
 public:
  using Handler = std::function<void(const E&)>;

  static Subscription Subscribe(Handler handler) {
    auto entry = std::make_shared<Entry>(Entry{std::move(handler), true});
    Entries().push_back(entry);
    std::weak_ptr<Entry> weak = entry;
    return Subscription([weak] {
      if (auto e = weak.lock()) {
        e->live = false;
        std::erase(Entries(), e);
      }
    });
  }

  static void Publish(const E& event) {
    // A copy: subscribers may come and go while this one is delivered.
    const std::vector<std::shared_ptr<Entry>> now = Entries();
    for (const std::shared_ptr<Entry>& e : now) {
      if (!e->live) continue;
      try {
        e->handler(event);
      } catch (...) {
        engine::Log::UnhandledException(std::current_exception(),
                                        std::string("a subscriber of the game event ") + EventName<E>());
      }
    }
  }

  static size_t SubscriberCount() { return Entries().size(); }

 private:
  struct Entry {
    Handler handler;
    bool live;
  };
  static std::vector<std::shared_ptr<Entry>>& Entries() {
    static std::vector<std::shared_ptr<Entry>> entries;
    return entries;
  }
};

template <class E>
[[nodiscard]] Subscription Subscribe(std::function<void(const E&)> handler) {
  return Channel<E>::Subscribe(std::move(handler));
}
template <class E>
void Publish(const E& event) {
  Channel<E>::Publish(event);
}

}  // namespace quarnel::game_events
