#pragma once
// Binds the Text on the same node to a string-table entry: the text is refilled when the key
// changes or the language (the table revision) changes. A missing entry shows its key.
#include <string>

#include "engine/core/component.h"

namespace engine {

class Text;

class LocalizedText : public Behaviour<LocalizedText> {
 public:
  std::string TypeName() const override { return "LocalizedText"; }

  const std::string& entryKey() const { return entryKey_; }
  // Fills the text at once (when the component is in a scene).
  void SetEntryKey(std::string key);
  // Refills the text from the table now, whatever changed.
  void Refresh();

  void OnEnable() override;
  void Update() override;

 private:
  void RefreshIfStale();
  std::string entryKey_;
  uint64_t shownRevision_ = ~0ull;
  std::string shownKey_;
  bool warnedNoText_ = false;
};

}  // namespace engine
