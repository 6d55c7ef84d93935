#pragma once
// A localized text node shown anew: with another table entry (or its own refreshed), and an
// optional piece appended after it ("Almond water" + " (2)").
#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace quarnel {

void SetLocalizedText(engine::Node* textNode, std::optional<std::string> newTableEntryReference,
                      std::optional<std::string> additionalText);

}  // namespace quarnel
