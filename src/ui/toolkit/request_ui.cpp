#include "ui/toolkit/request_ui.h"

#include "core/data/constants.h"
#include "core/ui_seams.h"
#include "engine/scene/actions.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

namespace {

// The label of a request popup: boxed to its area and centred both ways.
std::unique_ptr<engine::Label> requestLabel(const RequestPopupLabel& label) {
  return CreateCommonLabel(label.text, std::nullopt, label.fontSize, std::nullopt, std::nullopt, label.area,
                           engine::HAlign::Center, engine::VAlign::Center);
}

}  // namespace

std::unique_ptr<engine::Node> createLoadingSpinner() {
  // The spinner's pictures have a sheet of their own: the spinner can show before any screen has loaded one.
  engine::SpriteFrameCache::instance().loadSheet("Loading");
  auto base = std::make_unique<engine::Sprite>("pic_loading_1.png");
  const engine::Vec2 centre = Pos(base->getContentSize());

  auto* turning = base->addChild(CreateCommonSprite("pic_loading_2.png", centre), 1);
  // One turn every 6 s; in the first 2.6 s of each turn it dims and comes back.
  turning->runAction(engine::repeatForever(engine::spawn(
      engine::rotateBy(6, -360),
      engine::sequence(engine::fadeTo(1, 130), engine::delayTime(0.3f), engine::fadeTo(1, 255)))));

  base->addChild(CreateCommonSprite("pic_loading_3.png", centre), 2);

  auto* pulsing = base->addChild(CreateCommonSprite("pic_loading_4.png", centre), 3);
  pulsing->runAction(engine::repeatForever(engine::sequence(engine::fadeTo(1, 180), engine::delayTime(0.3f),
                                                            engine::fadeTo(1, 255), engine::delayTime(0.3f))));
  return base;
}

int PopupRequestUi::keep(engine::Node* node) {
  if (!node) return 0;
  shown_[++next_] = node->handle();
  return next_;
}

void PopupRequestUi::drop(int handle) {
  auto it = shown_.find(handle);
  if (it == shown_.end()) return;
  if (engine::Node* node = it->second.get()) node->removeFromParent();
  shown_.erase(it);
}

engine::Node* PopupRequestUi::shown(int handle) const {
  auto it = shown_.find(handle);
  return it == shown_.end() ? nullptr : it->second.get();
}

int PopupRequestUi::showTouchBlocker(std::function<void()> onTap) {
  std::erase_if(blockers_, [this](int handle) { return shown(handle) == nullptr; });  // gone with a reset
  const int handle = keep(CommonCreateTouchBlocker(std::move(onTap)));
  if (handle != 0) blockers_.insert(handle);
  return handle;
}

void PopupRequestUi::removeTouchBlocker(int blocker) {
  blockers_.erase(blocker);
  drop(blocker);
}

bool PopupRequestUi::holdsTouches() const {
  for (int handle : blockers_) {
    const engine::Node* node = shown(handle);
    if (node && node->isRunning() && node->isVisibleUpToRoot()) return true;
  }
  return false;
}

// The spinner comes only when a reply is slow, so announcing it would make a run's lines depend on the network's
// speed; it is a sign of waiting, not a window the player answers.
int PopupRequestUi::showSpinner() { return keep(CommonCreatePopup(createLoadingSpinner(), "")); }

void PopupRequestUi::hideSpinner(int spinner) { drop(spinner); }

void PopupRequestUi::showRetryPopup(const RequestPopupLabel& label, std::function<void()> onRetry) {
  // The request still waits for its reply: the popups beneath it stay for that reply.
  if (PopupRoot* retry = CreateSmallPopupWithTryAgain(std::nullopt, requestLabel(label), std::move(onRetry)))
    retry->setBackKeyStop(BackKeyStop::Holds);
}

void PopupRequestUi::showErrorPopup(const RequestPopupLabel& label) {
  CreateSmallPopupWithCancel(std::nullopt, requestLabel(label));
}

void PopupRequestUi::showQuitPopup(const RequestPopupLabel& label, const std::string& buttonText,
                                   std::function<void()> onOk) {
  CommonCreatePopupSmallWithOneButtonCallback(std::nullopt, requestLabel(label), buttonText, std::move(onOk));
}

void PopupRequestUi::showRawReplyPopup(const std::string& titleKey, const RequestPopupLabel& label) {
  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  auto* area = content->addChild(CreateLayer(label.area, std::nullopt, Pos(POPUP_SIZE_MID, 0.5, label.areaCentreY)));
  fillScrollingText(*area, {RichTextItem{label.text, static_cast<double>(label.fontSize), std::nullopt}});
  // The retry popup opens above this one and closes on its own; this one needs its own way out, or the veil
  // would keep every touch from the game afterwards.
  CommonCreatePopupMid(titleKey, std::move(content), true);
}

void fillUiSeams(UiSeams& seams, PopupRequestUi& requestUi) {
  seams.requestUi = &requestUi;
  seams.notes.note = [](const std::string& text) { CommonNote(text); };
  seams.notes.noteList = [](const std::vector<NoteLine>& lines) {
    std::vector<std::string> texts;
    std::vector<engine::Color3> colours;
    for (const auto& l : lines) {
      texts.push_back(l.text);
      colours.push_back(l.color);
    }
    CommonNote(texts, colours);
  };
  seams.showSmallPopupWithCancel = [](const RequestPopupLabel& label, std::function<void()> onOk) {
    CreateSmallPopupWithCancel(std::nullopt, requestLabel(label), std::move(onOk));
  };
  seams.addSideRect = [] { addSideRect(); };
  seams.exitGame = [] { ExitGame(); };
  listenForPopupBack(requestUi.lifetimeToken());
}
