/*
 * Copies a string-table entry into the sibling Text. Enabling and each update compare the key and
 * table revision with those last shown, so the text is set again only after a change.
 */
#include "engine/ui/localized_text.h"

#include "engine/core/localization.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/text.h"

namespace engine {

void LocalizedText::SetEntryKey(std::string key) {
  entryKey_ = std::move(key);
  if (inScene()) Refresh();
}

void LocalizedText::Refresh() {
  Text* text = GetComponent<Text>();
  if (!text) {
    if (!warnedNoText_) Log::Warning("LocalizedText on " + node().Path() + " has no Text beside it");
    // Returning before the shown state is recorded makes later updates retry, so a Text added
    // afterwards still gets filled; the flag limits the warning to one.
    warnedNoText_ = true;
    return;
  }
  const Localization* strings = inScene() ? &scene().localization() : nullptr;
  shownKey_ = entryKey_;
  shownRevision_ = strings ? strings->revision() : 0;
  if (entryKey_.empty()) return;  // an unbound label keeps what it was given
  text->SetText(strings ? strings->Get(entryKey_) : entryKey_);
}

void LocalizedText::RefreshIfStale() {
  const uint64_t revision = scene().localization().revision();
  if (revision != shownRevision_ || entryKey_ != shownKey_) Refresh();
}

void LocalizedText::OnEnable() { RefreshIfStale(); }
void LocalizedText::Update() { RefreshIfStale(); }

}  // namespace engine
