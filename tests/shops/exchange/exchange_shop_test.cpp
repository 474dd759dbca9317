/*
 * Tests the two exchange shops, type 2 (the arena, paid in honour) and type 4 (the guild, paid in
 * contribution), from grid arithmetic up to whole purchases and screenshots. The shop reaches its
 * surroundings through functions given to configure(), and here these lead to JSON members of the
 * fixture, so a test can read directly what a reply changed. A purchase first checks balance and
 * stock locally, then posts a request, and the reply brings the spending, the changed offer and
 * the stock. Two table tests go through the replies again, once with fields missing and once with
 * the popup already closed. The last class draws both shops and compares them with reference
 * pictures.
 */
#include "shops/exchange/exchange_shop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "shops/luck/shop_goods.h"
#include "support/closed_screen_table.h"
#include "support/reference_image.h"
#include "support/reply_cases.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

// Rows are 260 apart, and the top row stands 140 below the content's top. With seven goods the
// content is 780 high, so entry 1 is at 640 and entry 7, in the third row, at 640 - 2 * 260 = 120.
// With 1, 3 or 6 goods the top row stays at 500.
TEST(ExchangeGrid, CellsStandInThreeColumnsFromTheTopRow) {
  struct Row {
    int q, n;
    float x, y;
  };
  const Row rows[] = {{1, 1, 100, 500}, {3, 3, 500, 500}, {4, 6, 100, 240},
                      {1, 6, 100, 500}, {7, 7, 100, 120}, {1, 7, 100, 640}};
  for (const Row& r : rows) {
    ExchangeCell c = exchangeCellOf(r.q, r.n);
    EXPECT_EQ(c.x, r.x) << r.q << "/" << r.n;
    EXPECT_EQ(c.y, r.y) << r.q << "/" << r.n;
  }
  EXPECT_EQ(exchangeContentHeight(6), 640);
  // Six goods fill two rows and fit without scrolling; the seventh opens a third row and turns
  // scrolling on.
  EXPECT_FALSE(exchangeGridScrolls(6));
  EXPECT_EQ(exchangeContentHeight(7), 780);
  EXPECT_TRUE(exchangeGridScrolls(7));
}

// Every board and buy button stands within the grid's content, where the scroll view would cut it (the top row's
// boards stood 15 above the content).
TEST(ExchangeGrid, EveryCellStandsWithinTheContent) {
  // One to thirteen goods cover one to five rows, on both sides of the point where scrolling
  // begins, with full and partly filled last rows.
  for (int n = 1; n <= 13; ++n)
    for (int q = 1; q <= n; ++q) {
      const ExchangeCell c = exchangeCellOf(q, n);
      EXPECT_LE(c.y + kExchangeBoardRise + kExchangeBoardHalfHeight, exchangeContentHeight(n)) << q << "/" << n;
      EXPECT_GE(c.y - kExchangeButtonDrop - 25, 0) << q << "/" << n;
    }
}

// A balance equal to the cost is enough. Stock counts only for shop 4, so shop 2 sells with 0
// left. When the guild lacks both contribution and stock, as in the last row, contribution is the
// reason given.
TEST(ExchangePrices, EachShopChecksItsBalanceAndTheGuildItsStock) {
  struct Row {
    int shop;
    double balance, cost, left;
    std::optional<ExchangeRefusal> refusal;
  };
  const Row rows[] = {{2, 50, 50, 0, std::nullopt},
                      {2, 49, 50, 0, ExchangeRefusal::Honour},
                      {4, 50, 50, 1, std::nullopt},
                      {4, 49, 50, 1, ExchangeRefusal::Contribution},
                      {4, 50, 50, 0, ExchangeRefusal::SoldOut},
                      {4, 10, 50, 0, ExchangeRefusal::Contribution}};
  for (const Row& r : rows)
    EXPECT_EQ(exchangeRefusal(r.shop, r.balance, r.cost, r.left), r.refusal) << r.shop << " " << r.balance;
}

// Ids run downwards from n so that the shop's sorting has something to do. Entry i costs 10 * i,
// for example 30 for entry 3. In the guild form entry 2 is sold out and the others have 3 left.
json goods(int n, bool guild) {
  json list = json::array();
  for (int i = n; i >= 1; --i) {
    json e = {{"id", i}, {"prop_id", 100004 + i}, {"cost", 10 * i}, {"amount", i}};
    if (guild) e["left"] = i == 2 ? 0 : 3;
    list.push_back(e);
  }
  return list;
}

// The replies of an arena purchase of entry 3 for 30 honour, a guild purchase of entry 1 for 10 contribution (2 left),
// and an arena refresh for 100 honour to seven goods.
json arenaBought() {
  return {{"state", 0},
          {"item", json::array({{{"prop_id", 100002}, {"num", 500}}})},
          {"use", json::array({{{"use_type", "honor"}, {"use_num", 30}}})},
          {"buy", json::array({3})}};
}
// Unlike the arena's reply this one has no "buy" list: guild entries stay on offer and only their
// stock changes.
json guildBought() {
  return {{"state", 0},
          {"item", json::array()},
          {"use", json::array({{{"use_type", "contribution"}, {"use_num", 10}}})},
          {"left", json::array({{{"id", 1}, {"left", 2}}})}};
}
json arenaRefreshed() {
  return {{"use_type", "honor"}, {"use_num", 100}, {"info", {{"list", goods(7, false)}}}, {"refresh_num", 2}};
}

// Holds the two offers and the member entry as plain JSON and gives the shop pointers to them, so
// the shop's writes are visible in the test without going through the screen.
class ExchangeShopTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    build();
    frame->UI_LAYER->setVisible(true);
    me = {{"uid", 100234}, {"contribution", 25}, {"total_contribution", 400}};
    ExchangeShopDeps d;
    // These are functions and not values, so the shop asks again each time and sees it when a test
    // replaces an offer or switches withMember off.
    d.userInfo = [this] { return userInfo.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    // Returns the address of the member itself, so sorting, stock and refresh counts are written
    // straight into arena or guild.
    d.shopInfo = [this](int type) { return type == 2 ? &arena : &guild; };
    d.memberEntry = [this]() -> json* { return withMember ? &me : nullptr; };
    // Both hooks stand for the "not enough" notice and keep the cost they were given; a missing
    // cost is noted as -1.
    d.CommonHonorNeed = [this](std::optional<double> c) { honourNeeds.push_back(c.value_or(-1)); };
    d.CommonContributionNeed = [this](std::optional<double> c) { contributionNeeds.push_back(c.value_or(-1)); };
    shop.configure(std::move(d));
    // The guild's contribution spend, as its builders set it: the member entry, when there is one.
    userInfo->setContributionSpend([this](double amount) {
      if (!withMember) return false;
      me["contribution"] = me["contribution"].get<double>() - amount;
      return true;
    });
    arena = {{"info", {{"list", goods(4, false)}}}, {"refresh_num", 0}};
    guild = {{"info", {{"list", goods(3, true)}}}};
  }
  void TearDown() override {
    // The sprite frame cache is a singleton, so a sheet loaded here would otherwise stay in place
    // for later tests.
    engine::SpriteFrameCache::instance().unloadSheet("Goods");
    FrameTest::TearDown();
  }
  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  void ok(const json& data) { answer({{"ret", 0}, {"msg", "ok"}, {"data", data}}); }
  // No popup open, both shops and the member entry as they start; the arena refreshed `refreshes` times today.
  void resetShops(int refreshes) {
    // Popups go first, so none is still open over the offers while they are replaced.
    popups()->removeAllChildren();
    arena = {{"info", {{"list", goods(4, false)}}}, {"refresh_num", refreshes}};
    guild = {{"info", {{"list", goods(3, true)}}}};
    me = {{"uid", 100234}, {"contribution", 25}, {"total_contribution", 400}};
  }
  // Needs at least one request, since back() on an empty list is undefined. Callers check the
  // count first.
  std::string lastBody() const { return rig.transport.posts.back().body; }
  size_t posts() const { return rig.transport.posts.size(); }
  std::vector<double> ids(const json& data) {
    std::vector<double> out;
    for (const json& e : data["info"]["list"]) out.push_back(e["id"]);
    return out;
  }

  ExchangeShop shop;
  json arena, guild, me;
  bool withMember = true;
  std::vector<double> honourNeeds, contributionNeeds;
};

// With 30 honour, entry 4 at 40 is refused without a request and its cost is noted, while entry 3
// at 30 just fits. In the request, id is the shop type and itemid the entry.
TEST_F(ExchangeShopTest, TheArenaShopBuysWithHonourAndABoughtEntryLeavesTheGrid) {
  self()["honor"] = 30;
  shop.CommonCreateShopPopup(2);
  EXPECT_EQ(ids(arena), (std::vector<double>{1, 2, 3, 4})) << "sorted by id";
  const size_t before = posts();
  shop.buy(4);
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(honourNeeds, (std::vector<double>{40}));
  shop.buy(3);
  ASSERT_EQ(posts(), before + 1) << "honour equal to the cost buys";
  EXPECT_NE(lastBody().find("id=2"), std::string::npos);
  EXPECT_NE(lastBody().find("itemid=3"), std::string::npos);
  ok({{"state", 0},
      {"item", json::array({{{"prop_id", 100002}, {"num", 500}}})},
      {"use", json::array({{{"use_type", "honor"}, {"use_num", 30}}})},
      {"buy", json::array({3})}});
  EXPECT_EQ(self()["honor"], 0);
  EXPECT_EQ(ids(arena), (std::vector<double>{1, 2, 4}));
  shop.buy(99);
  EXPECT_EQ(posts(), before + 1) << "an id not on the list does nothing";
}

// The member has 25 contribution. Entry 2 costs 20 but is sold out, entry 3 costs 30 and is too
// dear, and entry 1 costs 10 and goes through: 25 - 10 = 15 left, with its stock down from 3 to 2.
TEST_F(ExchangeShopTest, TheGuildShopSpendsContributionKeepsItsEntriesAndTakesTheStock) {
  shop.CommonCreateShopPopup(4);
  const size_t before = posts();
  shop.buy(2);
  EXPECT_EQ(posts(), before) << "no stock left";
  shop.buy(3);
  EXPECT_EQ(contributionNeeds, (std::vector<double>{30}));
  shop.buy(1);
  ASSERT_EQ(posts(), before + 1);
  ok({{"state", 0},
      {"item", json::array()},
      {"use", json::array({{{"use_type", "contribution"}, {"use_num", 10}}})},
      {"left", json::array({{{"id", 1}, {"left", 2}}})}});
  EXPECT_EQ(me["contribution"], 15);
  EXPECT_EQ(ids(guild), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(guild["info"]["list"][0]["left"], 2);
  // Sold out on the server: the stock follows the reply.
  shop.buy(1);
  // State 1 is an answer without a sale: the stock is taken over, and no contribution is spent.
  ok({{"state", 1}, {"left", json::array({{{"id", 1}, {"left", 0}}})}});
  EXPECT_EQ(guild["info"]["list"][0]["left"], 0);
  EXPECT_EQ(me["contribution"], 15);
}

// Each shop's caption and its balance stand together inside the strip above the grid: the guild's long caption ran
// into the strip's left border.
TEST_F(ExchangeShopTest, TheBalanceCaptionStandsInsideItsStrip) {
  for (int type : {2, 4}) {
    SCOPED_TRACE(type);
    // Only one shop's popup may be open, or the search below could find the other shop's caption.
    popups()->removeAllChildren();
    shop.CommonCreateShopPopup(type);
    engine::Label* caption =
        uitest::labelWithText(*popups(), lan.MultiLan(type == 4 ? "CP_contributionNowAndTotal" : "CP_honorValue"));
    ASSERT_NE(caption, nullptr);
    // The strip is recognised only by its size of 560 by 40 among the nodes beside the caption. A
    // change to that size in the shop has to be made here as well.
    engine::Node* strip = nullptr;
    for (engine::Scale9Sprite* s : uitest::nodesOf<engine::Scale9Sprite>(*caption->getParent()))
      if (s->getContentSize() == engine::Size(560, 40)) strip = s;
    ASSERT_NE(strip, nullptr);
    // World boxes are compared because caption and strip may be placed differently. The caption
    // must keep 12 units clear of both ends.
    const engine::Rect inner = strip->getWorldBoundingBox();
    const engine::Rect box = caption->getWorldBoundingBox();
    EXPECT_GE(box.minX(), inner.minX() + 12);
    EXPECT_LE(box.maxX(), inner.maxX() - 12);
  }
}

TEST_F(ExchangeShopTest, TheGuildShopNeedsAMemberEntryAndTheArenaRefreshItsPriceRow) {
  withMember = false;
  shop.CommonCreateShopPopup(4);
  EXPECT_FALSE(shop.isOpen());
  self()["honor"] = 1000;
  // No price is found for a refresh count this high, so the button neither asks nor sends. With a
  // count of 1 the same button opens the confirmation.
  arena["refresh_num"] = 1000;
  shop.CommonCreateShopPopup(2);
  const size_t before = posts();
  shop.onRefresh();
  EXPECT_EQ(posts(), before);
  EXPECT_EQ(uitest::labelWithText(*popups(), lan.MultiLan("button_ok")), nullptr) << "no confirmation";
  arena["refresh_num"] = 1;
  shop.onRefresh();
  ASSERT_NE(uitest::buttonTitled(*popups(), lan.MultiLan("button_ok")), nullptr);
  // Sends directly, without the confirmation just opened. The reply takes 100 of 1000 honour, and
  // its refresh_num of 2 replaces the stored 1.
  shop.sendRefresh(100);
  ok(arenaRefreshed());
  EXPECT_EQ(self()["honor"], 900);
  EXPECT_EQ(arena["refresh_num"], 2);
  EXPECT_EQ(ids(arena).size(), 7u);
}

// The offer holds a number, a null, a record whose attr is not a list, and an id of 3e9, which is
// more than a 32-bit int can hold (2147483647).
TEST_F(ExchangeShopTest, EntriesThatAreNotRecordsAndAnOfferThatIsNoListDrawWithoutFailing) {
  guild = {{"info",
            {{"list", json::array({5,
                                   nullptr,
                                   {{"id", 1}, {"prop_id", 100005}, {"cost", 5}, {"attr", 3}, {"left", 2}},
                                   {{"id", 3e9}, {"prop_id", 100005}, {"cost", 5}, {"left", 1}}})}}}};
  shop.CommonCreateShopPopup(4);
  EXPECT_TRUE(shop.isOpen());
  // Buttons are named by position, not by id, so this is the fourth entry. Its id does not fit the
  // int tag, which stays 0.
  const engine::Node* beyond = engine::test_input::findInScene("exchange_buy_4");
  ASSERT_NE(beyond, nullptr) << "an id beyond an int still draws its entry";
  EXPECT_EQ(beyond->getTag(), 0);
  shop.buy(1);
  // The stock entry with id -1 matches no goods and must change nothing. The record with id 1 is
  // still third in the list, after the two entries that are not records.
  ok({{"state", 1}, {"left", json::array({{{"id", -1}, {"left", 0}}, {{"id", 1}, {"left", 0}}})}});
  EXPECT_EQ(guild["info"]["list"][2]["left"], 0);
  popups()->removeAllChildren();
  arena = {{"info", "closed"}};
  shop.CommonCreateShopPopup(2);
  EXPECT_TRUE(shop.isOpen());
  // Indexing into the string "closed" by key would throw, so this line also proves that opening
  // the shop put a proper record with an empty list in its place.
  EXPECT_TRUE(arena["info"]["list"].empty());
}

// Every success reply of the exchange shops with one field it reads absent, null or of the wrong type: a purchase
// or refresh that cannot be shown whole changes neither balance nor offer; a count or stock read on its own keeps
// only its own value.
TEST_F(ExchangeShopTest, AFieldMissingFromASuccessReplyKeepsWhatTheShopAndTheDocumentHold) {
  auto fresh = [this] { resetShops(0); };
  using testing_support::RequestFields;
  const std::vector<RequestFields> cases = {
      {"shop/buy",
       [this, fresh] {
         fresh();
         self()["honor"] = 30;
         shop.CommonCreateShopPopup(2);
         shop.buy(3);
       },
       arenaBought(),
       {"item", "use"},
       {},
       {}},
      {"shop/buy",
       [this, fresh] {
         fresh();
         shop.CommonCreateShopPopup(4);
         shop.buy(1);
       },
       guildBought(),
       {"item", "use"},
       {{"left", [this] { return guild["info"]["list"][0]["left"]; }}},
       {}},
      {"shop/refresh",
       [this, fresh] {
         fresh();
         self()["honor"] = 1000;
         arena["refresh_num"] = 1;
         shop.CommonCreateShopPopup(2);
         shop.sendRefresh(100);
       },
       arenaRefreshed(),
       {"use_type", "use_num", "info"},
       {{"refresh_num", [this] { return arena["refresh_num"]; }}},
       [this] {
         // Only a short time passes before the search, so the success message is looked for soon
         // after the reply.
         run(0.05);
         return uitest::labelWithText(*scene, lan.MultiLan("CP_refreshSucceed")) != nullptr;
       }},
  };
  // The snapshot copies the player, both offers and the member entry, so a change in any of them
  // can be noticed after an incomplete reply.
  testing_support::runReplyTable(
      testing_support::requestCases(cases,
                                    [this] {
                                      return json{{"self", self()}, {"arena", arena}, {"guild", guild}, {"me", me}};
                                    }),
      {[this] { return posts(); },
       [this] { return rig.transport.posts.back().url.substr(std::string("http://game.test/").size()); },
       [this](const json& payload) { ok(payload); }, [this] { run(5); }});
}

// Every reply of the exchange shops with the popup closed before it came: the balance, the offer and the stock
// follow the server all the same, in the shop the request went to even when the other shop is open by then.
TEST_F(ExchangeShopTest, EveryReplyReachesTheShopWithItsPopupClosed) {
  auto fresh = [this] { resetShops(1); };
  // Used by both guild rows, because the result must not depend on which shop is open: 25 - 10 =
  // 15 contribution, and stock 3 down to 2.
  auto guildFollowed = [this] {
    EXPECT_EQ(me["contribution"], 15);
    EXPECT_EQ(guild["info"]["list"][0]["left"], 2);
  };
  using testing_support::ClosedScreenCase;
  const std::vector<ClosedScreenCase> cases = {
      {"shop/buy",
       [this, fresh] {
         fresh();
         self()["honor"] = 30;
         shop.CommonCreateShopPopup(2);
         shop.buy(3);
       },
       [this] { popups()->removeAllChildren(); }, arenaBought(),
       [this] {
         EXPECT_EQ(self()["honor"], 0);
         EXPECT_EQ(ids(arena), (std::vector<double>{1, 2, 4}));
         EXPECT_FALSE(shop.isOpen());
       }},
      {"shop/buy",
       [this, fresh] {
         fresh();
         shop.CommonCreateShopPopup(4);
         shop.buy(1);
       },
       [this] { popups()->removeAllChildren(); }, guildBought(),
       [this, guildFollowed] {
         guildFollowed();
         EXPECT_FALSE(shop.isOpen());
       }},
      {"shop/buy",
       [this, fresh] {
         fresh();
         shop.CommonCreateShopPopup(4);
         shop.buy(1);
       },
       [this] {
         // The arena is opened before the guild's reply arrives. Both offers have an entry 1, so a
         // reply applied to whichever shop is open would reach the wrong record.
         popups()->removeAllChildren();
         shop.CommonCreateShopPopup(2);
       },
       guildBought(),
       [this, guildFollowed] {
         guildFollowed();
         EXPECT_EQ(ids(arena), (std::vector<double>{1, 2, 3, 4})) << "the arena's offer is not the guild's";
       }},
      {"shop/refresh",
       [this, fresh] {
         fresh();
         self()["honor"] = 1000;
         shop.CommonCreateShopPopup(2);
         shop.sendRefresh(100);
       },
       [this] { popups()->removeAllChildren(); }, arenaRefreshed(),
       [this] {
         // The stored refresh count starts at 1 here, so 2 can only come from the reply; likewise
         // seven goods replace the four at the start.
         EXPECT_EQ(self()["honor"], 900);
         EXPECT_EQ(arena["refresh_num"], 2);
         EXPECT_EQ(ids(arena).size(), 7u);
         EXPECT_FALSE(shop.isOpen());
       }},
  };
  testing_support::runClosedScreenTable(
      cases, {[this] { return posts(); },
              [this] { return rig.transport.posts.back().url.substr(std::string("http://game.test/").size()); },
              [this](const json& payload) { ok(payload); },
              [this] { run(5); }});
}

// An offer longer than any shop's draws at most kMaxGoodsShown cells.
TEST_F(ExchangeShopTest, TheGridStopsAtTheGoodsCap) {
  // Buttons are numbered from 1, so the one at the cap must exist and the next one must not. The
  // offer has to stay longer than the cap for this to prove anything.
  arena = {{"info", {{"list", goods(500, false)}}}, {"refresh_num", 0}};
  shop.CommonCreateShopPopup(2);
  EXPECT_NE(engine::test_input::findInScene("exchange_buy_" + std::to_string(kMaxGoodsShown)), nullptr);
  EXPECT_EQ(engine::test_input::findInScene("exchange_buy_" + std::to_string(kMaxGoodsShown + 1)), nullptr);
}

// Adds an offscreen renderer to the shop fixture. The member lives until after TearDown, which
// takes the director's raw pointer back first.
class ExchangeScreenshots : public ExchangeShopTest {
 protected:
  void SetUp() override {
    ExchangeShopTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
  }
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    ExchangeShopTest::TearDown();
  }
  void shoot(const std::string& name) {
    run(0.2);
    // Steps one more frame with no time added, so the scene is processed once more before the
    // comparison without any animation moving on.
    engine::director().stepFrame(0);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "shops/exchange/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(ExchangeScreenshots, GuildAndArenaShops) {
  // Five guild goods show the sold-out entry 2 beside entries that 25 contribution can and cannot
  // pay for.
  guild = {{"info", {{"list", goods(5, true)}}}};
  shop.CommonCreateShopPopup(4);
  shoot("guild_shop");
  popups()->removeAllChildren();
  self()["honor"] = 240;
  // Seven goods make the grid scroll, and 240 honour covers even the dearest one at 70.
  arena = {{"info", {{"list", goods(7, false)}}}, {"refresh_num", 0}};
  shop.CommonCreateShopPopup(2);
  shoot("arena_shop");
}

}  // namespace
