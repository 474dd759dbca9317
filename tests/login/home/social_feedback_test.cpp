// Social binding (the panels, the bind and friends requests, and the app request that waits for the player's
// confirmation) and feedback (the greeting, the local history, the reply's effect on the input box).
#include <gtest/gtest.h>

#include "engine/widgets/edit_box.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "home_fixture.h"

namespace hometest {
namespace {

class SocialTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    buildHome();
  }
  engine::Button* popupButton(const std::string& caption) const {
    engine::Node* top = popupTop();
    return top ? uitest::buttonTitled(*top, caption) : nullptr;
  }
  void signIn() {
    fake.finishFacebookLogin("fb-77", "Aldric Stone", "[\"f1\",\"f2\"]");
    social.onFacebookLoginSuccess();
  }
};

TEST_F(SocialTest, PanelFollowsTheLoginReplyAndSignInStartsEitherWay) {
  social.onHomeFbClick();
  ASSERT_NE(social.popup(), nullptr);
  EXPECT_FALSE(social.popup()->layer_fb_home->isVisible());
  EXPECT_TRUE(social.popup()->layer_fb_reward->isVisible());
  EXPECT_EQ(fake.count("fbLogin"), 1u);
  tap(social.popup()->btClose2);
  settle();
  EXPECT_EQ(social.popup(), nullptr);

  data()["isFBBinded"] = true;
  social.onHomeFbClick();
  EXPECT_TRUE(social.popup()->layer_fb_home->isVisible());
  EXPECT_FALSE(social.popup()->layer_fb_reward->isVisible());
  EXPECT_EQ(fake.count("fbLogin"), 2u);
  // The reward panel's button does nothing.
  social.popup()->bt_reward_ok->activate();
  EXPECT_NE(social.popup(), nullptr);
}

TEST_F(SocialTest, BindThenFriendsThenTheConfirmedRequestToTheFirstFriend) {
  social.onHomeFbClick();
  signIn();
  ASSERT_EQ(posts("user/fbbind").size(), 1u);
  EXPECT_EQ(lastItem("user/fbbind", "fbid"), "fb-77");
  EXPECT_EQ(lastItem("user/fbbind", "fbname"), "Aldric Stone");
  // A refused bind still reports the friends.
  answerLast(refused());
  ASSERT_EQ(posts("user/fbfriends").size(), 1u);
  EXPECT_EQ(lastItem("user/fbfriends", "fbids"), "[\"f1\",\"f2\"]");
  answerLast(ok({{"friends", json::array({{{"fbid", "f2"}}, {{"fbid", "f1"}}})}}));
  // Nothing goes out in the player's name before he says so.
  EXPECT_EQ(fake.count("fbSendRequest"), 0u);
  ASSERT_NE(social.requestConfirm(), nullptr);
  tap(popupButton(lan.MultiLan("button_ok")));
  ASSERT_EQ(fake.count("fbSendRequest"), 1u);
  EXPECT_EQ(fake.last("fbSendRequest")->args, (std::vector<std::string>{"f2", kSocialRequestMessage}));
  // The bind changes nothing the popup reads: reopened in this run it shows what the login reply said.
  settle();
  popups()->removeAllChildren();
  social.onHomeFbClick();
  EXPECT_TRUE(social.popup()->layer_fb_reward->isVisible());
  EXPECT_FALSE(social.popup()->layer_fb_home->isVisible());
}

TEST_F(SocialTest, DecliningOrAnEmptyListSendsNoRequest) {
  signIn();
  answerLast(ok());
  answerLast(ok({{"friends", json::array({{{"fbid", "f1"}}})}}));
  tap(popupButton(lan.MultiLan("button_cancel")));
  settle();
  EXPECT_EQ(fake.count("fbSendRequest"), 0u);

  signIn();
  answerLast(ok());
  answerLast(ok({{"friends", json::array()}}));
  EXPECT_EQ(social.requestConfirm(), nullptr);
  signIn();
  answerLast(ok());
  answerLast(refused());
  EXPECT_EQ(social.requestConfirm(), nullptr);
  EXPECT_EQ(fake.count("fbSendRequest"), 0u);
}

TEST_F(SocialTest, BindingRunsWithThePopupClosed) {
  social.onHomeFbClick();
  tap(social.popup()->btClose1);
  settle();
  signIn();
  EXPECT_EQ(posts("user/fbbind").size(), 1u);
}

class FeedbackTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    buildHome();
  }
  std::vector<std::string> historyTexts() const {
    std::vector<std::string> out;
    for (const auto& item : feedback.popup()->history())
      if (item.size) out.push_back(item.str);
    return out;
  }
};

TEST_F(FeedbackTest, GreetingThenEveryLineSentUnderThePlayersName) {
  frame->seams.onFeedbackBtnClick();
  ASSERT_NE(feedback.popup(), nullptr);
  FeedbackLayer& f = *feedback.popup();
  EXPECT_EQ(historyTexts(),
            (std::vector<std::string>{lan.MultiLan("feedback_name_system"), lan.MultiLan("feedback_first_word")}));
  EXPECT_EQ(f.history()[0].color, COLOR_RED);
  EXPECT_EQ(f.input->getMaxLength(), kFeedbackMaxLength);
  EXPECT_EQ(f.input->getPlaceholder(), lan.MultiLan("feedback_input_placeholder"));

  tap(f.btnSend);
  EXPECT_TRUE(posts("feedback/addmsg").empty());
  EXPECT_EQ(historyTexts().size(), 2u);

  f.input->setText("The arena timer froze");
  tap(f.btnSend);
  EXPECT_EQ(lastItem("feedback/addmsg", "msg"), "The arena timer froze");
  // The line is in the history before the reply.
  EXPECT_EQ(historyTexts().size(), 4u);
  answerLast(refused());
  EXPECT_EQ(f.input->getText(), "The arena timer froze");
  tap(f.btnSend);
  answerLast(ok());
  EXPECT_EQ(f.input->getText(), "");
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{lan.MultiLan("feedback_name_system"),
                                                      lan.MultiLan("feedback_first_word"), "Aldric",
                                                      "The arena timer froze", "Aldric", "The arena timer froze"}));
}

TEST_F(FeedbackTest, TheHistoryOpensAtItsTopAndThenFollowsTheLastLine) {
  feedback.onFeedbackBtnClick();
  FeedbackLayer& f = *feedback.popup();
  auto view = [&f] {
    auto views = uitest::nodesOf<engine::ScrollView>(*f.lyHistoryLabel);
    return views.empty() ? nullptr : views.front();
  };
  ASSERT_NE(view(), nullptr);
  const float viewHeight = view()->getViewSize().height;
  EXPECT_FLOAT_EQ(view()->getContentOffset().y, viewHeight - view()->getContainer()->getContentSize().height);
  for (int i = 0; i < 12; ++i) {
    f.input->setText("Line " + std::to_string(i) + " of a long report about the arena");
    tap(f.btnSend);
    answerLast(ok());
  }
  ASSERT_NE(view(), nullptr);
  EXPECT_GT(view()->getContainer()->getContentSize().height, viewHeight);
  EXPECT_EQ(view()->getContentOffset(), view()->maxContainerOffset());
}

TEST_F(FeedbackTest, ReopeningStartsWithTheGreetingAlone) {
  feedback.onFeedbackBtnClick();
  feedback.popup()->input->setText("hello");
  tap(feedback.popup()->btnSend);
  tap(feedback.popup()->btnBack);
  settle();
  EXPECT_EQ(feedback.popup(), nullptr);
  feedback.onFeedbackBtnClick();
  EXPECT_EQ(historyTexts().size(), 2u);
}

}  // namespace
}  // namespace hometest
