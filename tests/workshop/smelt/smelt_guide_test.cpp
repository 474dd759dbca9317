// The forge guide over the smelting popup, wired as a run wires it: the first opening reports the guide's bit and
// shows its board; tapping the board away puts the hand and its mask on the melt button, which alone takes a
// touch; pressing it takes the hand away, ends the guide and melts. The guide shows once.
#include <gtest/gtest.h>

#include "engine/scene/test_input.h"
#include "engine/widgets/color_layer.h"
#include "login/guide/game_guide.h"
#include "login/login_builders.h"
#include "ui/toolkit/popup_kit.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using namespace smelttest;
namespace ti = engine::test_input;

// Every one-shot guide and every chain done but the forge guide (bit 2, value 4).
constexpr double kForgeGuideDue = 8388607 - 4;
constexpr double kAllGuidesDone = 8388607;

class SmeltGuideTest : public SmeltTest {
 protected:
  // Three items of equipment: the forge guide's gate asks for two.
  json equips() override {
    return json::array({equip(1, equipId(1, 0)), equip(2, equipId(2, 0)), equip(3, equipId(3, 2), 1)});
  }
  void addHooks(SmeltDeps& deps) override {
    attachGuideToFrame(guide, *frame);
    wireSmeltGuide(deps, smelt.melt, [this] { return &guide; });
  }
  void SetUp() override {
    SmeltTest::SetUp();
    self()["guide"] = kForgeGuideDue;
    guide.initGuide();
    guide.initHandGuide();
    // The back key as the app's popup kit hears it.
    listenForPopupBack(backKey.token());
  }
  void TearDown() override {
    backKey.end();
    SmeltTest::TearDown();
  }
  void open() {
    frame->seams.EquipMeltLayerEnter();
    frame_();
  }

  engine::Layer* guideLayer() const { return ctx.roots.GUILD_LAYER.get(); }
  bool guideBoardShown() const { return guideLayer() && guideLayer()->findDescendant("mSwallowLayer"); }
  // Taps the guide's board away; its close runs at once, under the touch.
  void closeGuideBoard() {
    ASSERT_TRUE(guideBoardShown());
    ti::tapNode(*guideLayer()->findDescendant("mSwallowLayer"));
  }
  engine::Node* handSprite() const { return guideLayer() ? guideLayer()->getChildByTag(HAND_EFFECT_TAG) : nullptr; }
  static bool holdsHand(const engine::Node* n) { return n && n->getChildByTag(HAND_EFFECT_TAG); }
  // Whether a design-canvas point lies under one of the guide's mask layers.
  bool masked(engine::Vec2 p) const {
    for (int tag : kMaskTags) {
      engine::Node* m = guideLayer() ? guideLayer()->getChildByTag(tag) : nullptr;
      if (m && m->getBoundingBox().contains(guideLayer()->convertToNodeSpace(p))) return true;
    }
    return false;
  }
  std::vector<std::string> guideReports() const {
    std::vector<std::string> out;
    for (const auto& p : rig.transport.posts)
      if (testing_support::interfaceOf(p.url) == "user/guide") out.push_back(testing_support::bodyItem(p.body, "guide"));
    return out;
  }
  // The guide's report goes out alone and nobody waits for its reply; the stand-in answers it at once.
  void answerReport() {
    ASSERT_EQ(lastInterface(), "user/guide");
    answer(ok(json::object()));
  }

  GameGuide guide;
  engine::Lifetime backKey;
};

TEST_F(SmeltGuideTest, TheFirstOpeningLeadsTheHandToTheMeltButtonAndItsPressEndsTheGuide) {
  open();
  ASSERT_TRUE(melt().isOpen());
  EXPECT_EQ(slots(), (std::vector<double>{1, 2, 3, 0, 0, 0}));
  // The server is told the forge guide's bit, without a request number; the player record holds it.
  ASSERT_EQ(guideReports(), std::vector<std::string>{"4"});
  EXPECT_TRUE(lastItem("request_num").empty());
  EXPECT_EQ(self()["guide"], kAllGuidesDone);
  answerReport();
  ASSERT_TRUE(guideBoardShown()) << "the board of the forge guide";
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);

  closeGuideBoard();
  engine::Button* meltButton = melt().mButtonMelt;
  EXPECT_TRUE(holdsHand(meltButton)) << "the hand points at the smelting popup's melt button";
  ASSERT_NE(handSprite(), nullptr);
  const engine::Vec2 centre = ti::centerOf(*meltButton);
  const engine::Vec2 handAt = guideLayer()->convertToNodeSpace(centre) + engine::Vec2(20, -20);
  EXPECT_NEAR(handSprite()->getPosition().x, handAt.x, 0.01);
  EXPECT_NEAR(handSprite()->getPosition().y, handAt.y, 0.01);
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);
  // The mask covers the screen but the button.
  const engine::Size s = meltButton->getContentSize();
  const float dx = s.width / 2, dy = s.height / 2;
  EXPECT_FALSE(masked(centre));
  for (engine::Vec2 inside : {centre + engine::Vec2(-dx + 2, -dy + 2), centre + engine::Vec2(dx - 2, dy - 2)})
    EXPECT_FALSE(masked(inside)) << inside.x << "," << inside.y;
  for (engine::Vec2 outside : {centre + engine::Vec2(-dx - 3, 0), centre + engine::Vec2(dx + 3, 0),
                               centre + engine::Vec2(0, -dy - 3), centre + engine::Vec2(0, dy + 3),
                               engine::Vec2(10, 10), engine::Vec2(630, 950)})
    EXPECT_TRUE(masked(outside)) << outside.x << "," << outside.y;

  // Under the mask nothing else of the popup or around it takes a touch.
  const size_t sent = posts();
  for (engine::Node* elsewhere : std::vector<engine::Node*>{melt().btnBatchMelt, melt().mButtonMakeNormal,
                                                           melt().mButtonClose, melt().meltItemTable[0]})
    tap(elsewhere);
  ti::tap({10, 10});
  frame_();
  EXPECT_TRUE(melt().isOpen());
  EXPECT_EQ(posts(), sent);
  EXPECT_EQ(slots(), (std::vector<double>{1, 2, 3, 0, 0, 0}));
  EXPECT_TRUE(holdsHand(meltButton));

  // The press through the hole: the hand and the mask go, the guide ends, the melt goes out.
  press(meltButton);
  EXPECT_FALSE(holdsHand(meltButton));
  EXPECT_EQ(guideLayer()->getChildrenCount(), 0u);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  ASSERT_EQ(lastInterface(), "equip/fusion");
  EXPECT_EQ(sentIds(), "1,2,3");
  answer(meltReply({1, 2, 3}, 30));
  EXPECT_EQ(fusion(), 30);

  // Shown once: the next opening neither reports nor shows the guide.
  press(melt().mButtonClose);
  ASSERT_FALSE(melt().isOpen());
  open();
  EXPECT_TRUE(melt().isOpen());
  EXPECT_EQ(guideReports().size(), 1u);
  EXPECT_FALSE(guideBoardShown());
  EXPECT_EQ(guideLayer()->getChildrenCount(), 0u);
}

TEST_F(SmeltGuideTest, AGuideThatIsNotDueLeavesTheOpeningAlone) {
  struct Case {
    const char* name;
    double progress;
    int equipment;
    bool otherGuide;
  };
  const std::vector<Case> cases = {
      {"already shown", kAllGuidesDone, 3, false},
      {"one item of equipment", kForgeGuideDue, 1, false},
      {"another guide is up", kForgeGuideDue, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    self()["guide"] = c.progress;
    guide.initGuide();
    guide.IS_HAVE_GUIDE = c.otherGuide;
    while (static_cast<int>(bagEquip().size()) > c.equipment)
      userInfo->removeEquipByIdAndObj(bagEquip().back()["id"].get<double>(), HOLDER_BAG);
    open();
    EXPECT_TRUE(melt().isOpen());
    EXPECT_TRUE(guideReports().empty());
    EXPECT_EQ(self()["guide"], c.progress);
    EXPECT_FALSE(guideBoardShown());
    EXPECT_FALSE(holdsHand(melt().mButtonMelt));
    melt().EquipMeltLayerExit();
    frame_();
  }
}

TEST_F(SmeltGuideTest, OpeningAgainUnderTheBoardShowsNoSecondBoard) {
  open();
  answerReport();
  open();
  EXPECT_EQ(guideReports().size(), 1u);
  ASSERT_TRUE(guideBoardShown());
  EXPECT_EQ(guideLayer()->getChildrenCount(), 1u);
  closeGuideBoard();
  EXPECT_TRUE(holdsHand(melt().mButtonMelt));
}

// Before, the back key pressed the popup's close button from under the guide: the popup went, and the hand and
// its mask stood on over the home screen with a hole over nothing, taking every touch, the guide flag set.
TEST_F(SmeltGuideTest, TheBackKeyUnderTheHandLeavesThePopupAndTheHandStanding) {
  open();
  answerReport();
  closeGuideBoard();
  ASSERT_TRUE(holdsHand(melt().mButtonMelt));
  ti::pressBack();
  frame_();
  ASSERT_TRUE(melt().isOpen());
  EXPECT_TRUE(holdsHand(melt().mButtonMelt));
  press(melt().mButtonMelt);
  EXPECT_EQ(lastInterface(), "equip/fusion");
  answer(meltReply({1, 2, 3}, 30));
  // With the guide over the back key closes the popup again.
  ti::pressBack();
  frame_();
  EXPECT_FALSE(melt().isOpen());
}

TEST_F(SmeltGuideTest, TheBackKeyUnderTheBoardLeavesThePopupForTheHand) {
  open();
  answerReport();
  ti::pressBack();
  frame_();
  ASSERT_TRUE(melt().isOpen());
  closeGuideBoard();
  EXPECT_TRUE(holdsHand(melt().mButtonMelt));
}

}  // namespace
