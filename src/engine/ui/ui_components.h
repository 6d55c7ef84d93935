#pragma once
// The UI component types content can carry, by name: RectTransform, Canvas, PanelGroup,
// RectMask, Image, Text, LocalizedText, Button, Toggle, Slider, OnScreenStick, ScrollView. Field errors
// name the file and the JSON path. Fields (all optional):
//   RectTransform  anchor (preset name), anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, safeArea,
//                  portrait {anchor, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}: the
//                  placement on a screen taller than wide, each field it gives over the one above
//   Canvas         referenceResolution, matchWidthOrHeight, sortOrder
//   PanelGroup     alpha, interactable, blocksRaycasts, navigation
//   Image          color, icon, fillMethod ("none"|"horizontal"|"vertical"), fillAmount, cornerRadius,
//                  preserveAspect, raycastTarget
//   Text           text, fontSize, color, alignment ("topLeft".."bottomRight", "center"), bold, wrap,
//                  lineSpacing, raycastTarget
//   LocalizedText  entryKey
//   controls       interactable, navigable, targetGraphic, colors {normal, highlighted, pressed, disabled}
//   Button         onClick [{"call": NAME, "args": [...]}]
//   Toggle         isOn, graphic, onValueChanged
//   Slider         minValue, maxValue, value, wholeNumbers, fill, handle, onValueChanged
//   OnScreenStick  movementRange, action
//   ScrollView     interactable, content (path of the moving child), dragThreshold
// Colours are [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
namespace engine {

class ComponentRegistry;

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
