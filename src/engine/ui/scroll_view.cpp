#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform* ScrollView::ContentRect() const {
  const Node* n = content.empty() ? nullptr : node().Find(content);
  return n ? n->GetComponent<RectTransform>() : nullptr;
}

float ScrollView::maxScrollOffset() const {
  const auto* view = GetComponent<RectTransform>();
  const auto* c = ContentRect();
  if (!view || !c) return 0.f;
  return std::max(0.f, c->canvasRect().height() - view->canvasRect().height());
}

float ScrollView::scrollOffset() const {
  const auto* c = ContentRect();
  return c ? c->anchoredPosition.y : 0.f;
}

void ScrollView::SetScrollOffset(float units) {
  if (auto* c = ContentRect()) c->anchoredPosition.y = std::clamp(units, 0.f, maxScrollOffset());
}

bool ScrollView::OnPointerDown(const UiPointerEvent& e) {
  // A finger handed over from a control started its drag at the press point.
  startOffset_ = scrollOffset();
  OnPointerDrag(e);
  return true;
}

void ScrollView::OnPointerDrag(const UiPointerEvent& e) {
  const auto* view = GetComponent<RectTransform>();
  const float scale = view && view->canvasScale() > 0 ? view->canvasScale() : 1.f;
  // Dragging up the screen (pixels decreasing) moves the content up, showing later rows.
  SetScrollOffset(startOffset_ - (e.position.y - e.pressPosition.y) / scale);
}

}  // namespace engine
