#pragma once
// A push button: a click is a press released over it, Enter/Space/"a" while focused, or
// Click() from code. Clicks call the authored bindings, then the code listeners.
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Button : public Behaviour<Button, Selectable> {
 public:
  std::vector<UiBindingCall> onClick;  // authored, called in order
  UiEvent<> clicked;                   // code listeners

  std::string TypeName() const override { return "Button"; }
  // Clicks now if the button is interactable; false otherwise.
  bool Click();
  int clickCount() const { return clickCount_; }

  void OnPointerUp(const UiPointerEvent& e, bool over) override;
  void OnSubmit() override { Click(); }

 private:
  int clickCount_ = 0;
};

}  // namespace engine
