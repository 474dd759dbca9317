/*
 * Builds a screen from a layout and answers its controls through bound members and handlers. The
 * constructor registers both first, because the load checks the layout against them, then keeps
 * the timelines and adopts the root node. Entering the scene plays the opening timeline; after
 * that the handlers write their outcome to the status label.
 */
#include "engine/layout/demo_screen.h"

#include <cmath>

#include "engine/scene/screen_events.h"
#include "engine/render/sprite_frames.h"

namespace engine {

DemoScene::DemoScene() {
  SpriteFrameCache::instance().loadSheet("Demo");
  bindMember("status", status);
  bindMember("hpLabel", hpLabel);
  bindMember("hpBar", hpBar);
  bindMember("startButton", startButton);
  bindMember("healButton", healButton);
  bindMember("lockedButton", lockedButton);
  bindMember("list", list);
  bindMember("nameBox", nameBox);
  bindMember("star", star);
  bindHandler("onStart", &DemoScene::onStart);
  bindHandler("onHeal", &DemoScene::onHeal);
  bindHandler("onLocked", &DemoScene::onLocked);
  bindHandler("onRowUse", &DemoScene::onRowUse);
  bindHandler("onNameDone", &DemoScene::onNameDone);
  bindHandler("onListScroll", &DemoScene::onListScroll);
  LayoutResult layout = loadLayout("engine/Demo", *this);
  // The player was given a plain pointer to the root; moving the root's unique_ptr below keeps the
  // node at the same address.
  timelines_ = std::move(layout.timelines);
  addChild(std::move(layout.root));

  Animation spin;
  spin.frames = {"demo_star_0.png", "demo_star_1.png", "demo_star_2.png", "demo_star_3.png"};
  spin.delayPerUnit = 0.12f;
  spin.loops = 0;
  star->runAction(animate(spin));
}

void DemoScene::onEnter() {
  Scene::onEnter();
  timelines_->play("intro");
  screenShown("demo");
}

void DemoScene::showHp(float percent) {
  hpBar->setPercentage(percent);
  hpLabel->setString("HP " + std::to_string(static_cast<int>(std::lround(percent))) + "%");
}

void DemoScene::onStart(Node&) {
  ++presses_;
  status->setString("Started! (" + std::to_string(presses_) + ")");
  timelines_->play("pulse");
}

void DemoScene::onHeal(Node&) {
  // A full bar drops back to 25; otherwise 25 is added up to a cap of 100, so 50 gives 75 and 90
  // gives 100.
  float next = hpBar->getPercentage() >= 100 ? 25 : std::min(100.0f, hpBar->getPercentage() + 25);
  showHp(next);
  status->setString("Healed.");
}

void DemoScene::onLocked(Node&) { status->setString("This never shows: the button is disabled."); }

void DemoScene::onRowUse(Node& sender) {
  status->setString("Used reward item " + std::to_string(sender.getTag()) + ".");
}

void DemoScene::onNameDone(Node&) {
  status->setString(nameBox->getText().empty() ? "Ready." : "Hello, " + nameBox->getText() + "!");
}

// The empty body still matters: the loader rejects a layout that names a handler missing from the
// callback table.
void DemoScene::onListScroll(Node&) {}

std::unique_ptr<DemoScene> createDemoScene() { return std::make_unique<DemoScene>(); }

}  // namespace engine
