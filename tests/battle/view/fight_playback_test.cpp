/*
 * Feeds small fight records to FightPlayback and checks, tick by tick, what reaches the actors,
 * the battle area and the log. InitFightLayer takes the two sides and the rounds of a record and
 * sets up the fighters, the background and one encounter entry; after that each FightStep call
 * plays one tick. Tests of the steps go through the fixture's play helper, while tests of the
 * setup call InitFightLayer directly, because the helper wipes the entry they look at. No clock is
 * involved: a test decides itself how many ticks pass.
 */
#include "battle/view/fight_playback.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "battle/battle_fixture.h"
#include "engine/widgets/label.h"
#include "ui/toolkit/text_helpers.h"

namespace battletest {
namespace {

// The h value becomes the actor's hp and m its sp, so with the defaults a player starts at 100 and
// 50. The t value is the kind of fighter: 1 and 2 are players, 3 a companion, 4 a monster.
json player(const std::string& name, double hp = 100, double mp = 50) {
  return {{"t", 1}, {"i", 1}, {"s", 1}, {"h", hp}, {"m", mp}, {"l", 3}, {"n", name}};
}
json monster(int id, double hp = 80) { return {{"t", 4}, {"i", id}, {"h", hp}, {"m", 0}, {"l", 1}, {"n", "monster_name_x"}}; }

// Holds one playback on the screen of BattleTest. Cases looped within a test share that playback,
// so each play call must fully replace the fight before it.
class PlaybackTest : public BattleTest {
 protected:
  // The texts are handed over as callbacks that return the fixture's own tables, so expected
  // strings built from lan match what the playback writes.
  void SetUp() override {
    BattleTest::SetUp();
    FightTexts texts;
    texts.lan = [this] { return &lan; };
    texts.gameData = [this] { return &gameData; };
    playback = std::make_unique<FightPlayback>(*screen, texts);
    playback->onEnded = [this] { ++ended; };
  }
  // Members are destroyed only after TearDown has returned, so without this reset the playback
  // would outlive the base's teardown of what it was built on.
  void TearDown() override {
    playback.reset();
    BattleTest::TearDown();
  }
  // A fight of `left` against `right` with the given rounds.
  void play(json rounds, json left = json::array({player("Me")}), json right = json::array({monster(11)}),
            double win = 1) {
    // Clearing after the setup drops the encounter entry, so a log size of 1 in a test means one
    // line from the steps. The ended counter is left as it is.
    playback->InitFightLayer({{"a", {left, right}}, {"b", rounds}, {"s", 1}}, win);
    screen->log.clear();
  }
  // Both indices count from 0. In a step the sides k and n also count from 0, but the members i
  // and o count from 1: n 1 with o 1 is actor(1, 0).
  BattleActor& actor(int team, int member) { return *playback->FightActor()[team][member]; }
  // Returns the number of the tick that ended the record, counted from 1, or -1 if the limit
  // passes first, so a record that never ends fails the test instead of hanging it. It needs ended
  // to be 0 at the call; otherwise it returns 1 whatever the record holds.
  int ticksUntilEnded(int limit = 100) {
    for (int i = 1; i <= limit; ++i) {
      playback->FightStep();
      if (ended) return i;
    }
    return -1;
  }
  std::unique_ptr<FightPlayback> playback;
  int ended = 0;
};

// Each action takes a tick, each entry of r takes one before it, and the end of a round takes one
// more. Two rounds of one and two hits give (1 + 1) + (2 + 1) = 5; two buff ticks with their hit
// and a further hit give 2 + 1 + 1 + 1 = 5. An empty round has only its end, so it takes 1.
TEST_F(PlaybackTest, TicksPerRecord) {
  const json hit = {{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}, {"t", 1}, {"v", -5}};
  const json twoTicksAndHit = {{"k", 0}, {"i", 1}, {"r", {{{"v", -1}, {"i", 3}}, {{"v", -2}, {"i", 4}}}},
                               {"n", 1}, {"o", 1}, {"t", 1}, {"v", -5}};
  const json onlyTicks = {{"k", 1}, {"i", 1}, {"r", {{{"v", -90}, {"i", 12}}}}};
  const json everything = {{"k", 0}, {"i", 1}, {"h", 3}, {"m", 2}, {"n", 1}, {"o", 1},
                           {"t", 1},  {"v", -5}, {"x", 2}, {"f", -1}, {"d", 1}, {"q", 8}};
  struct Case {
    const char* name;
    json rounds;
    int ticks;  // until the record has ended
  };
  const Case cases[] = {
      {"no rounds", json::array(), 1},
      {"an empty round", json::array({json::array()}), 1},
      {"one hit", json::array({json::array({hit})}), 2},
      {"two rounds", json::array({json::array({hit}), json::array({hit, hit})}), 5},
      {"two buff ticks and an action", json::array({json::array({twoTicksAndHit, hit})}), 5},
      {"only buff ticks", json::array({json::array({onlyTicks})}), 2},
      {"every sub-step, unknown fields ignored", json::array({json::array({everything})}), 6},
  };
  for (const Case& c : cases) {
    // The count of the previous case would otherwise end this one at its first tick.
    ended = 0;
    play(c.rounds);
    EXPECT_EQ(ticksUntilEnded(), c.ticks) << c.name;
  }
}

// Having no rounds differs from having one empty round: both end at the first tick, but only the
// empty round leads to a result label.
TEST_F(PlaybackTest, ARecordWithoutRoundsEndsWithoutALabel) {
  play(json::array());
  size_t before = area->getChildrenCount();
  playback->FightStep();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(area->getChildrenCount(), before);
}

TEST_F(PlaybackTest, TheEndLabelFollowsTheResult) {
  struct Case {
    double win;
    std::string key;
  };
  // A result of 7 is neither won nor lost and must show neither label. As the last case it also
  // shows that the labels of the two before it are gone from the area.
  for (const Case& c : {Case{1, "battle_value_win"}, Case{0, "battle_value_dead"}, Case{7, ""}}) {
    play(json::array({json::array()}), json::array({player("Me")}), json::array({monster(11)}), c.win);
    playback->FightStep();
    engine::Label* label = c.key.empty() ? nullptr : uitest::labelWithText(*area, lan.KHMultiLan(c.key));
    EXPECT_EQ(label != nullptr, !c.key.empty()) << c.win;
    if (c.win == 7) {
      EXPECT_EQ(uitest::labelWithText(*area, lan.KHMultiLan("battle_value_win")), nullptr);
      EXPECT_EQ(uitest::labelWithText(*area, lan.KHMultiLan("battle_value_dead")), nullptr);
    }
  }
}

TEST_F(PlaybackTest, ActionsChangeTheRightNumbersAndWriteTheirLines) {
  struct Case {
    const char* name;
    json step;
    double targetHp;
    std::string lineHas;
  };
  // The target starts at 80. A dodge leaves it there although the step carries -7, and extra
  // damage comes on top of the hit: 80 - 7 - 3 = 70.
  const Case cases[] = {
      {"plain hit", {{"t", 1}, {"v", -7}}, 73, lan.MultiLan("GBLa_battleNorAtk")},
      {"dodge", {{"t", 2}, {"v", -7}}, 80, "(" + lan.MultiLan("lan_dodge") + ")"},
      {"critical", {{"t", 3}, {"v", -20}}, 60, "(" + lan.MultiLan("lan_critical") + ")"},
      {"extra damage", {{"t", 1}, {"v", -7}, {"l", -3}}, 70, formatTextOf(lan.MultiLan("GBLa_battleDesc_9"), -3)},
  };
  for (const Case& c : cases) {
    json step = c.step;
    // Adds what the cases share: the first member of side 0 acts on the first member of side 1.
    step.update({{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}});
    play(json::array({json::array({step})}));
    playback->FightStep();
    EXPECT_EQ(actor(1, 0).hp, c.targetHp) << c.name;
    ASSERT_EQ(screen->log.size(), 1u) << c.name;
    EXPECT_NE(screen->log[0].find(c.lineHas), std::string::npos) << c.name << ": " << screen->log[0];
  }
}

TEST_F(PlaybackTest, ADodgeFloatsTheMissPictureAndACritTheCritFont) {
  // Both actions stand in one round, so the first tick plays the dodge and the second the critical
  // hit.
  play(json::array({json::array({{{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}, {"t", 2}, {"v", -7}},
                                  {{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}, {"t", 3}, {"v", -9}}})}));
  playback->FightStep();
  EXPECT_EQ(uitest::spritesWithFrame(actor(1, 0), "miss.png").size(), 1u);
  playback->FightStep();
  bool crit = false;
  // The actor may carry several number labels, so font and text must match on the same one.
  for (auto* l : uitest::nodesOf<engine::BitmapLabel>(actor(1, 0)))
    crit = crit || (l->getFontName() == "critnumber" && l->getString() == "-9");
  EXPECT_TRUE(crit);
}

// The first tick deals the damage, 80 - 12 = 68, and leaves the attacker's sp at 50. The second
// heals the attacker and takes the cost: hp 100 + 6 = 106, which is not capped at the starting
// 100, and sp 50 - 10 = 40. Each tick writes its own log line.
TEST_F(PlaybackTest, LifestealSkillPlaysInTwoTicks) {
  json step = {{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}, {"s", 101}, {"e", 4}, {"p", 10}, {"t", 1}, {"v", -12}, {"y", 6}};
  play(json::array({json::array({step})}), json::array({player("Me", 100, 50)}));
  playback->FightStep();
  EXPECT_EQ(actor(1, 0).hp, 68);
  EXPECT_EQ(actor(0, 0).sp, 50);
  ASSERT_EQ(screen->log.size(), 1u);
  playback->FightStep();
  EXPECT_EQ(actor(0, 0).hp, 106);
  EXPECT_EQ(actor(0, 0).sp, 40);
  ASSERT_EQ(screen->log.size(), 2u);
  EXPECT_EQ(playback->roundTag(), 2);  // the step is done
}

TEST_F(PlaybackTest, AStunnedActorCountsItsStatesDownAndWritesOnlyItsName) {
  json stun = {{"k", 0}, {"i", 1}, {"t", 4}};
  play(json::array({json::array({stun})}));
  // The state goes on after play, because the setup is what puts this fight's actors in place. It
  // starts with 2 rounds and the stunned turn takes one off, so the line below is expected to name
  // 1.
  actor(0, 0).AddState(3, 2);
  playback->FightStep();
  EXPECT_EQ(actor(0, 0).state[0].round, 1);
  ASSERT_EQ(screen->log.size(), 1u);
  MarkupChanges changes = {{"{#round}", "1"}, {"{#actor1}", "Me"}};
  std::string expected = joinSegments(CreatePlainValueColorLabel(lan.MultiLan("GBLa_battleDesc_7"), changes)) + " ";
  EXPECT_EQ(screen->log[0], expected);
}

TEST_F(PlaybackTest, StepsNamingNobodyAreSkippedWithOneLogLine) {
  // In order: a fifth member on a side of one, a side beyond the two, a ninth target on a side of
  // one, and a step without k.
  const json steps[] = {
      {{"k", 0}, {"i", 5}, {"t", 1}, {"v", -5}},
      {{"k", 2}, {"i", 1}, {"t", 1}, {"v", -5}},
      {{"k", 0}, {"i", 1}, {"n", 1}, {"o", 9}, {"t", 1}, {"v", -5}},
      {{"i", 1}},
  };
  for (const json& step : steps) {
    // Cleared before play, so a line logged during the setup would count against the single one
    // allowed. The skipped step still uses its tick: 1 for it and 1 for the end of the round make
    // 2.
    logLines.clear();
    ended = 0;
    play(json::array({json::array({step})}));
    EXPECT_EQ(ticksUntilEnded(), 2) << step.dump();
    EXPECT_EQ(logLines.size(), 1u) << step.dump();
    EXPECT_EQ(actor(1, 0).hp, 80);
  }
}

TEST_F(PlaybackTest, NamesStayPlainTextInTheLog) {
  // The name looks like a colour tag and a placeholder at once. It must come out letter for
  // letter, neither styled nor replaced.
  const std::string name = "<r>Evil</r>{#value}";
  play(json::array({json::array({{{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}, {"t", 1}, {"v", -5}}})}),
       json::array({player(name)}));
  playback->FightStep();
  ASSERT_EQ(screen->log.size(), 1u);
  EXPECT_NE(screen->log[0].find(name), std::string::npos) << screen->log[0];
}

TEST_F(PlaybackTest, FightersArePlacedAndDressedByKind) {
  const json right = json::array({monster(11), monster(19), {{"t", 2}, {"i", 2}, {"s", 2}, {"h", 50}, {"m", 5},
                                                                    {"l", 4}, {"n", "Rival"}}});
  const json left = json::array({player("Me"), {{"t", 3}, {"i", 11}, {"h", 40}, {"m", 0}, {"l", 3}, {"n", "hero_name_11"}}});
  playback->InitFightLayer({{"a", {left, right}}, {"b", json::array()}}, 1);
  struct Case {
    int team, member;
    float x, y, scale;
    bool boss;
  };
  // The sides mirror each other across a width of 640: large fighters stand 60 from their edge,
  // small ones 50. The gap downwards follows the size of the fighter above, 90 below a large one
  // and 70 below a small one: 230 - 70 = 160 for the boss, then 160 - 90 = 70 for the player under
  // it.
  const Case cases[] = {
      {0, 0, 60, 230, 1, false},    // a player: large
      {0, 1, 50, 140, 0.7f, false}, // a companion: small, 90 lower
      {1, 0, 590, 230, 0.7f, false},
      {1, 1, 580, 160, 1, true},    // the stage boss
      {1, 2, 580, 70, 1, false},    // an enemy player
  };
  for (const Case& c : cases) {
    BattleActor& a = actor(c.team, c.member);
    EXPECT_FLOAT_EQ(a.getPosition().x, c.x) << c.team << c.member;
    EXPECT_FLOAT_EQ(a.getPosition().y, c.y) << c.team << c.member;
    EXPECT_FLOAT_EQ(a.getScale(), c.scale) << c.team << c.member;
    EXPECT_EQ(a.bossSprite->isVisible(), c.boss) << c.team << c.member;
  }
  EXPECT_EQ(actor(1, 0).headSprite->getSpriteFrameName(), "monster_11.png");
  EXPECT_EQ(actor(1, 2).name, "Rival");
  // The boss stands second here, so the background is still that of the ordinary monster in first
  // place.
  EXPECT_EQ(screen->background, "map_pvp.png");
  ASSERT_EQ(screen->log.size(), 1u);  // one encounter entry, one line per enemy
  EXPECT_EQ(std::count(screen->log[0].begin(), screen->log[0].end(), '\n'), 3);
}

TEST_F(PlaybackTest, TheBackgroundFollowsTheFirstEnemy) {
  struct Case {
    json first;
    std::string background;
  };
  const Case cases[] = {
      {{{"t", 2}, {"i", 1}, {"n", "P"}}, "map_pve.png"},
      {monster(11), "map_pvp.png"},
      {monster(19), "map_pvp_boss.png"},
      {{{"t", 3}, {"i", 11}, {"n", "x"}}, "kept"},
      {{{"t", 1}, {"i", 1}, {"n", "x"}}, "kept"},
  };
  for (const Case& c : cases) {
    // A marker that is no picture name: finding it afterwards proves that the setup did not touch
    // the background for that kind of enemy.
    screen->background = "kept";
    // The record has no rounds entry and an empty left side; setting up the background must not
    // depend on either.
    playback->InitFightLayer({{"a", {json::array(), json::array({c.first})}}}, 1);
    EXPECT_EQ(screen->background, c.background) << c.first.dump();
  }
}

}  // namespace
// A record naming a hundred fighters a side draws and names at most kFightersPerSideMost of each.
TEST_F(PlaybackTest, ARecordOfHugeSidesDrawsABoundedNumberOfFighters) {
  // Both sides are far over the limit, so a bound applied to one side alone would fail.
  json left = json::array(), right = json::array();
  for (int i = 0; i < 100; ++i) {
    left.push_back(player("Me"));
    right.push_back(monster(11));
  }
  playback->InitFightLayer({{"a", {left, right}}, {"b", json::array()}, {"s", 1}}, 1);
  EXPECT_EQ(playback->FightActor()[0].size(), kFightersPerSideMost);
  EXPECT_EQ(playback->FightActor()[1].size(), kFightersPerSideMost);
  ASSERT_EQ(screen->log.size(), 1u) << "one encounter entry";
  // Only enemies are named in the entry, so the lines equal the limit once, not twice. The cast
  // gives both sides of the comparison a signed type, as std::count returns one.
  EXPECT_EQ(std::count(screen->log[0].begin(), screen->log[0].end(), '\n'), static_cast<long>(kFightersPerSideMost))
      << "one line per enemy named";
}
}  // namespace battletest
