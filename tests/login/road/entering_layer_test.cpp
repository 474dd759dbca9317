// The entering screen: its four steps, the bar without easing, and the end that hands over to the main frame.
#include "support/reply_builders.h"
#include "login/road/entering_layer.h"

#include <gtest/gtest.h>

#include "login_fixture.h"

namespace {

using logintest::LoginTest;
using logintest::loginReply;
using logintest::server;
using nlohmann::json;

// Drives the entering screen through the login fixture and reads back its label, its bar and
// whether it is shown. The fixture class opens the screen the way the login road does, with a
// guest login, its reply and a press on the start button. A test then either writes percent or
// answers the pending request, and steps the fake clock before it reads the label and the bar.
TEST(EnteringSteps, OnlyTheFourStepsHaveTexts) {
  EXPECT_EQ(GameEnteringLayer::stepTextKey(10), "GEL_explain_1");
  EXPECT_EQ(GameEnteringLayer::stepTextKey(40), "GEL_explain_2");
  EXPECT_EQ(GameEnteringLayer::stepTextKey(75), "GEL_explain_3");
  EXPECT_EQ(GameEnteringLayer::stepTextKey(100), "GEL_explain_4");
  for (int other : {0, 1, 11, 50, 99, 101}) EXPECT_EQ(GameEnteringLayer::stepTextKey(other), "") << other;
}

class EnteringScreen : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    openLogin(native::kSdkNone, kLoginTypeGuest);
    // The reply has to come before the press, because entering the game sends the token and the
    // server id that it brings.
    answer(loginReply(json::array({server(1, "Alpha")})));
    press(login().mLoginEnterGameBtn);
    layoutText = entering().stringLabel->getString();
  }
  std::string layoutText;
};

TEST_F(EnteringScreen, TheBarJumpsFromStepToStep) {
  GameEnteringLayer& e = entering();
  step(0.1);
  EXPECT_EQ(e.stringLabel->getString(), layoutText);
  EXPECT_FALSE(layoutText.empty());
  const std::pair<int, const char*> steps[] = {{10, "GEL_explain_1"}, {40, "GEL_explain_2"}, {75, "GEL_explain_3"}};
  for (const auto& [value, key] : steps) {
    e.percent = value;
    // One frame is enough to reach the full value; an eased bar would still lag behind here.
    step(1.0 / 60);
    EXPECT_FLOAT_EQ(e.progressBar->getPercentage(), static_cast<float>(value));
    EXPECT_EQ(e.stringLabel->getString(), text(key));
  }
  // A value between the steps moves the bar and leaves the text.
  e.percent = 60;
  step(1.0 / 60);
  EXPECT_FLOAT_EQ(e.progressBar->getPercentage(), 60);
  // The value 60 has no text key, so the text of 75 stays even though the bar went back.
  EXPECT_EQ(e.stringLabel->getString(), text("GEL_explain_3"));
}

TEST_F(EnteringScreen, TheBarTakesThePlaceOfItsStandIn) {
  GameEnteringLayer& e = entering();
  EXPECT_EQ(e.progresssprite, nullptr);
  EXPECT_EQ(e.progressBar->getParent(), e.percentLayer);
  EXPECT_EQ(e.progressBar->getSpriteFrameName(), "pic_enterloading02.png");
  EXPECT_EQ(e.progressBar->getDirection(), engine::BarDirection::LeftToRight);
  EXPECT_EQ(e.topNode->getLocalZOrder(), 1);
}

TEST_F(EnteringScreen, TheFinishStaysForAMomentThenGivesWayToTheFrame) {
  GameEnteringLayer& e = entering();
  e.GameEnteringFinish();
  step(1.0 / 60);
  EXPECT_EQ(e.stringLabel->getString(), text("GEL_explain_4"));
  EXPECT_FLOAT_EQ(e.progressBar->getPercentage(), 100);
  // With the frame before it, about 0.52 seconds have passed since the finish; the next step makes
  // it about 0.72, so the hand-over must fall between the two.
  step(0.5);
  EXPECT_TRUE(e.shown());
  step(0.2);
  EXPECT_FALSE(e.shown());
  EXPECT_FALSE(login().screenAlive());
}

TEST_F(EnteringScreen, TheWholeRoadEndsOnTheFrameOnTheHomeTab) {
  answer({{"ret", 0}, {"msg", "ok"}});
  EXPECT_EQ(entering().percent, GameEnteringLayer::REQUEST_USER_INFO);
  answer(testing_support::userInfoReply(9, "Old Hand", 1, 2, 12));
  EXPECT_EQ(entering().percent, GameEnteringLayer::PREPARE_USER_INFO);
  std::vector<std::string> screens;
  engine::setScreenShownHandler([&](const std::string& name) { screens.push_back(name); });
  step(0.03);
  EXPECT_TRUE(frame().built());
  EXPECT_EQ(entering().percent, GameEnteringLayer::GENERATE_BAG_INFO);
  step(1.0);
  // The handler holds a reference to the local list, so it must be gone before the test returns.
  engine::setScreenShownHandler({});
  EXPECT_FALSE(entering().shown());
  EXPECT_FALSE(login().screenAlive());
  ASSERT_NE(frame().UI_LAYER, nullptr);
  EXPECT_TRUE(frame().UI_LAYER->isVisible());
  EXPECT_EQ(frame().tabs.shownTab(), 1);
  EXPECT_NE(std::find(screens.begin(), screens.end(), "frame"), screens.end());
}

}  // namespace
