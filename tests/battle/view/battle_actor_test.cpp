#include "battle/view/battle_actor.h"

#include <gtest/gtest.h>

#include "engine/widgets/label.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/sprite.h"
#include "ui/ui_fixture.h"

namespace {

class ActorTest : public uitest::UiTest {
 protected:
  BattleActor& make(int type, double maxHp = 100, double maxSp = 50, const std::string& side = "left") {
    ActorLooks looks{[this](const std::string& k) { return lan.MultiLan(k); }, 9};
    auto* a = scene->addChild(std::make_unique<BattleActor>(side, type, looks));
    a->setMaxHp(maxHp);
    a->setMaxSp(maxSp);
    return *a;
  }
  static std::vector<std::string> floating(BattleActor& a) {
    std::vector<std::string> out;
    for (auto* l : uitest::nodesOf<engine::BitmapLabel>(a)) out.push_back(l->getFontName() + " " + l->getString());
    return out;
  }
  static bool hitPlaying(BattleActor& a) { return a.hitSprite->isVisible(); }
};

TEST_F(ActorTest, HpChangesFloatTheirNumberAndRedraw) {
  struct Case {
    double delta;
    bool crit;
    std::string floated;
    bool hit;
    std::string label;
    float bar;
    bool dead;
  };
  const Case cases[] = {
      {0, false, "hpnumber +0", false, "100/100", 100, false},
      {30, false, "hpnumber +30", false, "130/100", 100, false},  // healed beyond the maximum: a full bar
      {-40, false, "hurtnumber -40", true, "60/100", 60, false},
      {-40, true, "critnumber -40", true, "60/100", 60, false},
      {-150, false, "hurtnumber -150", true, "0/100", 0, true},
  };
  for (const Case& c : cases) {
    BattleActor& a = make(1);
    a.hpChange(c.delta, c.crit);
    EXPECT_EQ(floating(a), std::vector<std::string>{c.floated}) << c.delta;
    EXPECT_EQ(hitPlaying(a), c.hit) << c.delta;
    EXPECT_EQ(a.hpLabel->getString(), c.label) << c.delta;
    EXPECT_FLOAT_EQ(a.hpBar->getPercentage(), c.bar) << c.delta;
    EXPECT_EQ(a.deathSprite->isVisible(), c.dead) << c.delta;
  }
}

TEST_F(ActorTest, AFighterHealedAboveZeroLosesTheDeathMark) {
  BattleActor& a = make(4);
  a.hpChange(-120, false);
  EXPECT_TRUE(a.deathSprite->isVisible());
  a.hpChange(50, false);
  EXPECT_FALSE(a.deathSprite->isVisible());
  EXPECT_EQ(a.hpLabel->getString(), "30/100");
}

TEST_F(ActorTest, MpBarsBelongToPlayersOnly) {
  struct Case {
    int type;
    bool bar;
  };
  for (Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
    BattleActor& a = make(c.type);
    EXPECT_EQ(a.spBar != nullptr, c.bar) << c.type;
    a.useSkill(20);
    EXPECT_EQ(*a.sp, c.bar ? 30 : 50) << c.type;
    a.spChange(5);  // a gain floats its number with or without a bar
    EXPECT_EQ(floating(a), std::vector<std::string>{"spnumber +5"}) << c.type;
    a.spChange(-5);
    EXPECT_EQ(floating(a).size(), 1u) << c.type;  // a loss floats nothing
  }
}

TEST_F(ActorTest, AMaximumOfZeroDrawsAnEmptyBar) {
  BattleActor& a = make(1, 0, 0);
  a.hpChange(10, false);
  a.spChange(10);
  EXPECT_FLOAT_EQ(a.hpBar->getPercentage(), 0);
  EXPECT_FLOAT_EQ(a.spBar->getPercentage(), 0);
  EXPECT_EQ(a.hpLabel->getString(), "10/0");
}

TEST_F(ActorTest, StatesCountDownOncePerRoundAndOnTheirOwnTicks) {
  BattleActor& a = make(1);
  a.AddState(3, 2);
  a.AddState(16, 2);
  a.AddState(3, 1);  // shorter: changes nothing
  ASSERT_EQ(a.state.size(), 2u);
  EXPECT_EQ(a.state[0].round, 2);
  a.ReduceRound(1);
  a.ReduceRound(1);  // acting twice in a round counts once
  EXPECT_EQ(a.state[0].round, 1);
  EXPECT_EQ(a.state[1].round, 2);  // 16 counts only through its own ticks
  a.deleteState(16);
  EXPECT_EQ(a.state[1].round, 1);
  a.ReduceRound(2);  // state 3 runs out and leaves the line at once
  ASSERT_EQ(a.state.size(), 1u);
  EXPECT_EQ(a.state[0].state, 16);
  EXPECT_EQ(a.stateText, "[" + lan.MultiLan("BA_buffName_16") + "1]");
  a.AddState(16, 4);
  a.updateState();
  EXPECT_EQ(a.state[0].round, 4);
}

TEST_F(ActorTest, BuffsWithoutANameStillShowTheirRounds) {
  BattleActor& a = make(3);
  for (int id : {9, 10, 0, 25}) a.AddState(id, 2);
  a.updateState();
  EXPECT_EQ(a.stateText, "[2][2][2][2]");
  EXPECT_EQ(buffDisplayName(9, {}), "");
  EXPECT_EQ(buffDisplayName(12, {}), "BA_buffName_12");
}

// A fight naming ever new state ids keeps at most kActorStatesMost of them; a known state still takes its
// new duration.
TEST_F(ActorTest, AFighterCarriesABoundedNumberOfStates) {
  BattleActor& a = make(3);
  for (int id = 1; id <= 5000; ++id) a.AddState(id, 2);
  EXPECT_EQ(a.state.size(), kActorStatesMost);
  a.AddState(1, 9);
  EXPECT_EQ(a.state.front().round, 9);
}

TEST_F(ActorTest, TheRightSideMirrorsTheLeft) {
  BattleActor& left = make(1);
  BattleActor& right = make(1, 100, 50, "right");
  EXPECT_FLOAT_EQ(left.headSprite->getPosition().x, 120 - 130);
  EXPECT_FLOAT_EQ(right.headSprite->getPosition().x, 120 + 130);
  EXPECT_EQ(right.hpBar->getDirection(), engine::BarDirection::RightToLeft);
  auto& odd = *scene->addChild(std::make_unique<BattleActor>("middle", 1, ActorLooks{}));
  EXPECT_EQ(odd.getChildrenCount(), 0u);
  // An empty widget takes its calls and draws nothing: no floating number, no miss, no state line.
  odd.hpChange(-5, true);
  odd.hpChange(7, false);
  odd.spChange(3);
  odd.noteMiss();
  odd.AddState(12, 2);
  odd.updateState();
  EXPECT_EQ(odd.getChildrenCount(), 0u);
  EXPECT_EQ(odd.hp, std::optional<double>(-5 + 7)) << "the values still count";
}

// A number or a miss starts at 30 % of the widget's width and 20 % of its height, on either side, waits 0.2 s,
// rises by 75 % of the widget's height over 1 s, stays there 1 s and goes.
TEST_F(ActorTest, FloatingNumbersStartAndRiseByTheWidgetsBox) {
  struct Case {
    const char* side;
    double delta;  // 0: a miss
    bool crit;
  };
  const Case cases[] = {{"left", -5, false}, {"right", -98765, true}, {"right", 12, false}, {"left", 0, false}};
  const float startX = ACTOR_SIZE.width * 0.3f;
  const float startY = ACTOR_SIZE.height * 0.2f;
  const float top = startY + ACTOR_SIZE.height * 0.75f;
  for (const Case& c : cases) {
    BattleActor& a = make(1, 100000, 50, c.side);
    if (c.delta == 0)
      a.noteMiss();
    else
      a.hpChange(c.delta, c.crit);
    engine::Node* floated = nullptr;
    for (const auto& child : a.getChildren())
      if (child->getLocalZOrder() == 10) floated = child.get();
    ASSERT_NE(floated, nullptr) << c.side << " " << c.delta;
    engine::WeakHandle<engine::Node> alive(floated);
    struct Step {
      double after;  // seconds since the last step
      float y;
    };
    // Each instant is taken half a frame away from the ends of the moves, so that no step depends on which side
    // of an end a frame falls.
    const Step steps[] = {{0, startY}, {0.19, startY}, {0.52, (startY + top) / 2}, {0.5, top}, {0.9, top}};
    for (const Step& s : steps) {
      run(s.after);
      ASSERT_TRUE(alive) << c.side << " " << c.delta;
      EXPECT_NEAR(floated->getPosition().x, startX, 0.01f) << c.side << " " << c.delta;
      EXPECT_NEAR(floated->getPosition().y, s.y, 1.5f) << c.side << " " << c.delta << " at " << s.after;
    }
    run(0.2);
    EXPECT_FALSE(alive) << "gone 2.2 s after it came: " << c.side << " " << c.delta;
  }
}

TEST_F(ActorTest, FloatingNumbersGoAway) {
  BattleActor& a = make(1);
  a.hpChange(-3, false);
  run(2.5);
  EXPECT_TRUE(floating(a).empty());
  EXPECT_FALSE(a.hitSprite->isVisible());
}

}  // namespace
