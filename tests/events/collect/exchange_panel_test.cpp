// Collect and exchange: the tab strip, the needs and rewards of the chosen group, the exchange with its check on
// the device, the order in which a reply's uses and gains reach the bag, and the list row's dot.
#include "events/collect/exchange_panel.h"

#include <gtest/gtest.h>

#include "engine/widgets/scale9_sprite.h"
#include "events/events_fixture.h"
#include "items/icon/bag_item.h"

namespace {

using eventstest::EventsTest;
using nlohmann::json;

TEST(ExchangeTabs, SideBySideCentredOnTheStrip) {
  EXPECT_EQ(exchangeTabX(1, 3), 170);
  EXPECT_EQ(exchangeTabX(2, 3), 300);
  EXPECT_EQ(exchangeTabX(3, 3), 430);
  const float four[] = {105, 235, 365, 495};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(exchangeTabX(i, 4), four[i - 1]) << i;
}

class ExchangeTest : public EventsTest {
 protected:
  void open() {
    start();
    tap(showRow(ACT_KIND_EXC));
  }
  engine::Button* tabButton(int i) const {
    return dynamic_cast<engine::Button*>(
        eventstest::named(*exchange->mActExcBtnLayer, "actExcTab" + std::to_string(i)));
  }
  bool dotted(int i) const { return eventstest::named(*tabButton(i), "mark") != nullptr; }
  double amountOf(double propId) {
    double sum = 0;
    for (const json& s : data()["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  void exchangeWith(const json& use, const json& items) {
    tap(exchange->mActExcButton);
    ASSERT_EQ(lastInterface(), "activity/exchange");
    answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"items", items}, {"use", use}}}});
  }
};

// The rewards of a group, icon, name and count, stand inside their plate, clear of its border (the "xN" line sat on
// the plate's lower border).
TEST_F(ExchangeTest, TheRewardsStandInsideTheirPlate) {
  open();
  engine::Node* plate = nullptr;
  for (engine::Scale9Sprite* s : uitest::nodesOf<engine::Scale9Sprite>(*panelOf(ACT_KIND_EXC)))
    if (s->getContentSize() == engine::Size(560, 140)) plate = s;
  ASSERT_NE(plate, nullptr);
  const engine::Rect outer = plate->getWorldBoundingBox();
  const engine::Rect inner{outer.minX() + 12, outer.minY() + 12, outer.size.width - 24, outer.size.height - 24};
  std::vector<engine::Node*> parts;
  for (engine::Label* label : uitest::nodesOf<engine::Label>(*exchange->mActExcRewardLayer))
    if (!label->getString().empty()) parts.push_back(label);
  for (BagItem* icon : uitest::nodesOf<BagItem>(*exchange->mActExcRewardLayer)) parts.push_back(icon);
  ASSERT_GE(parts.size(), 3u);
  for (engine::Node* part : parts) {
    const engine::Rect box = part->getWorldBoundingBox();
    EXPECT_GE(box.minY(), inner.minY()) << part->getName();
    EXPECT_LE(box.maxY(), inner.maxY()) << part->getName();
  }
}

TEST_F(ExchangeTest, TheStripHasATabPerGroupWithTheChosenOneDisabledAndDotsOnCompleteGroups) {
  open();
  EXPECT_TRUE(panelOf(ACT_KIND_EXC)->isVisible());
  for (int i = 1; i <= 3; ++i) {
    ASSERT_NE(tabButton(i), nullptr) << i;
    EXPECT_EQ(tabButton(i)->getPositionX(), exchangeTabX(i, 3));
  }
  EXPECT_FALSE(tabButton(1)->isEnabled());
  EXPECT_TRUE(tabButton(2)->isEnabled());
  EXPECT_TRUE(dotted(1));
  EXPECT_TRUE(dotted(2));
  EXPECT_FALSE(dotted(3));
  tap(tabButton(3));
  EXPECT_EQ(exchange->chosen, 3);
  auto* count = dynamic_cast<engine::Label*>(eventstest::named(*exchange->mActExcCollectLayer, "collectCount1"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->getString(), "1/3");
  EXPECT_EQ(count->getColor(), COLOR_RED);
}

TEST_F(ExchangeTest, AGroupTheBagCannotPayIsRefusedOnTheDevice) {
  open();
  tap(tabButton(3));
  const size_t before = posts();
  tap(exchange->mActExcButton);
  EXPECT_EQ(posts(), before);
  EXPECT_TRUE(noted("GAL_need_exchange_prop"));
}

TEST_F(ExchangeTest, TheUsedPropsLeaveTheBagBeforeTheGainsSoNothingIsTakenTwice) {
  open();
  tap(tabButton(2));
  // 8 held in two stacks (5 and 3); the group takes 4 from the first and gives 1 back to it: the server's new
  // record of that stack holds 2. Gains first would take the 4 from the new record and the next stack.
  exchangeWith(json::array({{{"prop_id", 100700}, {"num", 4}}}),
               json::array({{{"prop_id", 100700}, {"num", 1}, {"obj", {{"id", 2}, {"prop_id", 100700}, {"amount", 2}}}},
                            {{"prop_id", 100001}, {"num", 20}}}));
  EXPECT_EQ(lastItem("id"), "7");
  EXPECT_EQ(amountOf(100700), 5);
  EXPECT_EQ(self()["cash"], 880);
  EXPECT_EQ(exchange->chosen, 2);  // the chosen group stays chosen
}

TEST_F(ExchangeTest, TheRowDotStaysWhileAnotherGroupIsCompleteAndGoesWhenNoneIs) {
  data()["bag_prop"][2]["amount"] = 2;  // 7 of prop 100700 in two stacks: group 2 can go once
  open();
  const int pos = registry.position(ACT_KIND_EXC);
  ASSERT_NE(registry.noteNode(pos), nullptr);
  // Group 1 spent: group 2 is still complete.
  exchangeWith(json::array({{{"prop_id", 100300}, {"num", 2}}}), json::array({{{"prop_id", 100002}, {"num", 5000}}}));
  EXPECT_EQ(lastItem("idx"), "1");
  EXPECT_TRUE(registry.canReward(pos));
  EXPECT_NE(registry.noteNode(pos), nullptr);
  tap(tabButton(2));
  exchangeWith(json::array({{{"prop_id", 100700}, {"num", 4}}}), json::array());
  EXPECT_FALSE(registry.canReward(pos));
  EXPECT_EQ(registry.noteNode(pos), nullptr);
}

// The removal takes a need across the prop's stacks, so the needs, the tab dots and the check before sending
// count every stack: 4 + 2 held covers 5.
TEST_F(ExchangeTest, ANeedIsCountedOverEveryStackOfItsProp) {
  data()["bag_prop"][0]["amount"] = 1;  // group 1 incomplete: only group 2 can be
  data()["bag_prop"][1]["amount"] = 4;
  data()["bag_prop"][2]["amount"] = 2;
  data()["activity"]["exchange"]["info"][1]["prop"][0]["num"] = 5;
  open();
  EXPECT_TRUE(dotted(2));
  tap(tabButton(2));
  auto* count = dynamic_cast<engine::Label*>(eventstest::named(*exchange->mActExcCollectLayer, "collectCount1"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->getString(), "6/5");
  EXPECT_NE(count->getColor(), COLOR_RED);
  const size_t before = posts();
  tap(exchange->mActExcButton);
  ASSERT_EQ(posts(), before + 1);
  EXPECT_EQ(lastInterface(), "activity/exchange");
}

TEST_F(ExchangeTest, ARefusedExchangeChangesNothing) {
  open();
  tap(exchange->mActExcButton);
  answer({{"ret", 1015}, {"msg", "not enough items"}});
  EXPECT_EQ(amountOf(100300), 2);
  EXPECT_TRUE(registry.canReward(registry.position(ACT_KIND_EXC)));
}

TEST_F(ExchangeTest, TheChosenGroupSurvivesLeavingAndReopening) {
  open();
  tap(tabButton(3));
  tap(eventstest::named(*panelOf(ACT_KIND_EXC), "btnActExcBack"));
  tap(showRow(ACT_KIND_EXC));
  EXPECT_FALSE(tabButton(3)->isEnabled());
  EXPECT_TRUE(tabButton(1)->isEnabled());
}

}  // namespace
