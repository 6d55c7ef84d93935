// Text: UTF-8, wrapping and alignment with the real DejaVu font, the missing-font path, and
// texts bound to string-table keys.
#include <gtest/gtest.h>

#include "engine/core/localization.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/text.h"
#include "test_support.h"
#include "ui_fixture.h"

using namespace engine;
using ui_test::UiScene;

// Bad input gives one U+FFFD per byte, and valid text after it survives, as the z after 0xFF does.
// C0 AF would decode to 0x2F, a slash, which must not be accepted in a longer form. ED A0 80 would
// be U+D800, half of a surrogate pair.
TEST(UiText, Utf8DecodesAndMalformedBytesBecomeReplacements) {
  struct Case {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"Größe", U"Größe"},
      {"\xE2\x82\xAC 5", U"€ 5"},
      {"a\xFFz", U"a\uFFFDz"},
      {"\xC3", U"\uFFFD"},                  // cut short at the end
      {"\xC0\xAF", U"\uFFFD\uFFFD"},        // an overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a UTF-16 surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

TEST(UiText, WrapsAtSpacesAndAlignsEachLine) {
  const Font& font = Fonts::Regular();
  ASSERT_TRUE(font.available()) << "needs the Debian package fonts-dejavu-core";
  TextLayout one, wrapped, centred;
  LayoutText(font, 40, "Stamina low", {1000, 200}, true, 1.f, TextAlign::TopLeft, one);
  EXPECT_EQ(one.lineCount, 1);
  EXPECT_EQ(one.glyphs.size(), 10u) << "the space is not drawn";
  const float width = one.extent.x;
  // Seventy percent of the one-line width is too little for both words but enough for "Stamina".
  // Its letters are glyphs 0 to 6, so glyph 7 is the l of "low".
  LayoutText(font, 40, "Stamina low", {width * 0.7f, 200}, true, 1.f, TextAlign::TopLeft, wrapped);
  ASSERT_EQ(wrapped.lineCount, 2);
  EXPECT_EQ(wrapped.glyphs[7].pen.x, 0.f) << "the second line starts at its first word";
  EXPECT_GT(wrapped.glyphs[7].pen.y, wrapped.glyphs[0].pen.y);
  EXPECT_LE(wrapped.extent.x, width * 0.7f);
  // A word longer than the line breaks inside; an explicit break always breaks.
  TextLayout longWord, breaks;
  LayoutText(font, 40, "Unbelievably", {60, 500}, true, 1.f, TextAlign::TopLeft, longWord);
  EXPECT_GT(longWord.lineCount, 2);
  LayoutText(font, 40, "a\nb\n", {1000, 500}, false, 1.f, TextAlign::TopLeft, breaks);
  // The text ends in a line break, and the empty line after it counts as the third.
  EXPECT_EQ(breaks.lineCount, 3);
  // Centred in both axes: equal margins.
  const Vec2 box(width + 100, 300);
  LayoutText(font, 40, "Stamina low", box, true, 1.f, TextAlign::Center, centred);
  // The box is 100 wider than the text, so centring moves it by 50 and right alignment by the full
  // 100. Measuring against the top left layout cancels the first glyph's own offset.
  EXPECT_NEAR(centred.glyphs[0].pen.x - one.glyphs[0].pen.x, 50.f, 0.5f);
  EXPECT_NEAR(centred.glyphs[0].pen.y - one.glyphs[0].pen.y, (300 - one.extent.y) / 2, 0.5f);
  TextLayout right;
  LayoutText(font, 40, "Stamina low", box, true, 1.f, TextAlign::BottomRight, right);
  EXPECT_NEAR(right.glyphs[0].pen.x - one.glyphs[0].pen.x, 100.f, 0.5f);
}

TEST(UiText, AMissingFontLogsOneErrorAndLaysOutEmpty) {
  std::vector<std::string> errors;
  const int id = Log::AddListener([&](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Error) errors.push_back(text);
  });
  // The font folder is shared by the whole process, so it is put back before the ASSERT below. A
  // failing ASSERT leaves the test at once, and later tests would then run without fonts. The
  // listener is removed early for the same reason, as it refers to the local errors.
  Fonts::SetFolder(testing_support::TempDir("no_fonts"));
  {
    UiScene s;
    Node* n = s.scene.CreateNode("Label", s.gui);
    UiScene::Rect(n, Vec2(0.f), {400, 100});
    auto* regular = n->AddComponent<Text>();
    regular->SetText("Level 0");
    Node* m = s.scene.CreateNode("Title", s.gui);
    UiScene::Rect(m, Vec2(0.f), {400, 100});
    auto* bold = m->AddComponent<Text>();
    // Bold is asked for as well, so that two texts and two styles lack a font and still only one
    // error is logged.
    bold->bold = true;
    bold->SetText("Quarnel");
    const UiDrawList& list = s.ui->BuildDrawList({1920, 1080});
    EXPECT_TRUE(list.vertices.empty());
    EXPECT_EQ(regular->text(), "Level 0") << "the text itself is kept";
    s.ui->BuildDrawList({1920, 1080});
  }
  Fonts::SetFolder(Fonts::kDefaultFolder);
  Log::RemoveListener(id);
  ASSERT_EQ(errors.size(), 1u) << "one error, not one per text or frame";
  EXPECT_NE(errors[0].find("fonts-dejavu-core"), std::string::npos) << errors[0];
  EXPECT_TRUE(Fonts::Regular().available());
}

// A new key fills the text at once, while a new language shows at the next frame or activation.
// Lookup tries the current language, then English, and ends with the key itself, so a missing
// entry is visible on screen.
TEST(UiText, LocalizedTextFollowsItsKeyAndTheLanguage) {
  UiScene s;
  Localization strings;
  strings.AddTable("en", {{"ui_settings_settings", "Settings"}, {"ui_settings_credits", "Credits"}});
  strings.AddTable("de", {{"ui_settings_settings", "Einstellungen"}});
  s.scene.UseLocalization(&strings);
  Node* n = s.scene.CreateNode("Text", s.gui);
  auto* text = n->AddComponent<Text>();
  auto* loc = n->AddComponent<LocalizedText>();
  loc->SetEntryKey("ui_settings_settings");
  EXPECT_EQ(text->text(), "Settings");
  // Something appended after the fill stays until the key or language changes.
  text->SetText(text->text() + " 3");
  // This frame would overwrite the added " 3" if the text were filled again every frame.
  s.Frame();
  EXPECT_EQ(text->text(), "Settings 3");
  strings.SetLanguage("de");
  s.Frame();
  EXPECT_EQ(text->text(), "Einstellungen");
  loc->SetEntryKey("ui_settings_credits");
  EXPECT_EQ(text->text(), "Credits") << "English fills a gap in German";
  loc->SetEntryKey("ui_missing_key");
  EXPECT_EQ(text->text(), "ui_missing_key");
  // A language change while hidden shows on the next activation.
  loc->SetEntryKey("ui_settings_settings");
  n->SetActive(false);
  strings.SetLanguage("en");
  // No frame runs after this, so it is the activation alone that has to bring in the English text.
  n->SetActive(true);
  EXPECT_EQ(text->text(), "Settings");
}
