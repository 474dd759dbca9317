/*
 * Builds the update screen and turns reports of the native update layer into labels, a progress
 * bar and two buttons. AssetsUpdateEnter() creates the nodes and stores weak handles; the setters
 * look these up on every report and skip a node that is gone. Progress and event texts share one
 * label, so the latest report replaces the previous one. Button presses and the back key go the
 * other way, to the native layer, the retry hook or the exit popup.
 */
#include "core/start/assets_update.h"

#include <memory>

#include "core/data/constants.h"
#include "core/ui_seams.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"
#include "native/native_part.h"

namespace {

constexpr const char* kSheet = "AssetsUpdata";
constexpr float kButtonTitleSize = 30;
constexpr float kLabelSize = 22;
const engine::Size kButtonSize{257, 79};
const engine::Size kProgressSize{600, 40};
constexpr int kLastKnownEvent = native::kUpdateDone;
// Chooses the text for ids outside the known range: id 3 shows "AU_updateEvent_3", while 9 or -1
// shows "AU_updateEvent_7".
constexpr int kUnknownEventText = 7;

std::unique_ptr<engine::Label> makeLabel(engine::Vec2 at) {
  auto label = std::make_unique<engine::Label>("", kLabelSize, DefaultFontName);
  // Dark edges keep the white reports readable over the bright dusk of the background.
  label->enableOutline({20, 12, 30, 255});
  label->setPosition(at);
  return label;
}

std::unique_ptr<engine::Button> makeButton(const std::string& title) {
  auto button = std::make_unique<engine::Button>("button_creatname.png", kButtonSize);
  button->setTitle(engine::Button::State::Normal, title);
  button->setTitleFontName(DefaultFontName);
  button->setTitleFontSize(kButtonTitleSize);
  // The download and retry buttons share this position and both start hidden; AssetsUpdateEvent()
  // reveals them.
  button->setPosition({320, 450});
  button->setVisible(false);
  return button;
}

}  // namespace

AssetsUpdate::AssetsUpdate(AssetsUpdateDeps deps) : deps_(std::move(deps)) {}

std::string AssetsUpdate::text(const std::string& key) const { return deps_.text ? deps_.text(key) : key; }

void AssetsUpdate::listenForKeys(engine::Scene& target) {
  // The handler captures this object, so the AssetsUpdate must outlive every scene it listens on.
  engine::director().events().addKeyListener([this](engine::KeyCode key) { onKeyReleased(key); }, &target);
}

void AssetsUpdate::AssetsUpdateEnter() {
  auto owned = std::make_unique<engine::Scene>();
  // The reference stays valid after the pointer is moved into the director, because the move
  // transfers ownership and leaves the scene where it is.
  engine::Scene& s = *owned;
  s.setAnchorPoint({0.5f, 0.5f});
  s.setPosition({engine::kDesignWidth / 2, engine::kDesignHeight / 2});
  listenForKeys(s);
  engine::director().replaceScene(std::move(owned));
  scene = engine::WeakHandle<engine::Scene>(&s);

  // A new update may have replaced any picture: nothing of the old caches may be shown again.
  auto& frames = engine::SpriteFrameCache::instance();
  // The caches are emptied and the sheet is loaded again before the first sprite below is made, so
  // the sprites pick up the fresh pictures.
  frames.clear();
  frames.removeUnusedImages();
  frames.loadSheet(kSheet);

  auto* background = s.addChild(std::make_unique<engine::Sprite>("MainBack.png"));
  background->setPosition({320, 480});

  auto* download = s.addChild(makeButton(text("AU_startDownload")));
  download->setOnTouchUpInside([this](engine::Button&) { AssetsUpdateDownloadApp(); });
  downloadButton = engine::WeakHandle<engine::Button>(download);

  auto* retry = s.addChild(makeButton(text("button_retry")));
  retry->setOnTouchUpInside([this](engine::Button&) {
    // The hook is tested when the button is pressed; without one the press does nothing.
    if (deps_.retry) deps_.retry();
  });
  retryButton = engine::WeakHandle<engine::Button>(retry);

  packageNumberLabel = engine::WeakHandle<engine::Label>(s.addChild(makeLabel({320, 400})));
  percentLabel = engine::WeakHandle<engine::Label>(s.addChild(makeLabel({320, 350})));
  curVersionLabel = engine::WeakHandle<engine::Label>(s.addChild(makeLabel({320, 300})));

  auto* logo = s.addChild(std::make_unique<engine::Sprite>("pic_logo.png"));
  logo->setPosition({320, 0.746f * engine::kDesignHeight});

  auto group = std::make_unique<engine::Node>();
  group->setContentSize(kProgressSize);
  group->setAnchorPoint({0.5f, 0.5f});
  group->setPosition({320, 200});
  group->setVisible(false);
  // Children are placed in the group's own coordinates, so the middle of the 600 by 40 group is
  // (300, 20), not its screen position (320, 200).
  const engine::Vec2 middle{kProgressSize.width / 2, kProgressSize.height / 2};
  group->addChild(std::make_unique<engine::Sprite>("pic_enterloading01.png"))->setPosition(middle);
  auto* bar = group->addChild(
      std::make_unique<engine::ProgressBar>("pic_enterloading02.png", engine::BarDirection::LeftToRight));
  bar->setPosition(middle);
  progressBar = engine::WeakHandle<engine::ProgressBar>(bar);
  progressGroup = engine::WeakHandle<engine::Node>(s.addChild(std::move(group)));

  engine::screenShown("update");
}

void AssetsUpdate::AssetsUpdateSetPercent(double percent) {
  if (auto* bar = progressBar.get()) bar->setPercentage(static_cast<float>(percent));
  // The group is built hidden, and the first percentage reveals it.
  if (auto* group = progressGroup.get()) group->setVisible(true);
  if (auto* label = percentLabel.get()) label->setString(text("AU_curProcess") + formatGameNumber(percent) + "%");
}

void AssetsUpdate::AssetsUpdateSetPercentString(const std::string& value) {
  if (auto* label = percentLabel.get()) label->setString(value);
}

void AssetsUpdate::AssetsUpdateSetPackageNumber(int64_t count) {
  if (auto* label = packageNumberLabel.get()) label->setString(text("AU_remindBag") + std::to_string(count));
}

void AssetsUpdate::AssetsUpdateSetCurVersion(int major, int minor, int patch) {
  if (auto* label = curVersionLabel.get()) {
    // Version 1, 2, 3 reads "1.2.3" after the translated prefix.
    label->setString(text("AU_curVersion") + std::to_string(major) + "." + std::to_string(minor) + "." +
                     std::to_string(patch));
  }
}

void AssetsUpdate::AssetsUpdateEvent(int eventId) {
  // Decided anew for every event, so the retry button disappears with the next report that is not
  // a network error. The download button, in contrast, is shown below and not hidden again here.
  if (auto* retry = retryButton.get()) retry->setVisible(eventId == native::kUpdateNetworkError);
  const int shown = (eventId >= 0 && eventId <= kLastKnownEvent) ? eventId : kUnknownEventText;
  if (auto* label = percentLabel.get()) label->setString(text("AU_updateEvent_" + std::to_string(shown)));
  if (eventId == native::kUpdateNewAppNeeded) {
    if (auto* download = downloadButton.get()) download->setVisible(true);
  }
}

void AssetsUpdate::AssetsUpdateDownloadApp() {
  // The native download starts even when the button no longer exists; what follows changes just
  // its appearance.
  native::assetsUpdate().DownloadApp();
  auto* download = downloadButton.get();
  if (!download) return;
  // Disabling the button prevents a second press from requesting the download again. The title is
  // set for both states so that the loading text shows in either.
  download->setEnabled(false);
  download->setColor({96, 96, 96});
  const std::string loading = text("AU_isLoading");
  download->setTitle(engine::Button::State::Normal, loading);
  download->setTitle(engine::Button::State::Disabled, loading);
}

void AssetsUpdate::onKeyReleased(engine::KeyCode key) {
  if (key != engine::KeyCode::Back) return;
  // On this channel the SDK runs its own exit dialogue, so the popup must not appear as well.
  if (native::platform().getSdkPlatform() == kSdkUcAndroid) {
    native::platform().exitSdk();
    return;
  }
  UiSeams* seams = deps_.seams;
  if (!seams || !seams->showSmallPopupWithCancel) return;
  RequestPopupLabel label;
  label.text = text("AU_isExit");
  label.fontSize = FontSize3;
  // The callback captures the seams pointer rather than this object, so the seams must outlive the
  // popup. exitGame is tested on confirmation, so a slot filled after the popup opened still
  // counts.
  seams->showSmallPopupWithCancel(label, [seams] {
    if (seams->exitGame) seams->exitGame();
  });
}
