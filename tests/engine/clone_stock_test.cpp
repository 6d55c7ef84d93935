// Copies of templates made ahead: a ready copy must behave exactly as a fresh clone would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clone_stock.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

struct Counted : Behaviour<Counted> {
  int value = 0;
  int awakes = 0, enables = 0;
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
};

// A hall with a lamp switched off under it and a spawn point beside it.
std::shared_ptr<const Node> Hall(const std::string& name) {
  auto tmpl = Node::CreateDetached(name);
  tmpl->AddComponent<Counted>()->value = 3;
  Node* lamps = tmpl->CreateChild("Lamps");
  lamps->SetActive(false);
  Node* lamp = lamps->CreateChild("Lamp 0");
  lamp->SetLocalPosition({1, 2.5f, 0});
  lamp->AddComponent<Counted>()->value = 5;
  tmpl->CreateChild("Spawnpoint")->SetLocalPosition({0, 0, 4});
  return std::shared_ptr<const Node>(std::move(tmpl));
}

// Names, activity, local poses and components of two trees, node by node.
void ExpectSameTree(const Node& a, const Node& b) {
  EXPECT_EQ(a.name(), b.name());
  EXPECT_EQ(a.activeSelf(), b.activeSelf()) << a.name();
  EXPECT_EQ(a.activeInHierarchy(), b.activeInHierarchy()) << a.name();
  EXPECT_EQ(a.localPosition(), b.localPosition()) << a.name();
  ASSERT_EQ(a.components().size(), b.components().size()) << a.name();
  for (size_t i = 0; i < a.components().size(); ++i) {
    EXPECT_EQ(a.components()[i]->TypeName(), b.components()[i]->TypeName());
    if (auto* ca = dynamic_cast<const Counted*>(a.components()[i].get())) {
      auto* cb = dynamic_cast<const Counted*>(b.components()[i].get());
      ASSERT_NE(cb, nullptr);
      EXPECT_EQ(ca->value, cb->value);
      EXPECT_EQ(ca->awakes, cb->awakes) << a.name();
      EXPECT_EQ(ca->enables, cb->enables) << a.name();
    }
  }
  ASSERT_EQ(a.childCount(), b.childCount()) << a.name();
  for (size_t i = 0; i < a.childCount(); ++i) {
    EXPECT_EQ(a.child(i)->parent(), &a);
    ExpectSameTree(*a.child(i), *b.child(i));
  }
}

}  // namespace

TEST(CloneStock, AReadyCopyPlacesAndWakesAsAFreshCloneDoes) {
  Scene scene;
  auto hall = Hall("Hall");
  CloneStock stock;
  stock.Want(hall, 2);
  EXPECT_EQ(stock.missing(), 2u);
  stock.Refill(60.0);
  EXPECT_EQ(stock.ready(), 2u);
  EXPECT_EQ(hall->GetComponent<Counted>()->awakes, 0) << "copies in stock are not awake";

  Node* rooms = scene.CreateNode("Rooms");
  rooms->SetLocalPosition({10, 0, 0});
  const Quat turned = EulerDegrees({0, 90, 0});
  Node* fresh = scene.Instantiate(*hall, rooms, {20, 0, 0}, turned);
  Node* stocked = scene.Place(stock.Take(*hall), rooms, {20, 0, 0}, turned);
  ASSERT_NE(stocked, nullptr);
  ExpectSameTree(*fresh, *stocked);
  EXPECT_EQ(stocked->GetComponent<Counted>()->awakes, 1);
  EXPECT_EQ(stocked->Find("Lamps/Lamp 0")->GetComponent<Counted>()->awakes, 0) << "under a switched-off node";
  EXPECT_NEAR(stocked->Find("Spawnpoint")->position().x, 24, 1e-4) << "placed before it woke";
  // The lamp wakes once its parent is switched on, as in a fresh clone.
  stocked->Find("Lamps")->SetActive(true);
  fresh->Find("Lamps")->SetActive(true);
  ExpectSameTree(*fresh, *stocked);

  EXPECT_NE(stock.Take(*hall), nullptr);
  EXPECT_EQ(stock.stats().taken, 2u);
  EXPECT_EQ(stock.stats().clonedNow, 0u);
  auto extra = stock.Take(*hall);  // the stock is empty: cloned there and then
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->name(), "Hall");
  EXPECT_EQ(stock.stats().clonedNow, 1u);
  EXPECT_EQ(stock.missing(), 2u);
  auto stranger = Hall("Stranger");  // never asked for: cloned, nothing kept
  EXPECT_EQ(stock.Take(*stranger)->name(), "Stranger");
  EXPECT_EQ(stock.missing(), 2u);
}

TEST(CloneStock, RefillTakesTemplatesInTurnAndKeepsToItsCounts) {
  auto a = Hall("A"), b = Hall("B");
  CloneStock stock;
  stock.Want(a, 2);
  stock.Want(b, 1);
  stock.Want(a, 1);  // never lowers a count
  // With no time to spare each refill still makes one, going on from where the last stopped.
  EXPECT_EQ(stock.Refill(0.0), 1);
  EXPECT_EQ(stock.Refill(0.0), 1);
  EXPECT_EQ(stock.ready(), 2u);
  EXPECT_EQ(stock.Take(*b)->name(), "B");
  EXPECT_EQ(stock.stats().taken, 1u) << "B had its turn before A's second copy";
  EXPECT_EQ(stock.Refill(60.0), 2) << "B again and A's second, then nothing is missing";
  EXPECT_EQ(stock.Refill(60.0), 0);
  EXPECT_EQ(stock.ready(), 3u);

  CloneStock copy(stock);  // as when the component holding it is cloned
  EXPECT_EQ(copy.ready(), 0u);
  EXPECT_EQ(copy.missing(), 0u);
  stock.Clear();
  EXPECT_EQ(stock.ready(), 0u);
  EXPECT_EQ(stock.Refill(60.0), 0);
}
