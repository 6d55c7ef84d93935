#pragma once
// The common base of the UI's components, so the layout walk sorts a node's components with
// one cast each instead of one per type (layout runs every frame over every shown UI node).
#include "engine/core/component.h"

namespace engine {

enum class UiPartKind { RectTransform, Canvas, PanelGroup, RectMask, Image, Text, Control, DeviceVisibility, Other };

class UiPart : public Component {
 public:
  virtual UiPartKind uiKind() const { return UiPartKind::Other; }
};

}  // namespace engine
