#include "game_base/localized_text.h"

#include "engine/core/node.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/text.h"

namespace quarnel {

void SetLocalizedText(engine::Node* textNode, std::optional<std::string> newTableEntryReference,
                      std::optional<std::string> additionalText) {
  if (!textNode) return;
  auto* lt = textNode->GetComponent<engine::LocalizedText>();
  if (!lt) return;
  // Refill first, so the appended part is not lost to a later refresh of the same entry.
  if (newTableEntryReference)
    lt->SetEntryKey(*newTableEntryReference);
  else
    lt->Refresh();
  if (additionalText)
    if (auto* t = textNode->GetComponent<engine::Text>()) t->SetText(t->text() + *additionalText);
}

}  // namespace quarnel
