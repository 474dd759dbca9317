/*
 * Drives the arena tab through a real frame and a real battle loop. The arena's own requests go to
 * rig.transport and are answered with answer(), whereas the loop's fight requests land in fights,
 * whose callbacks a test calls by hand. Both sides share loop->targets: the arena writes the
 * opponent and the record there, and the loop later reads the opponent and lowers the count. A
 * test therefore opens the arena first, presses something, answers the request, and only then
 * checks the labels and targets. The remaining slots append to plain vectors or counters so that
 * calls and their order can be compared.
 */
#include "battle/arena/arena_layer.h"

#include <gtest/gtest.h>

#include "battle/battle_fixture.h"
#include "battle/rankings/rank_layer.h"
#include "battle/screenshot_fixture.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

// All figures derive from idx, so expectations can be worked out by hand: idx 401 gives uid
// 900000401, power 5000 - 401 = 4599, role 1 + 401 % 3 = 3 and level 30 + 401 % 5 = 31.
json opponent(int idx, const std::string& name, const std::string& guild = "") {
  return {{"uid", 900000000 + idx}, {"name", name}, {"union_name", guild}, {"idx", idx},
          {"power", 5000 - idx},    {"role", 1 + idx % 3}, {"sex", 1},     {"level", 30 + idx % 5}};
}

// An entry of players may be a JSON null, which stands for an empty slot. The own line carries a
// rank and a guild but no name, so the name on screen has to come from the player's document.
json arenaRecord(std::vector<json> players, double num = 5, double own = 412) {
  return {{"self", {{"idx", own}, {"union_name", "Iron Wolves"}}}, {"player", players}, {"num", num}};
}

// The arena tab on the real frame layout; the battle loop's targets on a loop that runs on a recorded request
// path, so a challenge can be followed into the loop's next request.
class ArenaTabTest : public frametest::FrameTest {
 protected:
  // The loop is started before the arena is configured because the arena's targets slot hands out
  // the address of a member of that loop. The frame's two arena seams are filled before build()
  // and hold a raw pointer to the arena.
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    // Enough for the purchase price of 50, so tests that leave it alone reach the confirmation.
    self()["cash"] = 860;
    area = scene->addChild(std::make_unique<engine::Node>());
    screen = std::make_unique<battletest::RecordingScreen>(*area);
    FightTexts texts;
    texts.lan = [this] { return &lan; };
    texts.gameData = [this] { return &gameData; };
    BattleLinks links;
    // Nothing is answered here: the callback is stored, and the fight stays pending until the test
    // calls it.
    links.send = [this](const std::string& iface, std::vector<std::string> params, ReplyCallback cb) {
      fights.push_back({iface, std::move(params), std::move(cb), clock.sinceBoot()});
    };
    links.CommonNote = [this](const std::string& t, std::optional<engine::Color3>) { loopNotes.push_back(t); };
    loop = std::make_unique<BattleLoop>(*screen, texts, links, runLife.token());
    loopSelf = {{"last_passid", 1001}, {"level", 3}};
    pve = {{"id", 1001}};
    loop->start(&loopSelf, &pve);
    loop->targets.NextPvepassId = 1001;

    ArenaDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.targets = [this]() -> BattleTargets* { return withLoop ? &loop->targets : nullptr; };
    d.showNextFight = [this](const std::string& t) { nextFight.push_back(t); };
    d.ShowNew = [this](int tab) { frame->ShowNew(tab); };
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    d.handStepClick = [this](int step, engine::Node* b) { guide.push_back("click " + std::to_string(step) + name(b)); };
    d.setHandGuide = [this](int step, engine::Node* b) { guide.push_back("hand " + std::to_string(step) + name(b)); };
    d.skipHandChain = [this](int step) { guide.push_back("skip " + std::to_string(step)); };
    d.setMainTaskByIndex = [this](int i) { tasks.push_back(i); };
    d.onPlayerDetailClick = [this](engine::Node& b) { details.push_back(b.getName()); };
    d.CommonCashNeed = [this] { ++cashNeeds; };
    arena = std::make_unique<ArenaLayer>();
    arena->configure(std::move(d));
    ArenaLayer* a = arena.get();
    // The frame passes the step that opens the tab as a callback, so the tab switch can wait for
    // the reply to the request.
    frame->seams.ArenaInfo = [a](std::function<void()> open) { a->fetchArenaInfo(std::move(open)); };
    frame->seams.ArenaEnter = [a] { a->ArenaEnter(); };
    build();
    frame->UI_LAYER->setVisible(true);
  }
  // The arena goes before the loop because its targets slot dereferences the loop. The sprite
  // cache is a shared instance, so the sheet is unloaded here to keep it from staying loaded for
  // the next test.
  void TearDown() override {
    arena.reset();
    loop.reset();
    engine::SpriteFrameCache::instance().unloadSheet("Arena");
    FrameTest::TearDown();
  }
  // The leading space lets the result be appended straight to a step number, as in "click 32
  // mTiaozhanButton2"; a null button gives "click 32 none".
  static std::string name(engine::Node* b) { return b ? " " + b->getName() : " none"; }
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  size_t posts() const { return rig.transport.posts.size(); }
  // The arena button, then the "arena/info" reply.
  void openArena(const json& record) {
    // The press alone only sends the request; the tab is drawn once the reply is handed back. A
    // failed ASSERT here leaves just this helper, and the calling test carries on.
    frame->nav.onArenaClick();
    ASSERT_EQ(lastUrl(), "http://game.test/arena/info");
    answer({{"ret", 0}, {"msg", "ok"}, {"data", record}});
  }
  // Joins the texts of all labels below the node, so a name and its bracketed guild compare as one
  // string even when they are separate labels.
  static std::string labels(engine::Node* node) {
    std::string out;
    for (auto* l : uitest::nodesOf<engine::Label>(*node)) out += l->getString();
    return out;
  }
  engine::Button* popupButton(const std::string& caption) const {
    return popups() ? uitest::buttonTitled(*popups(), caption) : nullptr;
  }
  bool noted(const std::string& key) const { return uitest::labelWithText(*scene, lan.MultiLan(key)) != nullptr; }
  // One tick of the loop.
  void tick() {
    // The clock moves first, so the loop's update already sees the new second.
    clock.advance(1);
    loop->UpdateBattleTime();
  }

  engine::Node* area = nullptr;
  std::unique_ptr<battletest::RecordingScreen> screen;
  std::unique_ptr<BattleLoop> loop;
  json loopSelf, pve;
  bool withLoop = true;
  std::unique_ptr<ArenaLayer> arena;
  // Fight requests of the loop only; those of the arena are in rig.transport.
  std::vector<battletest::SentRequest> fights;
  std::vector<std::string> loopNotes, nextFight, guide, details;
  std::vector<int> tasks;
  int cashNeeds = 0;
};

// The rows sit on both sides of the band edges: ranks 6 and 10 pay the same and 11 pays less, and
// 50000 is the last rank with a reward. Zero, negative and NaN ranks must give no reward rather
// than fall into the first or last row.
TEST(ArenaRewards, EachRankFindsTheFirstRowThatHoldsIt) {
  struct Row {
    double rank;
    std::optional<std::array<int, 3>> amounts;
  };
  const Row rows[] = {{1, {{310, 1000, 1000}}}, {5, {{230, 350, 350}}},    {6, {{210, 300, 300}}},
                      {10, {{210, 300, 300}}},  {11, {{190, 250, 250}}},   {501, {{55, 90, 90}}},
                      {1000, {{55, 80, 80}}},   {50000, {{40, 10, 10}}},   {50001, std::nullopt},
                      {0, std::nullopt},        {-3, std::nullopt},        {NAN, std::nullopt}};
  for (const Row& r : rows) {
    auto reward = getRewardByRank(r.rank);
    // Compares presence before the amounts, since reading an empty optional would be undefined;
    // rows that expect nothing end at the continue.
    ASSERT_EQ(reward.has_value(), r.amounts.has_value()) << r.rank;
    if (!reward) continue;
    EXPECT_EQ((std::array<int, 3>{reward->amount1, reward->amount2, reward->amount3}), *r.amounts) << r.rank;
  }
}

// The fake lookup wraps each key in angle brackets, so a caption is told apart from a plain value
// and a wrong key shows up in the failure text.
TEST(ArenaRewards, TheRankLineEndsAfterItsCaptionWithoutAReward) {
  auto key = [](const std::string& k) { return "<" + k + ">"; };
  std::vector<RichTextItem> line = arenaRankLine("5", "4321", 5, key);
  std::vector<std::string> texts;
  // An item of size zero is written as a bar, which makes its place in the line visible in the
  // comparison.
  for (const RichTextItem& item : line) texts.push_back(item.size ? item.str : "|");
  EXPECT_EQ(texts, (std::vector<std::string>{"<GALa_rank_1>", "5", "    <GALa_rank_2>", "4321", "|", "<GALa_rank_3>",
                                             "<GALa_rank_4>", "230", "<GALa_rank_5>", "350", "<GALa_rank_6>", "350"}));
  EXPECT_EQ(line[1].color, COLOR_GREEN);
  EXPECT_EQ(line[6].color, COLOR_CYAN);
  // Rank 60000 lies beyond the last reward row, so only the first six items remain: four for rank
  // and power, the bar, and the reward caption. Rank 5 adds six more for its three amounts.
  EXPECT_EQ(arenaRankLine("60000", "1", 60000, key).size(), 6u);
}

// The guide's last arena step points at the first challenge beside an opponent; with no opponent to challenge,
// or no challenge left (whose press opens the purchase), it has nothing to point at and the chain is skipped.
TEST_F(ArenaTabTest, EnteringDrawsTheOwnLineTheOpponentsAndTheCount) {
  struct Case {
    std::vector<json> players;
    double challenges;
    std::array<bool, 3> shown;
    std::string guideStep;
  };
  // The third case has a null in the first slot: the second opponent keeps its own block instead
  // of moving up, so the hand must point at mTiaozhanButton2. The last case has an opponent but a
  // count of 0.
  const Case cases[] = {
      {{opponent(401, "Rival 401", "Dawn"), opponent(405, "Rival 405"), opponent(409, "Rival 409")},
       3,
       {true, true, true},
       "hand 32 mTiaozhanButton"},
      {{opponent(401, "Rival 401"), opponent(405, "Rival 405")}, 3, {true, true, false}, "hand 32 mTiaozhanButton"},
      {{json(nullptr), opponent(405, "Rival 405")}, 3, {false, true, false}, "hand 32 mTiaozhanButton2"},
      {{}, 3, {false, false, false}, "skip 32"},
      {{opponent(401, "Rival 401")}, 0, {true, false, false}, "skip 32"},
  };
  for (const Case& c : cases) {
    // Leaving the tab first makes each opening a real switch, which is what enters the arena and
    // moves the guide. The guide is cleared afterwards so that it holds the steps of this opening
    // alone.
    frame->ShowNew(kTabHome);
    guide.clear();
    openArena(arenaRecord(c.players, c.challenges));
    ASSERT_TRUE(shown(kTabArena));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(arena->mArenaEnemyLayer[i]->isVisible(), c.shown[i]) << c.players.size() << " block " << i;
      const char* button = i == 0 ? "mTiaozhanButton" : (i == 1 ? "mTiaozhanButton2" : "mTiaozhanButton3");
      EXPECT_EQ(node(button)->isVisible(), c.shown[i]) << "a challenge button only beside an opponent";
    }
    EXPECT_EQ(arena->mArenaDesc2->getString(), jsonx::numberText(c.challenges));
    // The press on the arena button comes first as step 31, and entering the tab then adds exactly
    // one more entry, either the hand or the skip.
    EXPECT_EQ(guide, (std::vector<std::string>{"click 31 mArenaButton", c.guideStep})) << c.players.size();
  }
  frame->ShowNew(kTabHome);
  openArena(arenaRecord({opponent(401, "Rival 401", "Dawn"), opponent(405, "Rival 405", "")}, 3));
  EXPECT_EQ(labels(arena->mEnemyNameLayer[0]), "Rival 401[Dawn]");
  EXPECT_EQ(labels(arena->mEnemyNameLayer[1]), "Rival 405") << "no guild, no brackets";
  EXPECT_EQ(labels(arena->mMyNameLayer), "Aldric[Iron Wolves]");
  EXPECT_NE(labels(arena->mMyInfoLayer).find("412"), std::string::npos);
  EXPECT_NE(labels(arena->mEnemyInfoLayer[0]).find("4599"), std::string::npos) << "the opponent's power";
  EXPECT_EQ(arena->mEnemyLevel[0]->getString(), "Lv.31");
  EXPECT_EQ(arena->mArenaDesc1->getString(), lan.MultiLan("GALa_enemyInfo_1"));
  EXPECT_EQ(arena->mArenaDesc2->getColor(), COLOR_GREEN);
  EXPECT_EQ(arena->mArenaButtonBuy->getTitle(), lan.MultiLan("GALa_enemyInfo_4"));
}

// A second press of the arena button while the tab shows replaces the record; the switch to the shown tab draws
// nothing, so the arena draws the new record itself and a challenge names only an opponent on screen.
TEST_F(ArenaTabTest, ANewRecordWhileTheTabShowsIsDrawnAtOnce) {
  // The first record fills two blocks and the second only one, so a leftover block or button from
  // the old record would be caught.
  openArena(arenaRecord({opponent(401, "Rival 401"), opponent(405, "Rival 405")}, 4));
  ASSERT_TRUE(shown(kTabArena));
  frame->nav.onArenaClick();
  answer({{"ret", 0}, {"data", arenaRecord({opponent(300, "Rival 300")}, 2)}});
  EXPECT_EQ(labels(arena->mEnemyNameLayer[0]), "Rival 300");
  EXPECT_FALSE(arena->mArenaEnemyLayer[1]->isVisible());
  EXPECT_FALSE(node("mTiaozhanButton2")->isVisible());
  EXPECT_EQ(arena->mArenaDesc2->getString(), "2");
  tap(node("mTiaozhanButton"));
  // The uid belongs to the new first opponent, 900000000 + 300; the old record would have given
  // 900000401.
  EXPECT_EQ(loop->targets.ArnerFightId, 900000300);
}

// A refresh reply carries a bare array of opponents, not a whole record, so only the player list
// is replaced. The refusal is answered first to show that neither the blocks nor the task move
// until a reply has ret 0.
TEST_F(ArenaTabTest, ARefreshReplacesTheOpponentsAndMarksItsTask) {
  openArena(arenaRecord({opponent(401, "Rival 401"), opponent(405, "Rival 405"), opponent(409, "Rival 409")}));
  tap(arena->mArenaButtonChange);
  ASSERT_EQ(lastUrl(), "http://game.test/arena/refresh");
  answer({{"ret", 3}, {"data", json::array()}});
  EXPECT_TRUE(arena->mArenaEnemyLayer[2]->isVisible()) << "a refusal changes nothing";
  EXPECT_TRUE(tasks.empty());
  tap(arena->mArenaButtonChange);
  answer({{"ret", 0}, {"data", json::array({opponent(390, "Rival 390"), opponent(395, "Rival 395")})}});
  EXPECT_EQ(labels(arena->mEnemyNameLayer[1]), "Rival 395");
  EXPECT_FALSE(arena->mArenaEnemyLayer[2]->isVisible());
  // The shared record has to change along with the screen, because later challenges and the loop
  // read it.
  EXPECT_EQ(loop->targets.UserArenaInfo["player"].size(), 2u);
  EXPECT_EQ(tasks, std::vector<int>{17});
}

TEST_F(ArenaTabTest, BuyingAChallengeChecksTheCurrencyThenTheCountAfterTheConfirmation) {
  struct Case {
    double cash;
    double num;
    bool confirmation;
    bool request;
  };
  // The price is 50 and the count may not pass 5. With 49 the currency check stops the press
  // before any popup; with 50 and a count of 4 the request goes out; with 900 and a count of 5 the
  // confirmation still opens, and pressing OK yields a note instead of a request.
  const Case cases[] = {{49, 2, false, false}, {50, 4, true, true}, {900, 5, true, false}};
  for (const Case& c : cases) {
    openArena(arenaRecord({opponent(401, "Rival 401")}, c.num));
    self()["cash"] = c.cash;
    // The counters run on across the cases, so each case compares the difference from its own
    // start.
    const int needs = cashNeeds;
    const size_t before = posts();
    tap(arena->mArenaButtonBuy);
    EXPECT_EQ(cashNeeds - needs, c.confirmation ? 0 : 1) << c.cash;
    engine::Button* ok = popupButton(lan.MultiLan("button_ok"));
    ASSERT_EQ(ok != nullptr, c.confirmation) << c.cash;
    if (!ok) continue;
    tap(ok);
    EXPECT_EQ(posts() - before, c.request ? 1u : 0u) << c.num;
    if (!c.request) {
      EXPECT_TRUE(noted("GALa_challCount_1"));
      continue;
    }
    EXPECT_EQ(lastUrl(), "http://game.test/arena/buy");
    answer({{"ret", 0}, {"data", {{"count", 5}}}});
    // Only the case with 50 reaches this point, so paying the price leaves 50 - 50 = 0.
    EXPECT_EQ(self()["cash"], 0);
    EXPECT_EQ(arena->mArenaDesc2->getString(), "5");
    EXPECT_EQ(loop->targets.UserArenaInfo["num"], 5);
    EXPECT_TRUE(noted("GALa_buySucceed"));
  }
}

TEST_F(ArenaTabTest, ARefusedPurchaseChangesNothing) {
  openArena(arenaRecord({opponent(401, "Rival 401")}, 1));
  tap(arena->mArenaButtonBuy);
  tap(popupButton(lan.MultiLan("button_ok")));
  // The refusal still carries a count of 5, which shows that ret is checked before the data is
  // used: the currency stays at 860 and the label at 1.
  answer({{"ret", 1010}, {"data", {{"count", 5}}}});
  EXPECT_EQ(self()["cash"], 860);
  EXPECT_EQ(arena->mArenaDesc2->getString(), "1");
}

// Follows one challenge from the press to the lowered count. The arena only stores the target and
// switches to the map; the request is sent by the loop on a later tick.
TEST_F(ArenaTabTest, AChallengeQueuesTheOpponentForTheLoopWhichFightsItNext) {
  openArena(arenaRecord({opponent(401, "Rival 401"), opponent(405, "Rival 405"), opponent(409, "Rival 409")}, 3));
  // Set beforehand so that the drop is visible; otherwise the zero checked below would prove
  // nothing.
  loop->targets.bFightWithBoss = 1003;
  guide.clear();
  tap(node("mTiaozhanButton2"));
  EXPECT_EQ(loop->targets.ArnerFightId, 900000405);
  EXPECT_EQ(loop->targets.ArnerFightRank, 405);
  EXPECT_EQ(loop->targets.bFightWithBoss, 0) << "a queued boss fight is dropped";
  EXPECT_EQ(nextFight, std::vector<std::string>{lan.MultiLan("GALa_challNext") + " Rival 405 ..."});
  EXPECT_EQ(guide, std::vector<std::string>{"click 32 mTiaozhanButton2"}) << "the hand's marker leaves the pressed one";
  EXPECT_TRUE(shown(kTabMap));
  EXPECT_EQ(loop->targets.UserArenaInfo["num"], 3) << "the count is the loop's to lower";

  // The loop's next fight request is that challenge; its reply clears the target and lowers the count.
  for (int i = 0; i < 10 && fights.empty(); ++i) tick();
  ASSERT_EQ(fights.size(), 1u);
  EXPECT_EQ(fights[0].iface, "arena/fight");
  EXPECT_EQ(fights[0].params, (std::vector<std::string>{"fuid=900000405", "rank=405"}));
  fights[0].callback({{"ret", 0}, {"data", {{"status", 0}, {"win", 1}, {"log", battletest::recordOfRounds(1)}}}});
  EXPECT_EQ(loop->targets.ArnerFightId, 0);
  EXPECT_EQ(loop->targets.ArnerFightRank, 0);
  EXPECT_EQ(loop->targets.UserArenaInfo["num"], 2);
  frame->ShowNew(kTabHome);
  // Opens the tab with the loop's own record, which proves that the lowered count of 3 - 1 = 2 is
  // what the arena draws next.
  openArena(loop->targets.UserArenaInfo);
  EXPECT_EQ(arena->mArenaDesc2->getString(), "2");
}

TEST_F(ArenaTabTest, ARefusedChallengeDropsTheTargetAndCostsNothing) {
  openArena(arenaRecord({opponent(401, "Rival 401")}, 3));
  tap(node("mTiaozhanButton"));
  for (int i = 0; i < 10 && fights.empty(); ++i) tick();
  ASSERT_EQ(fights.size(), 1u);
  // The refusal sits inside the data: ret is 0 but status is 1. The loop must clear the target
  // even so, or it would stay queued, and the count keeps its 3 because no fight took place.
  fights[0].callback({{"ret", 0}, {"data", {{"status", 1}}}});
  EXPECT_EQ(loop->targets.ArnerFightId, 0);
  EXPECT_EQ(loop->targets.UserArenaInfo["num"], 3);
  EXPECT_EQ(loopNotes, std::vector<std::string>{lan.MultiLan("GBLa_EnemyNoChng")});
}

// The player can afford the purchase here, so the popup opens. No target may be stored and the tab
// must stay, since a queued fight could not be paid for with a count of 0.
TEST_F(ArenaTabTest, WithNoChallengeLeftAChallengeOpensThePurchaseInstead) {
  openArena(arenaRecord({opponent(401, "Rival 401")}, 0));
  tap(node("mTiaozhanButton"));
  EXPECT_NE(popupButton(lan.MultiLan("button_ok")), nullptr);
  EXPECT_TRUE(shown(kTabArena));
  EXPECT_EQ(loop->targets.ArnerFightId, 0);
  EXPECT_TRUE(nextFight.empty());
}

TEST_F(ArenaTabTest, TheListTheShopAndTheDetailAskTheirRequests) {
  openArena(arenaRecord({opponent(401, "Rival 401"), opponent(405, "Rival 405")}));
  tap(arena->mArenaButtonList);
  ASSERT_EQ(lastUrl(), "http://game.test/arena/rank");
  answer({{"ret", 0}, {"data", json::array({opponent(1, "Rival 1"), opponent(2, "Rival 2")})}});
  ASSERT_NE(uitest::labelWithText(*popups(), lan.MultiLan("GALa_rankDesc")), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), lan.KHMultiLan("title_pvplist")), nullptr);
  EXPECT_NE(uitest::labelWithText(*popups(), "Rival 2"), nullptr);
  tap(uitest::buttonTitled(*popups(), lan.MultiLan("button_close")));
  run(0.05);

  int shopType = 0;
  // The slot is replaced after configure, so the type is captured without building a real shop
  // popup.
  arena->CommonCreateShopPopup = [&shopType](int type) { shopType = type; };
  tap(arena->mArenaButtonShop);
  EXPECT_EQ(lastUrl(), "http://game.test/shop/info");
  EXPECT_NE(lastBody().find("id=2"), std::string::npos);
  answer({{"ret", 0}, {"data", {{"info", {{"list", json::array()}}}}}});
  EXPECT_EQ(shopType, SHOP_TYPE_ARENA);
  EXPECT_TRUE(arena->CommonShopInfo.contains("info"));

  // The recorder stores the pressed node's name, so this also checks that a head is named after
  // its opponent's uid. The third head has no opponent, and pressing it must not reach the slot.
  arena->onArnemyHeadClick(*arena->mArnemyHead[1]);
  EXPECT_EQ(details, std::vector<std::string>{"900000405"});
  arena->onArnemyHeadClick(*arena->mArnemyHead[2]);
  EXPECT_EQ(details.size(), 1u) << "no opponent, no detail";
}

// Pictures of the arena tab and its ranking list, compared with their references.
using ArenaScreenshots = battletest::Screenshots<ArenaTabTest>;

// The pictures depend on these exact names, ranks and guilds, so changing them or the formulas in
// opponent() calls for new references.
TEST_F(ArenaScreenshots, TheArenaTab) {
  openArena(arenaRecord({opponent(388, "Rival 388", "Dawn Keepers"), opponent(401, "Rival 401"),
                         opponent(409, "Rival 409", "Red Lanterns")},
                        4));
  shoot("arena/arena");
  tap(arena->mArenaButtonList);
  json top = json::array();
  // Odd ranks get a guild and even ones none, so the list shows both forms; only the first row has
  // a sign.
  for (int i = 1; i <= 6; ++i) top.push_back(opponent(i, "Rival " + std::to_string(i), i % 2 ? "Iron Wolves" : ""));
  top[0]["sign"] = "Fear the blade.";
  answer({{"ret", 0}, {"data", top}});
  shoot("arena/arena_list");
}

}  // namespace
