// The draw list the renderer gets: one batch from one atlas, clipped where masks ask, and an
// icon set that is actually painted.
#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "engine/ui/ui_icons.h"
#include "ui_fixture.h"

using namespace engine;
using ui_test::UiScene;

// The panel, icon and text must all share one texture, since a second one would split the batch.
// The scene is then built again to show that an unchanged screen adds nothing to the atlas.
TEST(UiDraw, AScreenIsOneBatchFromOneAtlas) {
  UiScene s;
  Node* menu = s.Screen("Menu");
  s.AddImage(menu, "Panel", Vec2(0.f), {800, 600})->cornerRadius = 24;
  for (int i = 0; i < 3; ++i) {
    Button* b = s.AddButton(menu, "Button" + std::to_string(i), {0, 150.f - i * 150.f});
    Node* label = s.scene.CreateNode("Text", &b->node());
    UiScene::Rect(label, Vec2(0.f), Vec2(0.f), "stretch");
    label->AddComponent<Text>()->SetText("Wähle " + std::to_string(i));
  }
  s.AddImage(menu, "Icon", {300, 200}, {64, 64})->icon = "battery";
  const UiDrawList& list = s.ui->BuildDrawList({1920, 1080});
  ASSERT_EQ(list.commands.size(), 1u);
  ASSERT_EQ(list.textures.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, list.textures[0]->id);
  EXPECT_NE(list.textures[0]->id, 0u);
  EXPECT_EQ(list.commands[0].indexCount, list.indices.size());
  // Four vertices per quad: the rounded panel takes 9 quads, the three buttons one each, the icon
  // one and each label 6. "Wähle 0" has seven characters, but the space draws nothing, and ä is
  // one glyph despite its two UTF-8 bytes. That makes 31 quads, or 124 vertices.
  EXPECT_EQ(list.vertices.size(), 4u * (9 + 3 + 1 + 3 * 6)) << "rounded panel, buttons, icon, glyphs without spaces";
  for (const UiVertex& v : list.vertices) {
    EXPECT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1);
    EXPECT_TRUE(v.position.x >= 0 && v.position.x <= 1920 && v.position.y >= 0 && v.position.y <= 1080);
  }
  const UiTexture& atlas = *list.textures[0];
  EXPECT_EQ(atlas.rgba.size(), size_t(atlas.width) * atlas.height * 4);
  // Built again with nothing changed: the same list, and no new glyphs baked.
  const size_t vertices = list.vertices.size(), glyphs = s.ui->atlas().glyphCount();
  // Counts and revision are copied before the second build, because list and atlas are references
  // and would show its result instead.
  const uint64_t revision = atlas.revision;
  s.ui->BuildDrawList({1920, 1080});
  EXPECT_EQ(s.ui->drawList().vertices.size(), vertices);
  EXPECT_EQ(s.ui->atlas().glyphCount(), glyphs);
  EXPECT_EQ(atlas.revision, revision);
}

TEST(UiDraw, AMaskClipsItsSubtreeForDrawingAndTouches) {
  UiScene s;
  Node* menu = s.Screen("Levels");
  Node* view = s.scene.CreateNode("Scroll", menu);
  UiScene::Rect(view, Vec2(0.f), {400, 200});
  view->AddComponent<RectMask>();
  Button* inside = s.AddButton(view, "Level 0", {0, 0});
  // The view reaches 100 units below its centre and this button lies 250 to 350 below, so they do
  // not overlap at all.
  Button* outside = s.AddButton(view, "Level Run", {0, -300});  // scrolled out of view
  s.AddButton(menu, "Back", {600, 0});
  const UiDrawList& list = s.ui->BuildDrawList({1920, 1080});
  ASSERT_EQ(list.commands.size(), 2u) << "masked, then unmasked";
  // The clip is x, y, width and height in pixels: (1920 - 400) / 2 = 760 and (1080 - 200) / 2 =
  // 440.
  EXPECT_EQ(list.commands[0].clip, Vec4(760, 440, 400, 200));
  EXPECT_EQ(list.commands[1].clip, Vec4(0, 0, 1e9f, 1e9f));
  EXPECT_EQ(list.commands[0].indexCount, 6u) << "the hidden level is culled";
  s.Tap(0, s.Center(outside));
  s.Tap(0, s.Center(inside));
  EXPECT_EQ(outside->clickCount(), 0);
  EXPECT_EQ(inside->clickCount(), 1);
}

TEST(UiDraw, EveryIconIsPaintedAndDistinct) {
  ASSERT_GE(UiIcons::Names().size(), 14u);
  std::vector<std::vector<uint8_t>> painted;
  for (const std::string& name : UiIcons::Names()) {
    auto px = UiIcons::Paint(name, 64);
    ASSERT_EQ(px.size(), 64u * 64u) << name;
    size_t covered = 0;
    // Only pixels more than half covered count. Of the 4096, more than 204 and fewer than 3686
    // must be, which rules out blank and solid cells.
    for (uint8_t a : px) covered += a > 128;
    EXPECT_GT(covered, 64u * 64u / 20) << name << " is almost empty";
    EXPECT_LT(covered, 64u * 64u * 9 / 10) << name << " fills its cell";
    for (auto& other : painted) EXPECT_NE(px, other) << name;
    painted.push_back(std::move(px));
  }
  EXPECT_TRUE(UiIcons::Paint("banana", 64).empty());
}
