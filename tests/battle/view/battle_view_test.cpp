#include "battle/view/battle_view.h"

#include <gtest/gtest.h>

#include "battle/battle_fixture.h"
#include "battle/frame_host.h"
#include "engine/render/sdl_renderer.h"
#include "engine/scene/engine_fixture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "support/reference_image.h"
#include "ui/frame/frame_fixture.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using nlohmann::json;

// The battle view on the real frame layout, its loop on a recorded request path.
class BattleViewTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    frame->seams.BattleEnter = [this] { enter(); };
    self()["last_passid"] = 1001;
    data()["pve"] = {{"id", 1001}};
  }
  void TearDown() override {
    view.reset();
    engine::SpriteFrameCache::instance().unloadSheet("BattleIcon");
    engine::SpriteFrameCache::instance().unloadSheet("MapIcon");
    engine::SpriteFrameCache::instance().unloadSheet("MonsterIcon");
    FrameTest::TearDown();
  }
  void enter() {
    if (!view) {
      FightTexts texts;
      texts.lan = [this] { return &lan; };
      texts.gameData = [this] { return &gameData; };
      texts.playerHead = [](int role, int sex) { return "head_icon_" + std::to_string(role) + "_" + std::to_string(sex) + ".png"; };
      BattleLinks links;
      links.send = [this](const std::string& iface, std::vector<std::string> params, ReplyCallback cb) {
        sent.push_back({iface, std::move(params), std::move(cb), clock.sinceBoot()});
      };
      view = std::make_unique<BattleView>(texts, links, runLife.token());
    }
    view->CommonBattleLayerInit(battletest::frameHost(*frame, *userInfo));
  }
  std::string value(int row) { return view->dataLabel(row)->getString(); }
  engine::Color3 colour(int row) { return view->dataLabel(row)->getColor(); }
  FightData stats(double num, double wrate, double exp = 600) {
    return {num, std::ceil(3600 / num), wrate, 25, exp, 1200};
  }
  void answer(const json& reply) { sent.back().callback(reply); }

  std::unique_ptr<BattleView> view;
  std::vector<battletest::SentRequest> sent;
};

TEST_F(BattleViewTest, BeforeTheFirstFightEveryValueReadsDashes) {
  build();
  ASSERT_TRUE(view && view->setUp());
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(value(row), "--") << row;
    EXPECT_EQ(colour(row), engine::kWhite) << row;
  }
  EXPECT_EQ(view->mFightDesc7->getString(), "");
  EXPECT_FALSE(view->FightDataLayer()->isVisible());
  EXPECT_EQ(view->BattleMapTitle()->getString(), lan.MultiLan("pass_name_1001"));
}

TEST_F(BattleViewTest, ValuesTurnGreenOrRedByWhichWayIsBetter) {
  build();
  struct Case {
    FightData values;
    std::array<engine::Color3, 6> colours;
  };
  const engine::Color3 W = engine::kWhite, G = COLOR_GREEN, R = COLOR_RED;
  const Case cases[] = {
      {stats(120, 90), {W, W, W, W, W, W}},  // the first values compare with nothing
      {stats(180, 80), {G, G, R, W, W, W}},  // more fights an hour, fewer seconds a fight: both better
      {stats(180, 80), {W, W, W, W, W, W}},  // unchanged
      {stats(120, 85), {R, R, G, W, W, W}},
  };
  for (const Case& c : cases) {
    view->SetFightData(c.values);
    for (int row = 1; row <= 6; ++row) EXPECT_EQ(colour(row), c.colours[row - 1]) << row;
  }
  EXPECT_EQ(value(2), formatTextOf(lan.MultiLan("GBLa_fastBttl_8"), "30"));
  EXPECT_EQ(view->ExpPerHour, 600);
}

TEST_F(BattleViewTest, TheNextLevelLineNamesWhatIsLeft) {
  build();
  const double need = 204800 - 1200.0;  // the experience table's row 32 less what the player has
  auto time = [this, need](const std::string& parts) {
    MarkupChanges changes = {{"{#level}", "33"}, {"{#exp}", jsonx::numberText(need)}, {"{#time}", parts}};
    return joinSegments(CreateCommonColorLabel(lan.MultiLan("GBLa_remindTime_2"), changes));
  };
  struct Case {
    double expPerHour;
    std::string line;
  };
  const Case cases[] = {
      {need * 1000, time("1 " + lan.MultiLan("lan_minute") + " ")},  // 0 h 0 min reads as one minute
      {need / 2, time("2 " + lan.MultiLan("lan_hour") + " ")},
      {need / 2.5, time("2 " + lan.MultiLan("lan_hour") + " 30 " + lan.MultiLan("lan_minute") + " ")},
      {need / 30, joinSegments(CreateCommonColorLabel(lan.MultiLan("GBLa_remindTime_1"),
                                                      {{"{#level}", "33"}, {"{#exp}", jsonx::numberText(need)}}))},
      {0, ""},  // no experience an hour: no time can be given
  };
  for (const Case& c : cases) {
    view->SetFightData(stats(120, 90, c.expPerHour));
    EXPECT_EQ(view->mFightDesc7->getString(), c.line) << c.expPerHour;
  }
}

TEST_F(BattleViewTest, TheActivityDayPicksTheFormats) {
  struct Case {
    double regdays;
    json profit;  // null: none
    int day;
    int row;
    std::string format;
  };
  const Case cases[] = {
      {9, 4, 4, 5, "GBLa_fastBttl_12"},
      {9, nullptr, 9, 5, "GBLa_fastBttl_7"},
      {2, 4, 2, 4, "GBLa_fastBttl_11"},
      {3, nullptr, 3, 6, "GBLa_fastBttl_12"},
  };
  build();
  for (const Case& c : cases) {
    self()["regdays"] = c.regdays;
    if (c.profit.is_null()) {
      data()["activity"].erase("profit");
    } else {
      data()["activity"]["profit"] = c.profit;
    }
    EXPECT_EQ(view->getActivityDay(), c.day);
    view->SetFightData(stats(120, 90));
    EXPECT_EQ(value(c.row), formatTextOf(lan.MultiLan(c.format), jsonx::numberText(stats(120, 90)[c.row - 1])))
        << c.regdays;
  }
}

TEST_F(BattleViewTest, TheLogKeepsTwentyOneEntriesAndItsPositionsBounded) {
  build();
  const float height = view->logHeight();
  for (int i = 0; i < 30; ++i) {
    LogEntry e;
    e.fontSize = FontSize3;
    e.add("line " + std::to_string(i), engine::kBlack);
    view->AddDescContent(e);
  }
  ASSERT_EQ(view->ShowedRichTex().size(), kBattleLogKept);
  auto* newest = dynamic_cast<engine::RichText*>(view->ShowedRichTex().back().first);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->getElementCount(), 1u);
  // The newest entry ends 20 px above the bottom of the view.
  const float bottom = newest->getPosition().y - view->ShowedRichTex().back().second;
  EXPECT_FLOAT_EQ(bottom + view->BattleDescScrollView()->getContentOffset().y, 20);
  for (int i = 0; i < 2000; ++i) {
    LogEntry e;
    e.add("more", engine::kBlack);
    view->AddDescContent(e);
  }
  // Days of play later the running position stays within the log's own reach.
  EXPECT_GT(view->CurrentPosition, -height * 3);
  EXPECT_LT(view->BattleDescLayer()->getContentSize().height, height * 4);
  EXPECT_EQ(view->BattleDescLayer()->getChildrenCount(), kBattleLogKept);
}

// The statistics panel stands over the fight and the rest countdown: an opaque fill under its translucent board
// keeps them from showing between its rows.
TEST_F(BattleViewTest, TheStatisticsPanelHidesWhatLiesBeneathIt) {
  build();
  engine::Node* panel = frame->node("mFightDataLayer");
  ASSERT_NE(panel, nullptr);
  const engine::Size size = panel->getContentSize();
  bool covered = false;
  for (auto* fill : uitest::nodesOf<engine::ColorLayer>(*panel)) {
    const engine::Rect box = fill->getBoundingBox();
    covered = covered || (fill->getOpacity() == 255 && box.minX() <= 8 && box.minY() <= 8 &&
                          box.maxX() >= size.width - 8 && box.maxY() >= size.height - 8);
  }
  EXPECT_TRUE(covered);
}

// The log does not scroll by hand, so an entry the newest ones pushed over the top edge would show cut through:
// every entry shown stands wholly inside the view, and the newest always shows.
TEST_F(BattleViewTest, NoLogEntryShowsCutThroughByTheTopEdge) {
  build();
  const float height = view->logHeight();
  for (int i = 0; i < 12; ++i) {
    LogEntry e;
    e.fontSize = i % 3 == 0 ? FontSize3 : FontSize2;
    e.add(i % 2 == 0 ? "Aldric used a plain attack on Wolf: 5 damage" : "Encountered Lv.1 Boar", engine::kBlack);
    view->AddDescContent(e);
    const float offset = view->BattleDescScrollView()->getContentOffset().y;
    int shown = 0;
    for (const auto& [node, h] : view->ShowedRichTex()) {
      if (!node->isVisible()) continue;
      ++shown;
      const float top = node->getPosition().y + offset;
      EXPECT_LE(top, height + 0.5f) << "entry " << i;
      EXPECT_GE(top - h, -0.5f) << "entry " << i;
    }
    EXPECT_TRUE(view->ShowedRichTex().back().first->isVisible());
    EXPECT_GT(shown, 0);
  }
}

// The item grades' colours (a grey, a light gold among them) and the other colours of the log are drawn dark
// enough to read on the parchment, each keeping which of its channels leads, so the grades stay told apart.
TEST_F(BattleViewTest, EveryColourOfTheLogReadsOnTheParchment) {
  build();
  std::vector<engine::Color3> asked(EQUIP_COLOR_ARR.begin(), EQUIP_COLOR_ARR.end());
  asked.insert(asked.end(), {COLOR_RED, COLOR_GREEN, engine::kBlack, engine::kWhite});
  for (const engine::Color3& c : asked) {
    LogEntry e;
    e.add("Obtained Iron Hammer: 1", c);
    view->AddDescContent(e);
    const auto labels = uitest::nodesOf<engine::Label>(*view->ShowedRichTex().back().first);
    ASSERT_FALSE(labels.empty());
    for (const engine::Label* l : labels) {
      const engine::Color3 drawn = l->getColor();
      EXPECT_GE(contrastRatio(drawn, kLogParchment), 4.5) << int(c.r) << "," << int(c.g) << "," << int(c.b);
      EXPECT_EQ(drawn.r >= drawn.b, c.r >= c.b) << int(c.r) << "," << int(c.g) << "," << int(c.b);
      EXPECT_EQ(drawn.g >= drawn.b, c.g >= c.b) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
  }
}

// The boss button queues the boss of the pass for the loop's next request, names it on the next-fight line and
// brings the view back; without an attempt left nothing is queued.
TEST_F(BattleViewTest, ABossChoiceQueuesTheBossFightWhenAttemptsAreLeft) {
  self()["boss_num"] = 0;
  build();
  ASSERT_TRUE(view && view->setUp());
  view->onBattleMap();
  view->onBossChoosed(1001);
  EXPECT_EQ(view->loop().targets.bFightWithBoss, 0);
  EXPECT_EQ(view->NextFightLabel()->getString().find(lan.MultiLan("map_desc9")), std::string::npos);
  EXPECT_FALSE(frame->layers.CommonBattleLayer->isVisible());

  self()["boss_num"] = 2;
  view->onBossChoosed(1001);
  EXPECT_EQ(view->loop().targets.bFightWithBoss, 1001);
  EXPECT_TRUE(frame->layers.CommonBattleLayer->isVisible());
  const json* pass = gameData.getPass(1001);
  ASSERT_NE(pass, nullptr);
  EXPECT_TRUE(view->NextFightLabel()->isVisible());
  EXPECT_EQ(view->NextFightLabel()->getString(),
            lan.MultiLan("map_desc9") + lan.MultiLan(pass->at("name").get<std::string>()));
  sent.clear();
  clock.advance(1);
  view->loop().UpdateBattleTime();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.back().params, (std::vector<std::string>{"id=1001", "boss=1"}));
}

TEST_F(BattleViewTest, ARestCountdownCountsDownAndAsksAtOnceAtZero) {
  build();
  view->loop().BattleState = BATTLE_NONE;
  view->loop().FightRest(5);
  auto number = [this]() -> std::string {
    for (auto* l : uitest::nodesOf<engine::BitmapLabel>(view->fightLayer())) return l->getString();
    return "gone";
  };
  EXPECT_EQ(number(), "5");
  for (const char* expected : {"4", "3", "2", "1"}) {
    clock.advance(1);
    view->loop().UpdateBattleTime();
    EXPECT_EQ(number(), expected);
  }
  EXPECT_TRUE(sent.empty());
  clock.advance(1);
  view->loop().UpdateBattleTime();
  EXPECT_EQ(number(), "gone");
  EXPECT_EQ(uitest::labelWithText(view->fightLayer(), lan.KHMultiLan("battle_value_search")), nullptr);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(BattleViewTest, ASecondEnterStartsNoSecondTickOrChatButton) {
  build();
  auto chatButtons = [this] { return uitest::buttonWithFrame(*frame->layers.CommonBattleLayer, "button_talkout.png"); };
  ASSERT_NE(chatButtons(), nullptr);
  size_t timers = engine::director().scheduler().entryCount();
  size_t children = frame->layers.CommonBattleLayer->getChildrenCount();
  enter();
  EXPECT_EQ(engine::director().scheduler().entryCount(), timers);
  EXPECT_EQ(frame->layers.CommonBattleLayer->getChildrenCount(), children);
}

TEST_F(BattleViewTest, WithoutTheFramesPanelTheRowsAreThePanel) {
  frame->seams.BattleEnter = [this] {
    enter();
  };
  build();
  // A second view on a bare layer, as a host without the frame's statistics panel gives it.
  engine::Node* bare = scene->addChild(std::make_unique<engine::Layer>());
  BattleView other(FightTexts{}, BattleLinks{}, runLife.token());
  BattleViewHost host;
  host.battleLayer = bare;
  host.userSelfInfo = &self();
  other.CommonBattleLayerInit(host);
  ASSERT_EQ(bare->getChildrenCount(), 1u);
  EXPECT_TRUE(bare->getChildren()[0]->isVisible());
  EXPECT_FALSE(other.FightDataLayer()->isVisible());
  other.onBattleCount();
  EXPECT_TRUE(other.FightDataLayer()->isVisible());
}

TEST_F(BattleViewTest, TheStatisticsButtonTogglesThePanel) {
  build();
  view->onBattleCount();
  EXPECT_TRUE(view->FightDataLayer()->isVisible());
  view->onBattleCount();
  EXPECT_FALSE(view->FightDataLayer()->isVisible());
  view->onBattleMap();
  EXPECT_FALSE(frame->layers.CommonBattleLayer->isVisible());
}

// A fight moves things in its area at every step (the rising numbers, a hit's shake and sparks, the opening
// words), each for a second or so. Where a window paces what moves by itself, they step at the fight area's own
// rate: a fight of one step a second is drawn in at most that many frames a second, not in every frame.
TEST_F(BattleViewTest, AFightInAPacedWindowDrawsAtTheFightAreasSteps) {
  build();
  frame->ShowNew(2);
  view->showBattleView();
  // The frame's own decorations (the drifting clouds, the marquee) are left out: only the fight is counted.
  frame->node("mBackLayer")->setVisible(false);
  frame->layers.BroadcastLayer->setVisible(false);
  engine::testing_support::RecordingRenderer renderer;
  struct Window {
    explicit Window(engine::Renderer* r) {
      engine::director().setRenderer(r);
      engine::director().setAmbientFrameInterval(1.0 / 30);
    }
    ~Window() {
      engine::director().setAmbientFrameInterval(0);
      engine::director().setRenderer(nullptr);
    }
  } window(&renderer);
  run(1);
  const int idleBefore = renderer.frames;
  run(4);
  ASSERT_EQ(renderer.frames, idleBefore) << "before the fight nothing else moves";
  ASSERT_EQ(sent.size(), 1u);
  answer(battletest::fightReply(120, 3, 1));
  run(4);
  const int fighting = renderer.frames - idleBefore;
  EXPECT_GT(fighting, 4) << "the fight is drawn";
  EXPECT_LE(fighting, 4 * 15) << "at most one picture a step of the fight area";
}

// Pictures of the battle view, compared with their references: a fight in progress, a won and a lost fight, the rest countdown
// and the statistics panel.
class BattleViewScreenshots : public BattleViewTest {
 protected:
  void SetUp() override {
    BattleViewTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    engine::SpriteFrameCache::instance().loadSheet("Home");
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    engine::SpriteFrameCache::instance().unloadSheet("Home");
    BattleViewTest::TearDown();
  }
  void shoot(const std::string& name) {
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "battle/view/" + name));
  }
  // Ticks of the battle loop, with the frames between them.
  void seconds(int n) {
    for (int i = 0; i < n; ++i) run(1.0, 0.25);
  }
  json fight(double win) {
    json reply = battletest::fightReply(120, 3, win);
    json& a = reply["data"]["log"]["a"];
    a[0][0]["n"] = "Aldric";
    a[0][0]["l"] = 32;
    a[0][0]["h"] = 1200;
    a[0].push_back({{"t", 3}, {"i", 11}, {"h", 900}, {"m", 0}, {"l", 30}, {"n", "hero_name_11"}});
    a[1] = json::array({{{"t", 4}, {"i", 11}, {"h", 80}, {"m", 0}, {"l", 1}, {"n", "monster_name_11"}},
                        {{"t", 4}, {"i", 12}, {"h", 80}, {"m", 0}, {"l", 1}, {"n", "monster_name_12"}},
                        {{"t", 4}, {"i", 19}, {"h", 600}, {"m", 0}, {"l", 1}, {"n", "monster_name_19"}}});
    json& b = reply["data"]["log"]["b"];
    b[0].push_back({{"k", 1}, {"i", 3}, {"n", 0}, {"o", 1}, {"t", 3}, {"v", -240}});
    b[1].push_back({{"k", 0}, {"i", 2}, {"n", 1}, {"o", 3}, {"t", 1}, {"v", -60}, {"b", 13}, {"c", 2}});
    reply["data"]["items"] = json::array({{{"prop_id", 100002}, {"num", 20}}, {{"prop_id", 100005}, {"num", 1}}});
    return reply;
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(BattleViewScreenshots, FightsRestAndStatistics) {
  build();
  frame->ShowNew(2);
  view->showTitleStrip = [this](bool shown) { frame->layers.CommonTitleLayer->setVisible(shown); };
  view->showBattleView();
  seconds(1);
  ASSERT_EQ(sent.size(), 1u);
  answer(fight(1));
  seconds(3);
  shoot("fight");
  seconds(5);  // the record takes 8 ticks: 5 actions and the end of each of its 3 rounds
  run(0.3);
  shoot("won");
  seconds(2);
  shoot("rest");
  view->onBattleCount();
  shoot("statistics");
  view->onBattleCount();
  for (int i = 0; i < 40 && sent.size() < 2; ++i) seconds(1);
  ASSERT_EQ(sent.size(), 2u);
  answer(fight(0));
  seconds(8);
  run(0.3);
  shoot("lost");
}

}  // namespace

namespace {

// A fighter's head is monster_<id>.png: every monster the game data can send into a fight has its picture, so no
// later stage shows a named placeholder box (an hour of idle fighting reaches stages far past the first ten).
TEST_F(BattleViewTest, EveryMonsterOfTheGameDataHasItsHeadOnTheSheet) {
  auto& frames = engine::SpriteFrameCache::instance();
  ASSERT_TRUE(frames.loadSheet("MonsterIcon"));
  const json& monsters = gameData.getGameDataTable()["monster"];
  ASSERT_FALSE(monsters.empty());
  for (const json& row : monsters) {
    const std::string name = "monster_" + std::to_string(row["id"].get<int>()) + ".png";
    const engine::FramePtr frame = frames.find(name);
    EXPECT_TRUE(frame && !frame->placeholder()) << name;
  }
}

}  // namespace
