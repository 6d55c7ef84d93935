// The game events between managers: delivered at once, in the order the subscribers came,
// past a subscriber that goes during the delivery and past one that throws; and a manager hears
// them only while it is the one in charge.
#include "game_base/game_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game_base/manager.h"

namespace {

using namespace quarnel::game_events;

TEST(GameEvents, EveryoneHearsInSubscriptionOrderBeforePublishReturns) {
  std::vector<std::string> heard;
  // The returned handle owns the subscription, so it must be kept; dropping it would end the
  // handler's calls.
  Subscription first = Subscribe<EntityMet>([&](const EntityMet& e) { heard.push_back("first " + e.species); });
  Subscription second = Subscribe<EntityMet>([&](const EntityMet& e) { heard.push_back("second " + e.species); });
  // Another event type has its own channel.
  Subscription other = Subscribe<EntityEscaped>([&](const EntityEscaped& e) { heard.push_back("escaped " + e.species); });
  Publish(EntityMet{"Smiler"});
  // Lands after both handlers' entries only if Publish runs them before it returns.
  heard.push_back("after");
  Publish(EntityEscaped{"Lurker"});
  EXPECT_EQ(heard, (std::vector<std::string>{"first Smiler", "second Smiler", "after", "escaped Lurker"}));

  first.Reset();
  heard.clear();
  Publish(EntityMet{"Bacteria"});
  EXPECT_EQ(heard, (std::vector<std::string>{"second Bacteria"})) << "a reset subscription hears no more";
  {
    // Moving leaves `second` empty and makes `moved` the owner; the end of this block destroys it
    // and so unsubscribes.
    Subscription moved = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_TRUE(moved);
  }
  heard.clear();
  Publish(EntityMet{"Bacteria"});
  EXPECT_TRUE(heard.empty()) << "the moved-to subscription took the handler with it when it went";
  // A copy (a cloned component's) starts empty, and leaves the original subscribed.
  Subscription original = Subscribe<EntityMet>([&](const EntityMet&) { heard.push_back("original"); });
  { Subscription copy(original); EXPECT_FALSE(copy); }
  Publish(EntityMet{"Smiler"});
  EXPECT_EQ(heard, (std::vector<std::string>{"original"}));
}

TEST(GameEvents, ASubscriberGoingDuringADeliveryIsNotCalledForTheRestOfIt) {
  std::vector<std::string> heard;
  // Optionals declared ahead of the handler, which captures them by reference and ends them from
  // inside its own call.
  std::optional<Subscription> second;
  std::optional<Subscription> latecomer;
  // The first removes the second (not yet called) and adds a latecomer, then removes itself.
  std::optional<Subscription> first;
  first = Subscribe<ItemFound>([&](const ItemFound& e) {
    heard.push_back("first " + e.item);
    second.reset();
    latecomer = Subscribe<ItemFound>([&](const ItemFound& l) { heard.push_back("latecomer " + l.item); });
    // Last in the handler, after its captures have been used, because this ends the subscription
    // the handler belongs to.
    first.reset();
  });
  // Subscribed after `first`, so it is still waiting its turn when `first` removes it.
  second = Subscribe<ItemFound>([&](const ItemFound& e) { heard.push_back("second " + e.item); });
  Subscription third = Subscribe<ItemFound>([&](const ItemFound& e) { heard.push_back("third " + e.item); });

  Publish(ItemFound{"almond"});
  EXPECT_EQ(heard, (std::vector<std::string>{"first almond", "third almond"}))
      << "the removed one is skipped, the one added during the delivery waits for the next event";
  heard.clear();
  Publish(ItemFound{"battery"});
  EXPECT_EQ(heard, (std::vector<std::string>{"third battery", "latecomer battery"}));
  latecomer.reset();
  // Just `third` is left: the two removed in mid-delivery are gone from the channel, not merely
  // skipped.
  EXPECT_EQ(Channel<ItemFound>::SubscriberCount(), 1u);
}

TEST(GameEvents, AThrowingSubscriberReachesTheLogAsAnExceptionAndTheOthersStillHear) {
  struct Line {
    engine::LogType type;
    std::string text, stack;
  };
  std::vector<Line> lines;
  // The listener holds a reference to `lines`, so it has to be removed before the test ends. Its
  // arguments arrive as text, stack, type and are stored in the order of Line.
  const int listener = engine::Log::AddListener(
      [&](const std::string& text, const std::string& stack, engine::LogType type) { lines.push_back({type, text, stack}); });
  engine::Log::SetEcho(false);
  std::vector<std::string> heard;
  Subscription a = Subscribe<EntranceUsed>([&](const EntranceUsed&) { heard.push_back("a"); });
  Subscription b = Subscribe<EntranceUsed>([&](const EntranceUsed&) -> void { throw std::runtime_error("vent jammed"); });
  Subscription c = Subscribe<EntranceUsed>([&](const EntranceUsed&) { heard.push_back("c"); });
  // A non-fatal check, so echo and listener are restored even if Publish does throw.
  EXPECT_NO_THROW(Publish(EntranceUsed{"interactables_interact_vent"}));
  engine::Log::SetEcho(true);
  engine::Log::RemoveListener(listener);

  EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"}));
  // Fatal, because the checks below read lines[0].
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, engine::LogType::Exception);
  EXPECT_NE(lines[0].text.find("vent jammed"), std::string::npos) << lines[0].text;
  // The name may stand in the text or in the stack, so both are searched together.
  EXPECT_NE((lines[0].text + lines[0].stack).find("EntranceUsed"), std::string::npos)
      << "the report names the event: " << lines[0].text << " / " << lines[0].stack;
}

struct Listener : quarnel::Manager<Listener> {
  static constexpr const char* kName = "Listener";
  int heard = 0;
  // Hear subscribes on behalf of the manager: the handler is called while this object is
  // `instance`, and the subscription ends with the component.
  void AfterAwake() override { Hear<PlayerKilled>([this](const PlayerKilled&) { ++heard; }); }
};

TEST(GameEvents, AManagerHearsWhileItIsTheInstanceAndNotAfterItWent) {
  engine::Scene a;
  engine::Scene b;
  Listener* older = a.CreateNode("Managers")->AddComponent<Listener>();
  // The second manager to awake takes over `instance`, though the two live in separate scenes and
  // both stay subscribed.
  Listener* newer = b.CreateNode("Managers")->AddComponent<Listener>();
  ASSERT_EQ(Listener::instance, newer);
  Publish(PlayerKilled{});
  EXPECT_EQ(older->heard, 0) << "as a call through `instance` would, only the newest hears";
  EXPECT_EQ(newer->heard, 1);
  // Immediate, so the component is gone before the next Publish.
  b.DestroyImmediate(&newer->node());
  Publish(PlayerKilled{});
  EXPECT_EQ(older->heard, 0) << "the older one is no longer the instance either";
  // The older one is still subscribed, which shows that its silence comes from the instance check
  // and not from a lost subscription.
  EXPECT_EQ(Channel<PlayerKilled>::SubscriberCount(), 1u) << "the one that went unsubscribed";
  a.DestroyImmediate(&older->node());
  EXPECT_EQ(Channel<PlayerKilled>::SubscriberCount(), 0u);
}

}  // namespace
