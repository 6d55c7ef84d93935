// Short lines over the play view that say what just happened: a daily mission completed (its
// name and what it paid), or why the almond water was not drunk.
#include <algorithm>
#include <string>

#include "engine/core/localization.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game_base/game_events.h"
#include "ui/ui_manager.h"

namespace quarnel {

namespace {
constexpr const char* kNotice = "Notice";
constexpr const char* kCaptions = "Captions";
constexpr double kNoticeSeconds = 4.0;
constexpr float kNoticeGap = 10.f;  // canvas units between the captions' box and the notice

// "{0}" and "{1}" of a string-table text filled in.
std::string Fill(std::string text, const std::string& a, const std::string& b) {
  for (auto [mark, value] : {std::pair<const char*, const std::string*>{"{0}", &a}, {"{1}", &b}})
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, *value);
  return text;
}
}  // namespace

void UIManager::HearPlayNotices() {
  Hear<game_events::MissionCompleted>([this](const game_events::MissionCompleted& e) {
    const engine::Localization& strings = scene().localization();
    ShowNotice(Fill(strings.Get("ui_notice_mission_done"), strings.Get(e.tableEntryReference), std::to_string(e.reward)));
  });
  Hear<game_events::DrinkNotYet>([this](const game_events::DrinkNotYet&) {
    ShowNotice(scene().localization().Get("ui_notice_drink_not_yet"));
  });
}

void UIManager::ShowNotice(const std::string& text) {
  engine::Node* notice = playUI ? playUI->FindChild(kNotice) : nullptr;
  if (!notice) return;
  if (engine::Node* line = notice->FindChild("Text"))
    if (auto* t = line->GetComponent<engine::Text>()) t->SetText(text);
  notice->SetActive(true);
  noticeUntil_ = time().realTime + kNoticeSeconds;
}

void UIManager::UpdateNotice() {
  engine::Node* notice = playUI ? playUI->FindChild(kNotice) : nullptr;
  if (!notice) return;
  // Both hang from the top of the screen: the captions' box grows down with its lines and the
  // HUD's text size, and the notice moves down with it rather than being covered. Held upright
  // the notice has its own place lower down, well clear.
  auto* rect = notice->GetComponent<engine::RectTransform>();
  engine::Node* captions = playUI->FindChild(kCaptions);
  auto* box = captions ? captions->GetComponent<engine::RectTransform>() : nullptr;
  if (rect && box) {
    if (!noticeRestY_) noticeRestY_ = rect->anchoredPosition.y;
    float y = *noticeRestY_;
    if (captions->activeSelf()) y = std::min(y, box->anchoredPosition.y - box->sizeDelta.y - kNoticeGap);
    rect->anchoredPosition.y = y;
  }
  if (noticeUntil_ < 0 || time().realTime < noticeUntil_) return;
  noticeUntil_ = -1;
  notice->SetActive(false);
}

}  // namespace quarnel
