#pragma once
// A label: UTF-8 text in the node's rect with size, colour, alignment and wrapping.
#include <string>

#include "engine/ui/ui_part.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Font;

class Text : public Behaviour<Text, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Text; }
  float fontSize = 36.f;     // em size in canvas units
  Color color = kWhite;
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  bool wrap = true;          // break lines to the rect's width
  float lineSpacing = 1.f;   // multiplies the font's line height
  bool raycastTarget = false;

  std::string TypeName() const override { return "Text"; }

  const std::string& text() const { return text_; }  // the string shown
  void SetText(std::string text);
  const Font& font() const;

  // The layout for a box in pixels at a canvas scale, cached until the text, the style or the
  // box changes.
  const TextLayout& Layout(Vec2 boxPixels, float canvasScale);
  float emPixels(float canvasScale) const;

 private:
  std::string text_;
  TextLayout layout_;
  struct Key {
    uint64_t textVersion = ~0ull;
    uint32_t fontId = 0;
    float em = -1, lineSpacing = 0;
    Vec2 box{-1.f};
    bool wrap = false;
    TextAlign alignment = TextAlign::Center;
    bool operator==(const Key&) const = default;
  } key_;
  uint64_t textVersion_ = 0;
};

}  // namespace engine
