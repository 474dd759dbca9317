/*
 * Drives a BroadcastMarquee through 20-second turns on the fixture's clock and checks which text
 * it asks for, and what strip it puts on the layer. A test sets the notice rows or the pick, calls
 * InitBroadcastStr, may queue server messages, then moves time on with run(). Most expectations
 * read the recorded text keys, which show the order of strips without looking into the drawn text.
 * Waiting broadcasts take turns before static rows, and the static order then goes on from where
 * it stood. Two tests call broadcastItems and noticeRowItems directly to check how text is cut
 * into coloured pieces.
 */
#include "ui/frame/broadcast.h"

#include <gtest/gtest.h>

#include "engine/widgets/rich_text.h"
#include "ui/toolkit/color_markup.h"
#include "ui/ui_fixture.h"

namespace {

using nlohmann::json;

// A marquee on its own layer with three static rows; texts are the keys with a marker, and every lookup is
// recorded, so the order of the strips shows in the order of the keys asked for.
class Marquee : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    layer = scene->addChild(CreateLayer({640, 34}, std::nullopt, engine::Vec2(0, 825), engine::Vec2(0, 0)));
    notice = json::parse(R"([
      [{"t": 1, "d": "row1_a"}, {"t": 2, "d": "row1_b"}],
      [{"t": 3, "d": "row2_a"}],
      [{"t": 9, "d": "row3_a"}]])");
    texts = {{"notice_server_7_1", "<g>{#name}</g> joined"},
             {"notice_server_1_1", "{#name} founded <r>{#guildname}</r> ({#guildid})"},
             {"notice_server_5_1", "{#name} won"},
             {"notice_server_2_1", "{#name} is first"},
             {"notice_server_3_1", "{#name} is second"},
             {"notice_server_4_1", "{#name} is third"},
             {"notice_server_6_1", "{#name} rose"}};
    makeMarquee();
  }
  // Needs layer to be set already. The callbacks read notice, texts and pick when they are called,
  // so a test can change these after SetUp. The run token is taken here once, so a marquee made
  // before runLife is renewed stays tied to the old run.
  void makeMarquee() {
    BroadcastDeps deps;
    deps.text = [this](const std::string& key) {
      asked.push_back(key);
      auto it = texts.find(key);
      // An unknown key comes back in brackets, as in "[row1_a]"; the static rows rely on this
      // because texts has no entry for them.
      return it == texts.end() ? "[" + key + "]" : it->second;
    };
    deps.noticeTable = [this]() -> const json* { return &notice; };
    deps.random = [this](size_t n) { return pick(n); };
    deps.runToken = runLife.token();
    marquee = std::make_unique<BroadcastMarquee>(std::move(deps));
    marquee->setLayer(layer);
  }
  // Always the first number not drawn yet: the static order is 1, 2, 3.
  std::function<size_t(size_t)> pick = [](size_t) { return 0; };

  // Children already cleaned up are left out, so a strip that has finished does not count even if
  // the layer still lists it.
  std::vector<engine::Node*> strips() const {
    std::vector<engine::Node*> out;
    for (const auto& c : layer->getChildren())
      if (!c->isCleanedUp()) out.push_back(c.get());
    return out;
  }
  // Empties the record as it returns it, so each check sees just the keys asked for since the last
  // take().
  std::vector<std::string> take() {
    auto out = asked;
    asked.clear();
    return out;
  }

  engine::Layer* layer = nullptr;
  json notice;
  std::map<std::string, std::string> texts;
  std::vector<std::string> asked;
  engine::Lifetime runLife;
  // Declared last so that it is destroyed first, before the members its callbacks refer to.
  std::unique_ptr<BroadcastMarquee> marquee;
};

TEST_F(Marquee, StaticRowsRunOnePerTurnTheFirstAtOnceAndStartAgain) {
  marquee->InitBroadcastStr();
  EXPECT_EQ(marquee->showedLocalStr(), (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(take(), (std::vector<std::string>{"row1_a", "row1_b"})) << "the first strip starts without waiting";
  run(19.9);
  EXPECT_TRUE(take().empty());
  // 19.9 + 0.2 puts the clock at 20.1 s, just past the first turn; the later steps of 20 keep that
  // 0.1 s margin.
  run(0.2);
  EXPECT_EQ(take(), std::vector<std::string>{"row2_a"});
  run(20);
  EXPECT_EQ(take(), std::vector<std::string>{"row3_a"});
  run(20);
  EXPECT_EQ(take(), (std::vector<std::string>{"row1_a", "row1_b"})) << "after the n-th row the order starts again";
  // Row 1 has just been shown for the second time, so the index already stands at position 2, the
  // next to show.
  EXPECT_EQ(marquee->localIndex(), 2u);
}

// A notice table of a hundred thousand rows, and a row of a thousand pieces: the rotation takes kMaxNoticeRows rows
// and a strip kMaxNoticePieces pieces (before, the shuffle of the whole table was quadratic in its length).
TEST_F(Marquee, AHugeNoticeTableIsBounded) {
  const json piece = {{"d", "notice_1"}, {"c", 1}};
  notice = json::array();
  for (int i = 0; i < 100000; ++i) notice.push_back(json::array({piece}));
  marquee->InitBroadcastStr();
  EXPECT_EQ(marquee->showedLocalStr().size(), kMaxNoticeRows);
  json row = json::array();
  for (int i = 0; i < 1000; ++i) row.push_back(piece);
  // The text lookup is passed empty here, so the pieces must be built without calling it.
  EXPECT_EQ(noticeRowItems(row, {}).size(), kMaxNoticePieces);
}

TEST_F(Marquee, TheStaticOrderDrawsEachPositionFromTheRowsLeft) {
  std::vector<size_t> sizes;
  pick = [&sizes](size_t n) {
    sizes.push_back(n);
    // With rows 1, 2, 3 left, n is 3 and index 2 takes row 3; then n is 2 and index 1 takes row 2;
    // row 1 remains.
    return n - 1;  // always the last row left
  };
  makeMarquee();
  marquee->InitBroadcastStr();
  EXPECT_EQ(marquee->showedLocalStr(), (std::vector<size_t>{3, 2, 1}));
  EXPECT_EQ(sizes, (std::vector<size_t>{3, 2, 1}));
}

TEST_F(Marquee, BroadcastsGoFirstInArrivalOrderThenTheStaticRowsResume) {
  marquee->InitBroadcastStr();
  take();
  marquee->AddServerBoardcast({{"id", 303}, {"name", "A"}});
  marquee->AddServerBoardcast({{"id", 305}, {"name", "B"}});
  marquee->AddServerBoardcast({{"id", 301}, {"name", "C"}});
  run(20.05);
  EXPECT_EQ(take(), std::vector<std::string>{"notice_server_5_1"});
  run(20);
  EXPECT_EQ(take(), std::vector<std::string>{"notice_server_6_1"});
  run(20);
  EXPECT_EQ(take(), std::vector<std::string>{"notice_server_7_1"});
  run(20);
  EXPECT_EQ(take(), std::vector<std::string>{"row2_a"}) << "the static order goes on where it stood";
}

// Four of the five messages are dropped: ids 300 and 306, an id given as a string, and a missing
// id. Had any of them used a turn, the rank 2 text would not be the one asked for at 20 s.
TEST_F(Marquee, KindsThatAreNeverShownCostNoTurn) {
  marquee->InitBroadcastStr();
  take();
  marquee->AddServerBoardcast({{"id", 300}, {"name", "x"}});
  marquee->AddServerBoardcast({{"id", 306}, {"name", "y"}});
  marquee->AddServerBoardcast({{"id", "302"}, {"name", "z"}});
  marquee->AddServerBoardcast({{"name", "no id"}});
  marquee->AddServerBoardcast({{"id", 304}, {"rank", 2}, {"name", "Q"}});
  run(20.05);
  EXPECT_EQ(take(), std::vector<std::string>{"notice_server_3_1"});
  marquee->AddServerBoardcast({{"id", 306}});
  run(20);
  EXPECT_EQ(take(), std::vector<std::string>{"row2_a"}) << "a thrown-away kind leaves the turn to a static row";
}

TEST_F(Marquee, ARankOutsideTheTopThreeUsesItsTurnWithAnEmptyStrip) {
  marquee->InitBroadcastStr();
  take();
  marquee->AddServerBoardcast({{"id", 304}, {"rank", 4}, {"name", "Q"}});
  run(20.05);
  EXPECT_TRUE(take().empty());
  ASSERT_EQ(strips().size(), 1u) << "the turn still sends a strip, with nothing in it";
  // The entry covers 580 units in 8 s, so at a steady pace a strip 0.05 s old is near 636; one
  // left from the turn before would be far further left.
  EXPECT_GT(strips()[0]->getPositionX(), 630) << "a new strip, just entering";
  EXPECT_TRUE(marquee->showedBroadStr().empty());
}

TEST_F(Marquee, ServerTextsFillTheirPlaceholdersAndKeepTheirColours) {
  struct Row {
    json message;
    std::vector<std::pair<std::string, engine::Color3>> items;
  };
  // In the first row, union_name fills {#guildname} and union_id fills {#guildid}, and the <r>
  // pair splits the text into three pieces. A missing name becomes empty text, and rank 5 gives a
  // list with no pieces.
  const Row rows[] = {
      {{{"id", 302}, {"name", "Mira"}, {"union_id", 41}, {"union_name", "Wolves"}},
       {{"Mira founded ", COLOR_WHITE}, {"Wolves", markupLetterColor('r')}, {" (41)", COLOR_WHITE}}},
      {{{"id", 301}, {"name", "Tom"}}, {{"Tom", markupLetterColor('g')}, {" joined", COLOR_WHITE}}},
      {{{"id", 304}, {"rank", 1}, {"name", "Ann"}}, {{"Ann is first", COLOR_WHITE}}},
      {{{"id", 304}, {"rank", 3}}, {{" is third", COLOR_WHITE}}},
      {{{"id", 304}, {"rank", 5}, {"name", "Ann"}}, {}},
      // Names are players' own: markup and placeholders in them are shown as they stand.
      {{{"id", 302}, {"name", "<r>X</r>{#guildname}"}, {"union_id", 1}, {"union_name", "<g>G</g>"}},
       {{"<r>X</r>{#guildname} founded ", COLOR_WHITE}, {"<g>G</g>", markupLetterColor('r')}, {" (1)", COLOR_WHITE}}},
  };
  // at() throws on a key that texts lacks, so asking for a wrong key fails the test instead of
  // giving a bracketed text.
  auto text = [this](const std::string& key) { return texts.at(key); };
  for (const Row& r : rows) {
    auto items = broadcastItems(r.message, text);
    ASSERT_TRUE(items.has_value()) << r.message.dump();
    ASSERT_EQ(items->size(), r.items.size()) << r.message.dump();
    for (size_t i = 0; i < items->size(); ++i) {
      EXPECT_EQ((*items)[i].str, r.items[i].first);
      EXPECT_EQ((*items)[i].color, r.items[i].second);
      EXPECT_EQ((*items)[i].size, 20);
    }
  }
  // No value differs from an empty list: a kind without a value is thrown away and costs no turn,
  // while an empty list still sends a strip.
  EXPECT_FALSE(broadcastItems({{"id", 300}}, text).has_value());
}

TEST_F(Marquee, StaticSegmentsTakeTheirColours) {
  // Types 1, 2 and 3 give white, red and green; the unknown type 7 and the piece without a type
  // fall back to white.
  auto items = noticeRowItems(json::parse(R"([{"t":1,"d":"a"},{"t":2,"d":"b"},{"t":3,"d":"c"},{"t":7,"d":"d"},{"d":"e"}])"),
                              [](const std::string& k) { return k + "!"; });
  ASSERT_EQ(items.size(), 5u);
  const engine::Color3 colours[] = {COLOR_WHITE, COLOR_RED, COLOR_GREEN, COLOR_WHITE, COLOR_WHITE};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(items[i].color, colours[i]);
    EXPECT_EQ(items[i].size, 20);
  }
  EXPECT_EQ(items[1].str, "b!");
}

// The checks fall at 8.01, 11.91, 15.91 and 20.11 s: arrived at x 60, still standing, on its way
// out, and replaced by the next turn's strip.
TEST_F(Marquee, AStripEntersStopsAndLeavesWithinOneTurn) {
  marquee->InitBroadcastStr();
  auto s = strips();
  ASSERT_EQ(s.size(), 1u);
  engine::Node* strip = s[0];
  EXPECT_EQ(strip->getContentSize(), engine::Size(1280, 30));
  EXPECT_EQ(strip->getAnchorPoint(), engine::Vec2(0, 0.5f));
  EXPECT_EQ(strip->getPosition(), engine::Vec2(640, 17)) << "just outside the layer on the right";
  EXPECT_FALSE(uitest::nodesOf<engine::RichText>(*strip).empty());
  run(8.01);
  EXPECT_NEAR(strip->getPositionX(), 60, 0.01);
  run(3.9);
  EXPECT_NEAR(strip->getPositionX(), 60, 0.01) << "it stands for 4 s";
  run(4.0);
  EXPECT_LT(strip->getPositionX(), 60);
  run(4.2);
  EXPECT_EQ(strips().size(), 1u) << "the next strip has started; the first is gone";
  // The first strip may no longer exist here, so its pointer is compared but not followed.
  EXPECT_NE(strips()[0], strip);
}

TEST_F(Marquee, TheQueueKeepsTheNewestBroadcasts) {
  marquee->InitBroadcastStr();
  // No time passes, so no turn takes from the queue: of p0 to p34 the first five are pushed out,
  // leaving the 30 from p5 to p34.
  for (int i = 0; i < 35; ++i) marquee->AddServerBoardcast({{"id", 303}, {"name", "p" + std::to_string(i)}});
  ASSERT_EQ(marquee->showedBroadStr().size(), kMaxWaitingBroadcasts);
  EXPECT_EQ(marquee->showedBroadStr().front()["name"], "p5") << "the oldest went first";
  EXPECT_EQ(marquee->showedBroadStr().back()["name"], "p34");
}

TEST_F(Marquee, NoStaticRowsAndNoBroadcastShowsNothing) {
  notice = json::array();
  marquee->InitBroadcastStr();
  // 41 s spans two turns with nothing to show. The broadcast added afterwards must still appear
  // within the next 20 s, so an empty table must not stop the marquee for good.
  run(41);
  EXPECT_TRUE(strips().empty());
  marquee->AddServerBoardcast({{"id", 305}, {"name", "B"}});
  run(20);
  EXPECT_EQ(strips().size(), 1u);
}

TEST_F(Marquee, TheTimerEndsWithItsRun) {
  marquee->InitBroadcastStr();
  take();
  runLife.end();
  run(60);
  EXPECT_TRUE(take().empty());
  // A restart starts one timer, not two.
  runLife.renew();
  // A new marquee is needed after renew(), since the old one holds the token of the ended run. A
  // second timer would add another key to the single one expected below.
  makeMarquee();
  marquee->InitBroadcastStr();
  take();
  run(20.05);
  EXPECT_EQ(take(), std::vector<std::string>{"row2_a"});
}

}  // namespace
