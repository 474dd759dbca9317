/*
 * Shows the loading screen between login and the main frame. attach has to come before
 * GameEnteringLayerEnter, which builds the layout and schedules an update that copies percent into
 * the step text and the bar, so progress is reported just by setting percent. GameEnteringFinish
 * sets the last step and, after a delay, exits: the login and creation screens are removed and the
 * main frame is shown. dismiss takes the screen down without that last part.
 */
#include "login/road/entering_layer.h"

#include <stdexcept>

#include "core/run.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"
#include "login/road/road_state.h"
#include "ui/frame/main_frame.h"

namespace {

constexpr const char* kLayoutName = "login/road/gameEnteringLayer";
constexpr const char* kBarFrame = "pic_enterloading02.png";
// Above the login screen, below the popups.
constexpr int kEnteringZ = 1;

}  // namespace

GameEnteringLayer::GameEnteringLayer() {
  bindMember("stringLabel", stringLabel);
  bindMember("percentLayer", percentLayer);
  bindMember("progresssprite", progresssprite);
}

void GameEnteringLayer::attach(Run& run, LoginRoadState& road) {
  run_ = &run;
  road_ = &road;
}

// Only the exact step values have a text; for a value in between the key is empty and the label
// keeps its last text.
std::string GameEnteringLayer::stepTextKey(int value) {
  switch (value) {
    case REQUEST_USER_INFO:
      return "GEL_explain_1";
    case PREPARE_USER_INFO:
      return "GEL_explain_2";
    case GENERATE_BAG_INFO:
      return "GEL_explain_3";
    case FINISH:
      return "GEL_explain_4";
    default:
      return {};
  }
}

void GameEnteringLayer::GameEnteringLayerEnter() {
  if (shown()) return;
  // Checking run_ is enough, since attach sets road_ together with it.
  if (!run_) throw std::logic_error("the entering screen is not attached to a run");
  engine::Node* scene = run_->scene.get();
  if (!scene) scene = engine::director().getRunningScene();
  if (!scene) throw std::runtime_error("the entering screen has no scene to go into");
  engine::SpriteFrameCache::instance().loadSheet("Login");

  percent = 0;
  engine::LayoutResult layout = engine::loadLayout(kLayoutName, *this);
  engine::Node* root = scene->addChild(std::move(layout.root), kEnteringZ);
  topNode = engine::WeakHandle<engine::Node>(root);

  // The bar takes the place of its stand-in inside the bar's holder.
  auto bar = std::make_unique<engine::ProgressBar>(kBarFrame, engine::BarDirection::LeftToRight);
  bar->setPosition(progresssprite->getPosition());
  bar->setPercentage(0);
  progresssprite->removeFromParent();
  progresssprite = nullptr;
  progressBar = percentLayer->addChild(std::move(bar));

  scheduleEntry = engine::director().scheduler().scheduleUpdate([this](float) { GameEnteringLayerUpdate(); }, root);
  engine::screenShown("entering");
}

void GameEnteringLayer::GameEnteringLayerUpdate() {
  if (!shown() || !run_) return;
  const std::string key = stepTextKey(percent);
  if (!key.empty()) stringLabel->setString(run_->lan().MultiLan(key));
  progressBar->setPercentage(static_cast<float>(percent));
}

void GameEnteringLayer::GameEnteringFinish() {
  percent = FINISH;
  engine::Node* scene = run_ ? run_->scene.get() : nullptr;
  if (!scene) {
    // Without a scene there is no node to carry the delay, so the exit happens at once.
    EnteringExit();
    return;
  }
  engine::LifetimeToken alive = run_->token();
  MainFrame::DelayTimeCallfunc(scene, kExitDelay, [this, alive] {
    if (alive) EnteringExit();
  });
}

void GameEnteringLayer::EnteringExit() { GameEnteringLayerExit(); }

void GameEnteringLayer::dismiss() {
  // The update stops before the nodes it writes to are removed.
  engine::director().scheduler().unschedule(scheduleEntry);
  scheduleEntry = 0;
  if (engine::Node* root = topNode.get()) root->removeFromParent();
  topNode.reset();
  stringLabel = nullptr;
  percentLayer = nullptr;
  progressBar = nullptr;
  percent = 0;
}

void GameEnteringLayer::GameEnteringLayerExit() {
  dismiss();
  // Must follow dismiss, which sets percent back to 0.
  percent = FINISH;
  if (!run_) return;
  if (engine::Node* root = road_->loginScreen.get()) root->removeFromParent();
  if (engine::Node* root = road_->creationScreen.get()) root->removeFromParent();
  if (MainFrame* frame = run_->findPart<MainFrame>()) frame->showFrame();
}

GameEnteringLayer* currentEnteringLayer() { return hasRun() ? run().findPart<GameEnteringLayer>() : nullptr; }
