// Guide progress: the bit arithmetic, the "user/guide" report, the one-shot popups and their close, and the
// defeat hint.
#include <cmath>

#include "guide_fixture.h"

namespace guidetest {
namespace {

using engine::Color3;

// A power of two is exact in a double, so sums such as bit(20) + bit(21) lose nothing.
double bit(int b) { return std::ldexp(1.0, b); }

TEST(GuideBits, BitOfATypeIsTakenByHalvingAsOftenAsTheTypeSays) {
  struct Case {
    double progress;
    int type;
    bool set;
  };
  // Type t owns the bit worth 2 to the power t - 1. Progress 5 is 4 + 1, so types 1 and 3 are set;
  // for type 3, halving 5 twice leaves 1, which is odd. 2047 is the sum of the first eleven bits,
  // so type 12 is still clear.
  const Case cases[] = {
      {0, 1, false},
      {1, 1, true},
      {1, 2, false},
      {4, 3, true},  // forge shown
      {4, 2, false},
      {5, 3, true},
      {2047, 12, false},  // types 1 to 11 shown, wing not
      {4095, 12, true},
      {bit(20), 21, true},  // chain A done
      {bit(20), 20, false},
      {bit(20) + bit(21), 22, true},
      {bit(20) + bit(21), 23, false},
      {7 * bit(20) + 8, 4, true},  // the chain bits do not disturb the low bits
      {7 * bit(20) + 8, 5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(guideBitSet(c.progress, c.type), c.set) << c.progress << " type " << c.type;
}

TEST(GuideBits, EachTypeAddsTwoToThePowerOfTypeMinusOne) {
  EXPECT_EQ(guideBit(1), 1);
  EXPECT_EQ(guideBit(3), 4);
  EXPECT_EQ(guideBit(12), 2048);
  EXPECT_EQ(guideBit(21), 1048576);
  EXPECT_EQ(guideBit(23), 4194304);
}

// Both ends of the forge list count: keys 11 to 21 are eleven texts. An empty list, as for the
// market type or chain 2, means there is no text to show.
TEST(GuideBits, PopupTextsByType) {
  EXPECT_EQ(guideTextKeys(GUIDE_TYPE_FORGE).size(), 11u);
  EXPECT_EQ(guideTextKeys(GUIDE_TYPE_FORGE).front(), "GG_guide_11");
  EXPECT_EQ(guideTextKeys(GUIDE_TYPE_FORGE).back(), "GG_guide_21");
  EXPECT_EQ(guideTextKeys(GUIDE_TYPE_HERO),
            (std::vector<std::string>{"GG_guide_8", "GG_guide_24", "GG_guide_25", "GG_guide_26", "GG_guide_27"}));
  EXPECT_EQ(guideTextKeys(GUIDE_TYPE_WING), std::vector<std::string>{"GG_guide_49"});
  EXPECT_TRUE(guideTextKeys(GUIDE_TYPE_MARKET).empty());
  EXPECT_EQ(chainIntroKeys(0).size(), 7u);
  EXPECT_EQ(chainIntroKeys(1), (std::vector<std::string>{"GG_guide_8", "GG_guide_9", "GG_guide_10"}));
  EXPECT_EQ(chainIntroKeys(3), (std::vector<std::string>{"GG_guide_29", "GG_guide_30", "GG_guide_31"}));
  EXPECT_TRUE(chainIntroKeys(2).empty());
}

// The guide alone, before the frame is built: the chained guide stays idle, so one-shot guides can show.
class GuideProgress : public GuideTest {
 protected:
  // initGuide takes the progress from the player record, so a test that rewrites self()["guide"]
  // afterwards has to call it again.
  void SetUp() override {
    GuideTest::SetUp();
    guide.initGuide();
  }
};

TEST_F(GuideProgress, GatesAndBitsDecideWhetherATypeIsDue) {
  struct Case {
    const char* what;
    double level, cash, equipInBag, progress, fight;
    int type;
    bool due;
  };
  // A type is due when its gate is open and its bit is clear. The row with progress 8 passes the
  // level test but fails on the bit, since 8 is the bit of type 4. Types without a gate depend on
  // the bit alone, as the two chain A rows show.
  const Case cases[] = {
      {"forge needs two items of equipment", 32, 860, 1, 0, 0, GUIDE_TYPE_FORGE, false},
      {"forge with two", 32, 860, 2, 0, 0, GUIDE_TYPE_FORGE, true},
      {"skills at level 5", 5, 0, 0, 0, 0, GUIDE_TYPE_SKILL, true},
      {"skills below level 5", 4, 0, 0, 0, 0, GUIDE_TYPE_SKILL, false},
      {"skills shown already", 32, 0, 0, 8, 0, GUIDE_TYPE_SKILL, false},
      {"companions at 15", 15, 0, 0, 0, 0, GUIDE_TYPE_HERO, true},
      {"arena below fight number 1000", 60, 0, 0, 0, 999, GUIDE_TYPE_ARENA, false},
      {"arena at 1000", 1, 0, 0, 0, 1000, GUIDE_TYPE_ARENA, true},
      {"market at 18", 18, 0, 0, 0, 0, GUIDE_TYPE_MARKET, true},
      {"skill level-up below 30", 29, 0, 0, 0, 0, GUIDE_TYPE_SKILLUP, false},
      {"mastery at 50", 50, 0, 0, 0, 0, GUIDE_TYPE_SKILLMASTER, true},
      {"fast fight with 49 premium currency", 2, 49, 0, 0, 0, GUIDE_TYPE_FASTFIGHT, false},
      {"fast fight with 50", 2, 50, 0, 0, 0, GUIDE_TYPE_FASTFIGHT, true},
      {"wanted tasks at 40", 40, 0, 0, 0, 0, GUIDE_TYPE_WANTED_TASK, true},
      {"wings below 40", 39, 0, 0, 0, 0, GUIDE_TYPE_WING, false},
      {"battle has no gate", 1, 0, 0, 0, 0, GUIDE_TYPE_BATTLE, true},
      {"chain A has no gate", 1, 0, 0, 0, 0, GUIDE_OFFSET + 1, true},
      {"chain A done", 1, 0, 0, bit(20), 0, GUIDE_OFFSET + 1, false},
  };
  // Every input is set anew for each case, so no row inherits from the one before. The progress
  // goes straight into guideValue, past the player record.
  for (const Case& c : cases) {
    setLevel(c.level);
    self()["cash"] = c.cash;
    data()["bag_equip"] = json::array();
    for (int i = 0; i < c.equipInBag; ++i) data()["bag_equip"].push_back({{"id", i + 1}, {"prop_id", 2001}});
    fightNumber = c.fight;
    guide.guideValue = c.progress;
    EXPECT_EQ(guide.checkGuide(c.type), c.due) << c.what;
  }
  // An unset value differs from 0: with 0 the battle type was due in the table above.
  guide.guideValue.reset();
  EXPECT_FALSE(guide.checkGuide(GUIDE_TYPE_BATTLE)) << "nothing is due before the progress is read";
}

TEST_F(GuideProgress, GuideEnterReportsTheBitOnceAndKeepsItInThePlayerRecord) {
  // Starts with type 1 already shown, so the skill bit must be added to the old progress: 1 + 8 =
  // 9. The report carries only the new bit, 8.
  self()["guide"] = 1;
  guide.initGuide();
  guide.GuideEnter(GUIDE_TYPE_FORGE);  // not due: one item of equipment at most
  EXPECT_TRUE(rig.transport.posts.empty());

  guide.GuideEnter(GUIDE_TYPE_SKILL);
  ASSERT_EQ(guideReports(), std::vector<std::string>{"8"});
  const std::string body = rig.transport.posts.back().body;
  EXPECT_TRUE(bodyItem(body, "request_num").empty()) << "a one-off report carries no request number";
  EXPECT_FALSE(bodyItem(body, "sig").empty());
  EXPECT_EQ(self()["guide"], 9);
  EXPECT_EQ(guide.guideValue, 9);
  EXPECT_TRUE(guidePopupShown());
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);

  // The first report must be answered before the second attempt. Otherwise a busy request path,
  // and not the set bit, could be what keeps the second one from being sent.
  answerAll();
  closeGuidePopup();
  guide.GuideEnter(GUIDE_TYPE_SKILL);
  EXPECT_EQ(guideReports().size(), 1u) << "a type whose bit is set sends nothing and shows nothing";
  EXPECT_FALSE(guidePopupShown());
}

TEST_F(GuideProgress, ALostReportLeavesTheBitSetForThisLogin) {
  // The lock drops the report, yet the bit is written to the record and the popup still appears.
  // Type 5 is worth 16.
  rig.path->NetWorkLock = true;  // another request is in flight
  guide.GuideEnter(GUIDE_TYPE_HERO);
  EXPECT_TRUE(rig.transport.posts.empty());
  EXPECT_EQ(self()["guide"], 16);
  EXPECT_TRUE(guidePopupShown());
  rig.path->NetWorkLock = false;
  closeGuidePopup();
  // The path is free again, but the bit set above means the type is no longer due, so no report
  // goes out.
  guide.GuideEnter(GUIDE_TYPE_HERO);
  EXPECT_TRUE(rig.transport.posts.empty()) << "nothing sends it later";
}

TEST_F(GuideProgress, AGuideHeldBackCountsAsShown) {
  struct Case {
    const char* what;
    std::function<void()> holdBack;
  };
  const Case cases[] = {
      {"the offline report shows", [this] { ctx.showOutlinePopup = true; }},
      {"the defeat hint shows", [this] { ctx.showFailedPopup = true; }},
  };
  // Both cases use the same type, so each starts from cleared progress. The answer at the end
  // frees the request path; without it the second case could not send its 8.
  for (const Case& c : cases) {
    self()["guide"] = 0;
    guide.initGuide();
    c.holdBack();
    guide.GuideEnter(GUIDE_TYPE_SKILL);
    EXPECT_EQ(self()["guide"], 8) << c.what;
    EXPECT_FALSE(guidePopupShown()) << c.what;
    EXPECT_FALSE(guide.IS_HAVE_GUIDE) << c.what;
    ctx.showOutlinePopup = ctx.showFailedPopup = false;
    answerAll();
  }
  EXPECT_EQ(guideReports(), (std::vector<std::string>{"8", "8"}));
}

// Type 7 is worth 64. It has no popup texts, so entering it only records and reports.
TEST_F(GuideProgress, TheMarketGuideSetsItsBitWithoutAPopup) {
  guide.GuideEnter(GUIDE_TYPE_MARKET);
  EXPECT_EQ(guideReports(), std::vector<std::string>{"64"});
  EXPECT_EQ(self()["guide"], 64);
  EXPECT_FALSE(guidePopupShown());
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
}

TEST_F(GuideProgress, OnlyOneGuideOfTheSkillsTabShowsPerEntry) {
  // Level 50 opens the skill, level-up and mastery gates together, so only the guide already on
  // screen can hold the later ones back.
  setLevel(50);
  guide.initGuide();
  // The first due type raises the popup, and the calls after it leave their bits clear. This
  // differs from a guide held back by the offline report or the defeat hint, which is marked as
  // shown. Three entries therefore report 8, 128 and 256 one after another.
  auto skillsTabEntry = [this] {
    for (int type : {GUIDE_TYPE_SKILL, GUIDE_TYPE_SKILLUP, GUIDE_TYPE_SKILLMASTER}) guide.GuideEnter(type);
  };
  skillsTabEntry();
  EXPECT_EQ(guideReports(), std::vector<std::string>{"8"});
  EXPECT_EQ(popupText(), textsOf(guideTextKeys(GUIDE_TYPE_SKILL)));
  answerAll();
  closeGuidePopup();  // the skill tab is not there: the chain that follows cannot start and ends
  skillsTabEntry();
  EXPECT_EQ(guideReports(), (std::vector<std::string>{"8", "128"}));
  EXPECT_EQ(popupText(), textsOf(guideTextKeys(GUIDE_TYPE_SKILLUP)));
  answerAll();
  closeGuidePopup();
  skillsTabEntry();
  EXPECT_EQ(guideReports(), (std::vector<std::string>{"8", "128", "256"}));
}

TEST_F(GuideProgress, ThePopupTextAlternatesBrownAndRedInTheKeysOrder) {
  guide.GuideEnter(GUIDE_TYPE_HERO);
  const std::vector<std::string> keys = guideTextKeys(GUIDE_TYPE_HERO);
  EXPECT_EQ(popupText(), textsOf(keys));
  // Every line piece carries the colour of the text it comes from: odd positions brown, even red.
  for (auto* l : uitest::nodesOf<engine::Label>(*guideLayer())) {
    const std::string piece = squeeze(l->getString());
    // keys.size() stands for not found. The search stops at the first key whose squeezed text
    // contains the piece; squeezing both sides hides the line breaks that the rich text puts in at
    // spaces.
    size_t from = keys.size();
    for (size_t i = 0; i < keys.size() && from == keys.size(); ++i)
      if (squeeze(lan.MultiLan(keys[i])).find(piece) != std::string::npos) from = i;
    ASSERT_LT(from, keys.size()) << piece;
    // Indexes start at 0, so the first text has an even index and is brown.
    EXPECT_EQ(l->getColor(), (from % 2 == 0 ? Color3{120, 45, 0} : Color3{220, 0, 0})) << piece;
  }
  // The popup stands above every popup and note, and swallows what is below.
  EXPECT_EQ(guideLayer()->getLocalZOrder(), kGuideLayerZ);
  int below = 0;
  // This layer covers the whole 640 by 960 area beneath the popup, so the tap would raise the
  // counter if the popup let it through.
  auto* under = scene->addChild(CreateLayer({640, 960}, std::nullopt, engine::Vec2(320, 480)), 1);
  SetTouchEventForLayer(*under, [&](const engine::Touch&) { ++below; });
  engine::test_input::tap({100, 100});
  EXPECT_EQ(below, 0);
  EXPECT_FALSE(guidePopupShown()) << "a tap anywhere closes it";
}

TEST_F(GuideProgress, ClosingThePopupClearsTheFlagThenHandsOverToTheFeaturesHand) {
  // The button has to be in the scene before the popup closes, because closing is what looks for
  // it and places the hand.
  auto skillTab = scene->addChild(std::make_unique<engine::Node>());
  auto change = std::make_unique<engine::Button>("ease.png", engine::Size(120, 60));
  change->setName("mSkillChangeBtn");
  change->setPosition(400, 200);
  engine::Button* changeBtn = skillTab->addChild(std::move(change));

  guide.GuideEnter(GUIDE_TYPE_SKILL);
  closeGuidePopup();
  // The flag is true again because the chain started on closing, not because the popup left it
  // set.
  EXPECT_TRUE(guide.IS_HAVE_GUIDE) << "the per-feature chain holds the guide";
  EXPECT_EQ(guide.MyHandGuideStep, 11);
  EXPECT_TRUE(holdsHand(changeBtn));
  ASSERT_NE(handSprite(), nullptr);
  // The hand stands 20 to the right of the button's position and 20 below it: (400, 200) gives
  // (420, 180).
  EXPECT_EQ(handSprite()->getPosition(), engine::Vec2(420, 180));
}

TEST_F(GuideProgress, AFeatureHandWithoutItsTargetEndsTheChain) {
  // No skill tab is built: the hand has nowhere to go.
  guide.GuideEnter(GUIDE_TYPE_SKILL);
  closeGuidePopup();
  EXPECT_FALSE(guide.IS_HAVE_GUIDE) << "other guides are not blocked for the rest of the login";
  EXPECT_EQ(guide.MyHandGuideStep, 0);
  EXPECT_EQ(handSprite(), nullptr);
  EXPECT_EQ(guideChildren(), 0u) << "no mask is left standing";
  // Frees the request path that the skill report still occupies, before the companion guide is
  // entered to prove nothing blocks it.
  answerAll();
  guide.GuideEnter(GUIDE_TYPE_HERO);
  EXPECT_TRUE(guidePopupShown());
}

// ---- defeat hint

class DefeatHint : public GuideProgress {
 protected:
  // Copies the full game table and changes only its hint list, so other lookups keep working. Null
  // removes the list altogether, which is not the same case as an empty one. The context points at
  // hintData, a fixture member, so the table lasts for the whole test.
  void useHints(const json& hints) {
    json doc = gameData.getGameDataTable();
    if (hints.is_null())
      doc.erase("hint");
    else
      doc["hint"] = hints;
    hintData.setGameDataTable(doc);
    ctx.gameData = &hintData;
  }
  GameData hintData;
};

TEST_F(DefeatHint, ShowsOneRandomEntryInItsColours) {
  useHints(json::array(
      {json::array({{{"t", 1}, {"d", "hint_1_1"}}}),
       json::array({{{"t", 2}, {"d", "hint_5_1"}}, {{"t", 1}, {"d", "hint_5_2"}}, {{"t", 3}, {"d", "hint_1_2"}}})}));
  size_t asked = 0;
  // Replaces chance with index 1, the second entry, and records the bound that was passed. It must
  // be 2, the number of entries and not of text pieces.
  guide.deps().randomIndex = [&](size_t n) {
    asked = n;
    return size_t{1};
  };
  // The popup is hung on a root layer, so the layers must exist before the hint is asked for.
  addRootLayers();
  guide.pveFailedPopup();
  EXPECT_EQ(asked, 2u);
  EXPECT_TRUE(ctx.showFailedPopup);
  ASSERT_EQ(popupCount(), 1u);
  engine::Node& popup = *popups()->getChildren().back();
  EXPECT_NE(uitest::labelWithText(popup, lan.KHMultiLan("title_bedefeated")), nullptr);
  EXPECT_NE(textUnder(popup).find(textsOf({"hint_5_1", "hint_5_2", "hint_1_2"})), std::string::npos);
  struct Seg {
    const char* key;
    Color3 colour;
  };
  auto texts = uitest::nodesOf<engine::RichText>(popup);
  ASSERT_EQ(texts.size(), 1u);
  // The t value picks the colour: 1 is white, 2 red and 3 green. Empty pieces are skipped because
  // an empty string is found in every text and would be held against all three colours.
  for (auto* l : uitest::nodesOf<engine::Label>(*texts.front())) {
    const std::string piece = squeeze(l->getString());
    for (Seg s : {Seg{"hint_5_1", COLOR_RED}, Seg{"hint_5_2", COLOR_WHITE}, Seg{"hint_1_2", COLOR_GREEN}})
      if (!piece.empty() && squeeze(lan.MultiLan(s.key)).find(piece) != std::string::npos) {
        EXPECT_EQ(l->getColor(), s.colour) << s.key;
      }
  }

  guide.pveFailedPopup();
  EXPECT_EQ(popupCount(), 1u) << "a second defeat while the hint shows adds none";
  // The OK button both removes the popup and clears showFailedPopup; left set, the flag would go
  // on suppressing hints and guides.
  tap(uitest::buttonTitled(popup, lan.MultiLan("button_ok")));
  EXPECT_FALSE(ctx.showFailedPopup);
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(DefeatHint, NothingWithoutAUsableHint) {
  struct Case {
    const char* what;
    json hints;
    bool guideActive;
  };
  // The last row has a usable hint, so only the active guide can explain why nothing shows. The
  // rows before it leave the guide inactive, so the hint data is the sole cause.
  const Case cases[] = {
      {"no hint list", nullptr, false},
      {"an empty list", json::array(), false},
      {"an entry that is not a list", json::array({"hint_1_1"}), false},
      {"an empty entry", json::array({json::array()}), false},
      {"a guide is active", json::array({json::array({{{"t", 1}, {"d", "hint_1_1"}}})}), true},
  };
  addRootLayers();
  for (const Case& c : cases) {
    useHints(c.hints);
    guide.IS_HAVE_GUIDE = c.guideActive;
    guide.pveFailedPopup();
    EXPECT_EQ(popupCount(), 0u) << c.what;
    EXPECT_FALSE(ctx.showFailedPopup) << c.what;
  }
}

TEST_F(DefeatHint, HoldsBackGuidesWhileItShows) {
  // No hint list is set here, so the fixture's own table supplies the first entry.
  guide.deps().randomIndex = [](size_t) { return size_t{0}; };
  addRootLayers();
  guide.pveFailedPopup();
  ASSERT_TRUE(ctx.showFailedPopup);
  guide.GuideEnter(GUIDE_TYPE_SKILL);
  EXPECT_FALSE(guidePopupShown());
  EXPECT_EQ(self()["guide"], 8) << "marked done and reported all the same";
}

}  // namespace
}  // namespace guidetest
