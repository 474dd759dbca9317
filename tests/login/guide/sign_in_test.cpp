// The seven-day sign-in on the main frame: the popup's states, a sign-in press with its reply, and the home mark.
// Also the headless pictures of the sign-in popup and of the guide's popup and hand, compared with
// tests/reference/login/guide/.
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "guide_fixture.h"
#include "support/reference_image.h"
#include "ui/toolkit/text_helpers.h"

namespace guidetest {
namespace {

using engine::Vec2;

// Each test writes the sign-in state into the player document, builds the frame, opens the popup
// through the home button and reads the popup's own nodes. A sign-in press only queues a request;
// nothing in the document, the ticks or the home mark is expected to change until the test answers
// it with answerLast. The document is what lasts: popups come and go, and each new one takes its
// ticks and button state from sign_day.
class SignInTest : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    // 7 * 2^20 = 7340032 sets bits 20, 21 and 22, the done flags of chains A, B and C. It has to
    // be in place before start() builds the frame, since the build is what puts up an intro.
    self()["guide"] = 7 * 1048576.0;  // no chain intro over the frame
  }
  // sign_day goes in before the build because the home mark is checked straight after start(),
  // with no further step. Tests that need another state later overwrite sign_day themselves
  // instead of building again.
  void start(double days, bool signedToday) {
    data()["sign_day"] = {{"days", days}, {"is_sign", signedToday}};
    buildFrame();
    // The frame layout binds the home sign-in button to "onHomeSignClick" of its callback table.
    auto* home = dynamic_cast<engine::Button*>(node("mHomeSignButton"));
    // The handler is looked up at the press, not here, and the result is dereferenced unchecked,
    // so the frame must have a handler under this name by then.
    home->setOnTouchUpInside([this](engine::Button& b) { (*frame->QuorLayer.findHandler("onHomeSignClick"))(b); });
  }
  // Returns null if the press opened no popup. The pointer holds only until that popup closes, so
  // a test that reopens it must take the new one.
  SignLayer* open() {
    tap(node("mHomeSignButton"));
    return signIn.popup();
  }
  // Days count from 1 and slots from 0: day 4 is ly_gou[3]. A day outside 1 to kSignDayCount would
  // index past the slots.
  static bool ticked(const SignLayer& s, int day) {
    return !uitest::spritesWithFrame(*s.ly_gou[day - 1], kSignTickFrame).empty();
  }
  std::vector<int> tickedDays(const SignLayer& s) const {
    std::vector<int> out;
    for (int d = 1; d <= kSignDayCount; ++d)
      if (ticked(s, d)) out.push_back(d);
    return out;
  }
  bool homeMarked() const { return node("mHomeSignButton")->getChildByTag(GUIDE_EFFECT_TAG) != nullptr; }
  // A success reply with a single gain. The tests expect the amount of prop 100002 to land in the
  // player's "gold" field, although the parameter is called silver.
  json granted(double silver) const {
    return {{"ret", 0}, {"msg", "ok"}, {"data", {{"items", json::array({{{"prop_id", 100002}, {"num", silver}}})}}}};
  }
};

TEST_F(SignInTest, ThePopupShowsTheSevenDaysAndTicksThoseSigned) {
  start(3, false);
  EXPECT_TRUE(homeMarked());
  SignLayer* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"onClickSign"});
  EXPECT_EQ(s->root->getParent(), popups());
  EXPECT_EQ(s->lb_sign_title->getString(), lan.MultiLan("sign_title"));
  EXPECT_EQ(s->btClose->getTitle(), lan.MultiLan("button_close"));
  EXPECT_EQ(s->btSign->getTitle(), lan.MultiLan("button_sign"));
  EXPECT_TRUE(s->btSign->isEnabled());
  EXPECT_EQ(tickedDays(*s), (std::vector<int>{1, 2, 3}));
  // Day 1 is ticked here, and its shade must be the slot's first child for this cast to succeed.
  auto* shade = dynamic_cast<engine::ColorLayer*>(s->ly_gou[0]->getChildren().front().get());
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(shade->getOpacity(), kSignTickShadeOpacity);
  EXPECT_EQ(shade->getContentSize(), s->ly_gou[0]->getContentSize());

  for (int i = 0; i < kSignDayCount; ++i) {
    const SignDayReward& r = kSignDayRewards[i];
    const json* row = gameData.getPropDataTable(r.propId);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(s->itemSp[i]->getSpriteFrameName(), "prop_" + jsonx::numberText(r.propId) + ".png");
    EXPECT_EQ(s->lb_item_name[i]->getString(), lan.MultiLan((*row)["name"].get<std::string>()));
    EXPECT_EQ(s->lb_item_desc[i]->getString(), lan.MultiLan((*row)["desc"].get<std::string>()));
    EXPECT_EQ(s->lb_item_num[i]->getString(), "X" + jsonx::numberText(r.amount));
    // The amount follows the name with a gap of 7: a name at x 100 that is 60 wide puts it at 167.
    EXPECT_FLOAT_EQ(s->lb_item_num[i]->getPositionX(),
                    s->lb_item_name[i]->getPositionX() + s->lb_item_name[i]->getContentSize().width + 7);
  }
  // The loop builds its expected text with the same numberText, so only this literal would catch a
  // change in how large amounts are written.
  EXPECT_EQ(s->lb_item_num[0]->getString(), "X100000");

  tap(s->btClose);
  EXPECT_EQ(signIn.popup(), nullptr);
}

TEST_F(SignInTest, ASuccessfulSignTicksTheNextDayAndGrantsWhatTheReplySays) {
  start(3, false);
  SignLayer* s = open();
  const double gold = self()["gold"].get<double>();
  tap(s->btSign);
  EXPECT_EQ(events.back(), "SignIn_SignIn");
  ASSERT_EQ(posts("sign/signreward").size(), 1u);
  answerLast(granted(777));  // not the day table's amount
  EXPECT_EQ(tickedDays(*s), (std::vector<int>{1, 2, 3, 4}));
  // Slot 3 is day 4, the one just signed. The scale has to be read before any time runs, as the
  // tick starts at five times its size and shrinks.
  engine::Node* mark = uitest::spritesWithFrame(*s->ly_gou[3], kSignTickFrame).front();
  EXPECT_FLOAT_EQ(mark->getScale(), 5.0f);
  run(0.25);
  EXPECT_FLOAT_EQ(mark->getScale(), 1.0f) << "the tick shrinks in within 0.2 s";
  EXPECT_EQ(self()["gold"].get<double>(), gold + 777);
  EXPECT_EQ(data()["sign_day"]["days"], 4);
  EXPECT_EQ(data()["sign_day"]["is_sign"], true);
  EXPECT_FALSE(s->btSign->isEnabled());
  EXPECT_FALSE(homeMarked());

  tap(s->btClose);
  // The second popup is built from the document, which shows that the new day was stored and not
  // merely drawn on the first one.
  s = open();
  EXPECT_EQ(tickedDays(*s), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(s->btSign->isEnabled());
}

TEST_F(SignInTest, StatesAtOpening) {
  struct Case {
    double days;
    bool signedToday;
    std::vector<int> ticks;
  };
  const Case cases[] = {
      {0, false, {}}, {2, true, {1, 2}}, {7, true, {1, 2, 3, 4, 5, 6, 7}}, {5, false, {1, 2, 3, 4, 5}},
      // Counts no int holds read as none; the largest that one holds still ticks only the seven slots.
      {1e300, false, {}}, {-1e300, false, {}}, {2147483648.0, false, {}},
      {2147483647.0, false, {1, 2, 3, 4, 5, 6, 7}}};
  // One frame serves all the cases. Each changes sign_day and opens a fresh popup, so the close at
  // the end of the loop body is needed for the next state to show.
  start(0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "days " << c.days << (c.signedToday ? ", signed today" : ""));
    data()["sign_day"] = {{"days", c.days}, {"is_sign", c.signedToday}};
    SignLayer* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(tickedDays(*s), c.ticks);
    EXPECT_EQ(s->btSign->isEnabled(), !c.signedToday);
    tap(s->btClose);
  }
}

TEST_F(SignInTest, SignedTodayTheHomeButtonCarriesNoMark) {
  start(2, true);
  EXPECT_FALSE(homeMarked());
}

TEST_F(SignInTest, SigningPastTheSeventhDayTicksNoSlotButStillGrants) {
  start(7, false);
  SignLayer* s = open();
  const double gold = self()["gold"].get<double>();
  tap(s->btSign);
  answerLast(granted(100));
  EXPECT_EQ(tickedDays(*s).size(), 7u);
  size_t marks = 0;
  // tickedDays only tells whether a slot has a tick at all; adding up the sprites also catches a
  // second tick laid over an existing one.
  for (engine::Node* area : s->ly_gou) marks += uitest::spritesWithFrame(*area, kSignTickFrame).size();
  EXPECT_EQ(marks, 7u) << "no eighth tick, and no second tick on a day";
  EXPECT_EQ(self()["gold"].get<double>(), gold + 100);
  EXPECT_EQ(data()["sign_day"]["days"], 8);
  EXPECT_EQ(data()["sign_day"]["is_sign"], true);
  EXPECT_FALSE(s->btSign->isEnabled());
}

TEST_F(SignInTest, ARefusedOrDroppedSignChangesNothing) {
  start(1, false);
  SignLayer* s = open();
  // A copy, not a reference, so the comparison after the reply can notice a change.
  const json before = data()["sign_day"];
  tap(s->btSign);
  answerLast({{"ret", 7}, {"msg", "no"}});
  EXPECT_EQ(data()["sign_day"], before);
  EXPECT_TRUE(s->btSign->isEnabled());
  EXPECT_EQ(tickedDays(*s), std::vector<int>{1});
  EXPECT_TRUE(homeMarked());

  rig.path->NetWorkLock = true;  // another request is in flight: the press is dropped
  tap(s->btSign);
  // Still 1: that is the refused request from before, and the dropped press added none. The next
  // press, with the lock off, makes it 2.
  EXPECT_EQ(posts("sign/signreward").size(), 1u);
  EXPECT_TRUE(s->btSign->isEnabled());
  rig.path->NetWorkLock = false;
  tap(s->btSign);
  EXPECT_EQ(posts("sign/signreward").size(), 2u) << "the player may press again";
}

// Before, a grant whose gains could not be read still counted the day: the silver never came and the day was
// gone. A gain list of another kind, or one with an entry that names no prop, applies neither.
TEST_F(SignInTest, AGrantWhoseGainsCannotBeReadCountsNoDay) {
  start(1, false);
  // The first value is a string where a list belongs; the second is a list whose entry has an
  // amount but no prop_id. Both come with ret 0, so the result code alone must not count the day.
  for (const json& items : {json("x"), json::array({{{"num", 5}}})}) {
    SCOPED_TRACE(items.dump());
    SignLayer* s = open();
    ASSERT_NE(s, nullptr);
    const json before = data()["sign_day"];
    const double gold = userInfo->getGold();
    tap(s->btSign);
    answerLast({{"ret", 0}, {"msg", "ok"}, {"data", {{"items", items}}}});
    EXPECT_EQ(data()["sign_day"], before);
    EXPECT_EQ(userInfo->getGold(), gold);
    EXPECT_EQ(tickedDays(*s), std::vector<int>{1});
    EXPECT_TRUE(s->btSign->isEnabled());
    s->onClickClose(*s->btClose);
    // Clears away the closed popup before the next round opens its own; s must not be used after
    // this.
    engine::director().collectGarbage();
  }
}

TEST_F(SignInTest, AGrantThatArrivesAfterThePopupClosedStillCounts) {
  start(2, false);
  SignLayer* s = open();
  tap(s->btSign);
  // The popup goes while its request is still unanswered, so the reply has to update the document
  // and the home mark without reaching for the popup's nodes.
  s->onClickClose(*s->btClose);
  engine::director().collectGarbage();
  answerLast(granted(50));
  EXPECT_EQ(data()["sign_day"]["days"], 3);
  EXPECT_FALSE(homeMarked());
}

// ---- pictures

class GuideScreenshots : public SignInTest {
 protected:
  void SetUp() override {
    SignInTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    // The director holds a plain pointer to a renderer this fixture owns, so it is cleared before
    // the fixture destroys the renderer.
    engine::director().setRenderer(nullptr);
    SignInTest::TearDown();
  }
  // The settle time is part of the picture: tick and hand are animated, so another value can catch
  // them in a different phase and no longer match the reference.
  void shoot(const std::string& name, double settle = 0.05) {
    run(settle);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "login/guide/" + name));
  }
  // The drawn colour at a canvas point (origin bottom left).
  engine::Color3 drawnAt(engine::Vec2 p) {
    auto image = renderer->readPixels();
    EXPECT_TRUE(image.has_value());
    if (!image) return {};
    // Image rows count from the top, canvas points from the bottom: on the 960 high canvas y 6 is
    // row 953. A y of 960 would give row -1, so points must lie inside the canvas.
    const engine::Color4 c = image->pixel(static_cast<int>(p.x), image->height - 1 - static_cast<int>(p.y));
    return {c.r, c.g, c.b};
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(GuideScreenshots, SignInPopup) {
  start(3, false);
  open();
  shoot("sign_in");
}

TEST_F(GuideScreenshots, ChainIntroAndHand) {
  // Undoes the done flags from SetUp, before start() builds the frame, so that chain A's intro
  // comes up.
  self()["guide"] = 0;
  start(0, false);
  shoot("chain_intro");
  // The figure, the board, the arrow and the hand are the guide's own pictures, not placeholders.
  for (const char* name : {"pic_guide_npc.png", "pic_guide_board.png", "pic_guide_next.png", "pic_hand1.png",
                           "pic_hand2.png"})
    EXPECT_NE(engine::SpriteFrameCache::instance().find(name), nullptr) << name;
  // The text area's edges hold no text; there the board shows, and both text colours read clearly on it.
  engine::Node* area = guideLayer()->findDescendant("ly_desc");
  ASSERT_NE(area, nullptr);
  const engine::Vec2 origin = area->convertToWorldSpace({0, 0});
  const engine::Size size = area->getContentSize();
  for (engine::Vec2 at : {origin + engine::Vec2(6, 6), origin + engine::Vec2(size.width - 6, 6),
                          origin + engine::Vec2(6, size.height - 6),
                          origin + engine::Vec2(size.width - 6, size.height - 6)}) {
    // Reads what was last drawn, so this loop must stay after the first shoot() and before the
    // popup is closed.
    const engine::Color3 board = drawnAt(at);
    for (engine::Color3 text : kGuideTextColours)
      EXPECT_GE(contrastRatio(text, board), 4.5) << "at " << at.x << "," << at.y << " on (" << int(board.r) << ","
                                                 << int(board.g) << "," << int(board.b) << ")";
  }
  // Closing the intro is what moves chain A to its first step and puts the hand on the equipment
  // tab button.
  closeGuidePopup();
  shoot("hand_on_equipment_tab", 0.5);
}

}  // namespace
}  // namespace guidetest
