/*
 * Gives the guide tests small screens that carry its hand from step to step. Entering a tab
 * through a frame seam completes the step that led there and puts the hand on the next target: 11
 * to 12 for equipment, 21 to 22 for the map, 31 to 32 for the arena. Pressing the equipment slot
 * opens the picker for step 13, which ends only when the server confirms the wear request.
 */
#include "guide_fixture.h"

#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/net/json_access.h"

namespace guidetest {

namespace {

// The name is how tests find the button in the scene. The caller owns it until addChild takes it
// over.
std::unique_ptr<engine::Button> standInButton(const std::string& name, engine::Vec2 pos) {
  auto b = std::make_unique<engine::Button>("ease.png", engine::Size(100, 100));
  b->setName(name);
  b->setPosition(pos);
  return b;
}

}  // namespace

void GuideTest::installStandIns() {
  FrameSeams& s = frame->seams;
  // Home entry: the home tab itself, with its guide calls.
  attachHomeToFrame(home, *frame);
  home.deps().guide = [this] { return &guide; };
  // Equipment tab: the entry's three calls, then the slots are drawn with the hand for step 12.
  s.EquipLayerEnter = [this] {
    calls.push_back("EquipLayerEnter");
    guide.resetHandGuide();
    guide.handStepClick(11, node("mMainButton3"));
    guide.GuideEnter(GUIDE_TYPE_WING);
    // The slot is built on the first entry only; later entries reuse it and just set the hand
    // again.
    if (!equipSlot) {
      auto slot = standInButton("equipSlot1", {320, 520});
      slot->setOnTouchUpInside([this](engine::Button& b) {
        // Step 12 is completed first, since openPicker then sets the hand for step 13.
        guide.handStepClick(12, &b);
        openPicker();
      });
      equipSlot = frame->layers.CommonEquipLayer->addChild(std::move(slot));
    }
    guide.setHandGuide(12, equipSlot);
  };
  // Map tab and the battle view's boss button.
  s.MapEnter = [this] {
    calls.push_back("MapEnter");
    guide.resetHandGuide();
    guide.handStepClick(21, node("mMainButton2"));
    guide.setHandGuide(22, node("mFightBossButton"));
    guide.GuideEnter(GUIDE_TYPE_FASTFIGHT);
    frame->layers.CommonBattleLayer->setVisible(true);
  };
  s.onFightBoss = [this] {
    ++bossPresses;
    guide.handStepClick(22, node("mFightBossButton"));
  };
  // Arena tab: the arena button's step, the tab, then the hand on the challenge button.
  s.ArenaEnter = [this] {
    calls.push_back("ArenaEnter");
    guide.handStepClick(31, node("mArenaButton"));
    auto* challenge = dynamic_cast<engine::Button*>(node("mTiaozhanButton"));
    challenge->setOnTouchUpInside([this](engine::Button& b) {
      guide.handStepClick(32, &b);
      calls.push_back("challenge");
    });
    guide.setHandGuide(32, challenge);
  };
}

void GuideTest::openPicker() {
  auto root = std::make_unique<PopupRoot>();
  root->setContentSize(CommonSize);
  auto wear = standInButton("wearButton", {320, 300});
  wear->setOnTouchUpInside([this](engine::Button&) {
    HttpSend("equip/load", {"id=7", "obj=1"}, [this](const json& reply) {
      // A failed reply leaves the picker open and the hand at step 13.
      if (!Reply(reply).succeeded()) return;
      // Passing false keeps step 13 current; true would fall back to 12 before the step could be
      // completed.
      closePicker(false);
      if (jsonx::numberOr(Reply(reply).payload(), "obj", 0) == 1) guide.handStepClick(13);
    });
  });
  wearButton = root->addChild(std::move(wear));
  picker = popupLayer()->addChild(std::move(root));
  guide.setHandGuide(13, wearButton);
}

// Clears both pointers, since their nodes leave the scene. Closing by the button during step 13
// returns to step 12 with the hand on the slot, so the player can open the picker again.
void GuideTest::closePicker(bool byCloseButton) {
  if (picker) picker->removeFromParent();
  picker = nullptr;
  wearButton = nullptr;
  if (byCloseButton && guide.HandGuideStep == 13) {
    guide.HandGuideStep = 12;
    guide.setHandGuide(12, equipSlot);
  }
}

}  // namespace guidetest
