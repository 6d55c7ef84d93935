#pragma once
// A vertical list that a finger drags: sits on the viewport node (with a RectMask beside it),
// and moves its content child, whose top is anchored to the viewport's top, between showing
// its first and its last row. A press on a button inside that turns into a drag hands the
// finger over to the scroll view, so the button does not click.
#include <string>

#include "engine/ui/selectable.h"

namespace engine {

class RectTransform;

class ScrollView : public Behaviour<ScrollView, Selectable> {
 public:
  ScrollView() {
    navigable = false;
    targetGraphic = "";
  }
  std::string content = "Content";  // path below this node of the moving child
  float dragThreshold = 12.f;       // canvas units a press travels before it becomes a scroll

  std::string TypeName() const override { return "ScrollView"; }
  // Canvas units the content is scrolled down from its top (0 shows the first row).
  float scrollOffset() const;
  void SetScrollOffset(float units);
  // Units of content below the viewport at the largest offset; 0 when everything fits.
  float maxScrollOffset() const;

  bool OnPointerDown(const UiPointerEvent& e) override;
  void OnPointerDrag(const UiPointerEvent& e) override;

 private:
  RectTransform* ContentRect() const;
  float startOffset_ = 0.f;
};

}  // namespace engine
