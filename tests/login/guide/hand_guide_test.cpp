// The hand guide on the main frame: chains A, B and C driven press by press, the per-feature chains, the hand
// and its mask.
#include <cctype>
#include <cmath>

#include "guide_fixture.h"

namespace guidetest {
namespace {

using engine::Rect;
using engine::Vec2;

const std::vector<std::string> kChainTargets = {"mMainButton3",     "equipSlot1",   "wearButton",     "mMainButton2",
                                                "mFightBossButton", "mArenaButton", "mTiaozhanButton"};

double bit(int b) { return std::ldexp(1.0, b); }

class HandGuide : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    installStandIns();
    self()["cash"] = 0;  // keeps the fast-fight guide out of the chains' way
  }
  std::string hand() const { return handOn(kChainTargets); }
  json wearReply(double holder) const { return {{"ret", 0}, {"msg", "ok"}, {"data", {{"obj", holder}}}}; }

  // Chain A up to the wear button (step 13).
  void toWearStep() {
    buildFrame();
    closeGuidePopup();
    tap(node("mMainButton3"));
    tap(equipSlot);
    ASSERT_EQ(guide.HandGuideStep, 13);
  }
};

TEST_F(HandGuide, ChainsAThenBThenCStepByStep) {
  buildFrame();
  // Chain A: the intro comes at the frame's build.
  ASSERT_TRUE(guidePopupShown());
  EXPECT_EQ(popupText(), textsOf(chainIntroKeys(0)));
  EXPECT_EQ(guide.HandGuideStep, 0);
  closeGuidePopup();
  EXPECT_EQ(guide.HandGuideStep, 11);
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);
  EXPECT_EQ(hand(), "mMainButton3");

  tap(node("mMainButton4"));  // under the mask
  EXPECT_TRUE(shown(1)) << "the mask swallows every press but the pointed button";
  tap(node("mMainButton3"));
  EXPECT_TRUE(shown(3));
  EXPECT_EQ(guide.HandGuideStep, 12);
  EXPECT_EQ(hand(), "equipSlot1");

  tap(equipSlot);
  EXPECT_EQ(guide.HandGuideStep, 13);
  EXPECT_EQ(hand(), "wearButton");

  tap(wearButton);
  ASSERT_EQ(posts("equip/load").size(), 1u);
  answerLast(wearReply(1));
  EXPECT_EQ(guideReports(), std::vector<std::string>{"1048576"});
  EXPECT_EQ(self()["guide"], bit(20));
  EXPECT_EQ(guide.HandGuideValue, 1);
  EXPECT_EQ(guide.HandGuideStep, 0);
  // Chain B's intro follows at once.
  ASSERT_TRUE(guidePopupShown());
  EXPECT_EQ(popupText(), textsOf({"GG_guide_8", "GG_guide_9", "GG_guide_10"}));
  answerAll();
  closeGuidePopup();
  EXPECT_EQ(guide.HandGuideStep, 21);
  EXPECT_EQ(hand(), "mMainButton2");

  tap(node("mMainButton2"));
  EXPECT_TRUE(shown(2));
  EXPECT_EQ(guide.HandGuideStep, 22);
  EXPECT_EQ(hand(), "mFightBossButton");
  tap(node("mFightBossButton"));
  EXPECT_EQ(bossPresses, 1);
  EXPECT_EQ(guideReports(), (std::vector<std::string>{"1048576", "2097152"}));
  EXPECT_EQ(guide.HandGuideValue, 3);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  EXPECT_FALSE(guidePopupShown()) << "chain C waits for a home entry with the arena open";
  EXPECT_EQ(guideChildren(), 0u);
  answerAll();

  // Chain C: a home entry below fight number 1000 shows nothing; at 1000 the intro comes.
  tap(node("mMainButton1"));
  EXPECT_TRUE(shown(1));
  EXPECT_FALSE(guidePopupShown());
  fightNumber = 1000;
  tap(node("mMainButton2"));
  tap(node("mMainButton1"));
  ASSERT_TRUE(guidePopupShown());
  EXPECT_EQ(popupText(), textsOf({"GG_guide_29", "GG_guide_30", "GG_guide_31"}));
  closeGuidePopup();
  EXPECT_EQ(guide.HandGuideStep, 31);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE) << "one-shot guides may show while the hand points at the arena";
  EXPECT_EQ(hand(), "mArenaButton");

  tap(node("mArenaButton"));
  ASSERT_EQ(posts("arena/info").size(), 1u);
  answerLast({{"ret", 0}, {"msg", "ok"}, {"data", {{"list", json::array()}}}});
  EXPECT_TRUE(shown(7));
  EXPECT_EQ(guide.HandGuideStep, 32);
  EXPECT_EQ(hand(), "mTiaozhanButton");
  tap(node("mTiaozhanButton"));
  EXPECT_EQ(guideReports(), (std::vector<std::string>{"1048576", "2097152", "4194304"}));
  EXPECT_EQ(self()["guide"], 7 * bit(20));
  EXPECT_TRUE(guide.IsHandGuideEnd);
  EXPECT_EQ(guide.HandGuideStep, 0);
  EXPECT_EQ(guideChildren(), 0u);
  answerAll();

  // The chained guide is over: its reports do nothing, not even clear the guide layer.
  guide.setHandEffect(node("mMainButton4"), true);
  guide.handStepClick(11, node("mMainButton3"));
  EXPECT_NE(handSprite(), nullptr);
}

TEST_F(HandGuide, ClosingTheWearPickerReturnsTheHandToTheSlot) {
  toWearStep();
  closePicker(true);
  EXPECT_EQ(guide.HandGuideStep, 12);
  EXPECT_EQ(hand(), "equipSlot1");
  ASSERT_NE(handSprite(), nullptr);
  const Vec2 slot = equipSlot->getParent()->convertToWorldSpace(equipSlot->getPosition());
  EXPECT_EQ(handSprite()->getPosition(), slot + Vec2(20, -20)) << "the hand stands at the slot, not the gone picker";
  tap(equipSlot);
  EXPECT_EQ(guide.HandGuideStep, 13) << "the hole in the mask is over the slot again";
}

// A wear by a companion, and a refused wear, leave chain A at its last step.
class WearReply : public HandGuide, public ::testing::WithParamInterface<int> {};

TEST_P(WearReply, OnlyAWearForThePlayerCompletesChainA) {
  const json replies[] = {wearReply(11), {{"ret", 7}, {"msg", "no"}}};
  toWearStep();
  tap(wearButton);
  answerLast(replies[GetParam()]);
  EXPECT_EQ(guide.HandGuideStep, 13);
  EXPECT_TRUE(guideReports().empty());
  EXPECT_EQ(guide.HandGuideValue, 0);
}
INSTANTIATE_TEST_SUITE_P(CompanionOrRefused, WearReply, ::testing::Values(0, 1));

TEST_F(HandGuide, APressOfAnotherStepOnlyClearsTheGuideLayer) {
  buildFrame();
  closeGuidePopup();
  ASSERT_EQ(guide.HandGuideStep, 11);
  guide.handStepClick(21, node("mMainButton2"));
  EXPECT_EQ(guide.HandGuideStep, 11);
  EXPECT_EQ(guideChildren(), 0u);
}

TEST_F(HandGuide, AChainStepWithoutItsButtonEndsTheChain) {
  buildFrame();
  closeGuidePopup();
  tap(node("mMainButton3"));
  ASSERT_EQ(guide.HandGuideStep, 12);
  guide.setHandGuide(12, nullptr);  // the slot widget was not built
  EXPECT_EQ(guide.HandGuideStep, 0);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  EXPECT_EQ(guideChildren(), 0u) << "no mask is left over the screen";
  // The chain is not done: the next reset brings its intro back.
  guide.resetHandGuide();
  EXPECT_TRUE(guidePopupShown());
  EXPECT_TRUE(guideReports().empty());
}

// A step with no press that can succeed skips its chain: only at that step, for this login only (nothing is
// reported and a new reading of the progress keeps it skipped), and the next chain's intro follows at once.
TEST_F(HandGuide, ASkippedChainCountsAsDoneForThisLoginOnly) {
  toWearStep();
  guide.skipHandChain(12);
  EXPECT_EQ(guide.HandGuideStep, 13) << "another step's skip does nothing";
  guide.skipHandChain(13);
  EXPECT_EQ(guide.HandGuideStep, 0);
  EXPECT_EQ(guide.HandGuideValue, 1);
  ASSERT_TRUE(guidePopupShown());
  EXPECT_EQ(popupText(), textsOf({"GG_guide_8", "GG_guide_9", "GG_guide_10"}));
  guide.initHandGuide();
  EXPECT_EQ(guide.HandGuideValue, 1);
  EXPECT_TRUE(guideReports().empty());
  EXPECT_EQ(self()["guide"], 0);
  // The last chain skipped ends the chained guide.
  guide.HandGuideValue = 3;
  guide.HandGuideStep = 32;
  guide.skippedHandChains = 3;
  guide.skipHandChain(32);
  EXPECT_TRUE(guide.IsHandGuideEnd);
  EXPECT_EQ(guide.HandGuideValue, 7);
  EXPECT_TRUE(guideReports().empty());
}

TEST_F(HandGuide, TheMaskLeavesOnlyTheButtonsRectangleOpen) {
  buildFrame();
  closeGuidePopup();
  engine::Layer* layer = guideLayer();
  // mMainButton3: 100 x 100 at (267, 70).
  struct Part {
    int tag;
    Rect covers;
  };
  const Part parts[] = {{1991, Rect(0, 0, 317, 20)},
                        {1992, Rect(317, 0, 323, 120)},
                        {1993, Rect(217, 120, 423, 840)},
                        {1994, Rect(0, 20, 217, 940)}};
  for (const Part& p : parts) {
    auto* mask = dynamic_cast<engine::ColorLayer*>(layer->getChildByTag(p.tag));
    ASSERT_NE(mask, nullptr) << p.tag;
    EXPECT_EQ(mask->getBoundingBox(), p.covers) << p.tag;
    EXPECT_EQ(mask->getOpacity(), kMaskOpacity);
    EXPECT_EQ(mask->getLocalZOrder(), 0);
  }
  EXPECT_EQ(handSprite()->getLocalZOrder(), 1);
  for (Vec2 p : {Vec2(100, 10), Vec2(500, 60), Vec2(400, 500), Vec2(100, 500)}) {
    engine::test_input::tap(p);
    EXPECT_TRUE(shown(1)) << p.x << "," << p.y;
  }
  engine::test_input::tap({240, 40});  // inside the hole
  EXPECT_TRUE(shown(3));
}

TEST_F(HandGuide, TheHandLoopsEvery1Point9SecondsAndASecondHandIsNotMade) {
  buildFrame();
  closeGuidePopup();
  auto* h = dynamic_cast<engine::Sprite*>(handSprite());
  ASSERT_NE(h, nullptr);
  const Vec2 start = h->getPosition();
  EXPECT_EQ(h->getAnchorPoint(), Vec2(0.2f, 0.8f));
  EXPECT_FLOAT_EQ(h->getScale(), 0.8f);
  run(1.0);
  EXPECT_EQ(h->getSpriteFrameName(), "pic_hand2.png");
  EXPECT_NEAR(h->getPositionX(), start.x - 20, 0.01);
  EXPECT_NEAR(h->getPositionY(), start.y + 20, 0.01);
  run(0.8);  // 1.8 s: jumped back, hidden, waiting
  EXPECT_FALSE(h->isVisible());
  EXPECT_EQ(h->getPosition(), start);
  EXPECT_EQ(h->getOpacity(), 255);
  EXPECT_EQ(h->getSpriteFrameName(), "pic_hand1.png");
  run(0.15);
  EXPECT_TRUE(h->isVisible());

  guide.setHandEffect(node("mMainButton5"), true);
  EXPECT_EQ(handSprite(), h) << "the first hand stays where it is";
  EXPECT_FALSE(holdsHand(node("mMainButton5")));
  guide.setHandEffect(node("mMainButton5"), false);
  EXPECT_EQ(handSprite(), h) << "only the button that holds the hand takes it away";
  guide.setHandEffect(node("mMainButton3"), false);
  EXPECT_EQ(guideChildren(), 0u);
  EXPECT_FALSE(holdsHand(node("mMainButton3")));
}

// ---- per-feature chains (chained guide already done)

class FeatureChains : public HandGuide {
 protected:
  void SetUp() override {
    HandGuide::SetUp();
    self()["guide"] = 7 * bit(20) + 1024;  // chains done, the wanted-task guide seen
  }
  engine::Button* standIn(engine::Node& parent, const std::string& name, Vec2 pos,
                          std::function<void(engine::Button&)> onPress) {
    auto b = std::make_unique<engine::Button>("ease.png", engine::Size(120, 60));
    b->setName(name);
    b->setPosition(pos);
    b->setOnTouchUpInside(std::move(onPress));
    return parent.addChild(std::move(b));
  }
};

TEST_F(FeatureChains, TheWingChainFollowsTheWingPopupToTheUpgradeButton) {
  setLevel(40);
  buildFrame();
  engine::Button* upgrade = nullptr;
  engine::Node& equipTab = *frame->layers.CommonEquipLayer;
  standIn(equipTab, "mEquipWingProperty", {520, 760}, [&](engine::Button& b) {
    guide.handMyStepClick(51, &b);
    upgrade = standIn(equipTab, "wingUpgrade", {320, 200}, [&](engine::Button& u) { guide.handMyStepClick(52, &u); });
    guide.setMyHandGuide(52, upgrade);
  });
  tap(node("mMainButton3"));
  ASSERT_TRUE(guidePopupShown());
  EXPECT_EQ(popupText(), textsOf({"GG_guide_49"}));
  EXPECT_EQ(guideReports(), std::vector<std::string>{"2048"});  // wing
  closeGuidePopup();
  EXPECT_EQ(guide.MyHandGuideStep, 51);
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);
  tap(named("mEquipWingProperty"));
  EXPECT_EQ(guide.MyHandGuideStep, 52);
  EXPECT_TRUE(holdsHand(upgrade));
  tap(upgrade);
  EXPECT_EQ(guide.MyHandGuideStep, 0);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  EXPECT_EQ(guideChildren(), 0u);
}

TEST_F(FeatureChains, TheFastFightGuidePointsOneHandUntilTheButtonIsPressed) {
  self()["cash"] = 50;
  frame->seams.onBattleQuick = [this] {
    guide.IS_HAVE_GUIDE = false;
    guide.setHandEffect(node("mBattleFastFightButton"), false);
  };
  buildFrame();
  tap(node("mMainButton2"));
  ASSERT_TRUE(guidePopupShown());
  EXPECT_EQ(guideReports(), std::vector<std::string>{"512"});
  closeGuidePopup();
  EXPECT_TRUE(holdsHand(node("mBattleFastFightButton")));
  EXPECT_EQ(guide.MyHandGuideStep, 0);
  tap(node("mBattleFastFightButton"));
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  EXPECT_EQ(guideChildren(), 0u);
}

TEST_F(FeatureChains, AnyCallOfSetMyHandGuideHoldsTheGuidesBack) {
  buildFrame();
  engine::Node* choose = standIn(*scene, "chooseRow1", {320, 400}, {});
  guide.setMyHandGuide(12, choose);  // the skill-change popup opened with no guide running
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);
  EXPECT_FALSE(holdsHand(choose));
  guide.GuideEnter(GUIDE_TYPE_SKILL);
  EXPECT_FALSE(guidePopupShown());
  EXPECT_TRUE(guideReports().empty());
}

TEST_F(FeatureChains, AStepOfAnotherChainOnlyClearsTheLayer) {
  buildFrame();
  guide.MyHandGuideStep = 21;
  guide.IS_HAVE_GUIDE = true;
  guide.setHandEffect(node("mMainButton5"), true);
  guide.handMyStepClick(31, node("mMainButton5"));
  EXPECT_EQ(guide.MyHandGuideStep, 21);
  EXPECT_TRUE(guide.IS_HAVE_GUIDE);
  EXPECT_EQ(guideChildren(), 0u);
  guide.handMyStepClick(21, node("mMainButton5"));
  EXPECT_EQ(guide.MyHandGuideStep, 22);
  guide.handMyStepClick(22);
  EXPECT_EQ(guide.MyHandGuideStep, 0);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
}

}  // namespace
}  // namespace guidetest

namespace guidetest {
namespace {

// ---- the home tab's own entry: each guide call it makes, seen by what it shows on a later entry

// A test name from a case's text: its letters and digits up to the first colon.
std::string caseName(const char* text) {
  std::string out;
  for (const char* c = text; *c && *c != ':'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) out.push_back(*c);
  return out;
}

class HomeEntryGuide;
struct HomeEntryCase {
  const char* call;
  double progress;                       // the guide progress before the frame is built
  void (*before)(HomeEntryGuide&);       // before the frame is built
  void (*change)(HomeEntryGuide&);       // between the first and the second home entry
  void (*check)(const HomeEntryGuide&);  // after the second entry
};

class HomeEntryGuide : public HandGuide, public ::testing::WithParamInterface<HomeEntryCase> {
 public:
  using GuideTest::data;
  using GuideTest::fightNumber;
  using GuideTest::guideReports;
  using GuideTest::node;
  using GuideTest::popupText;
  using GuideTest::self;
  using GuideTest::setLevel;
  using GuideTest::textsOf;
  UiContext& context() { return ctx; }
};

TEST_P(HomeEntryGuide, ShowsOnALaterEntry) {
  const HomeEntryCase& c = GetParam();
  self()["guide"] = c.progress;
  if (c.before) c.before(*this);
  buildFrame();
  ASSERT_FALSE(guidePopupShown());
  ASSERT_EQ(guideChildren(), 0u);
  c.change(*this);
  tap(node("mMainButton4"));
  tap(node("mMainButton1"));
  ASSERT_TRUE(shown(1));
  c.check(*this);
}

const HomeEntryCase kHomeEntryCases[] = {
    {"resetHandGuide: chain A's intro, held back at the build by the offline report", 0,
     [](HomeEntryGuide& t) { t.context().showOutlinePopup = true; },
     [](HomeEntryGuide& t) { t.context().showOutlinePopup = false; },
     [](const HomeEntryGuide& t) { EXPECT_EQ(t.popupText(), t.textsOf(chainIntroKeys(0))); }},
    {"GuideEnter(11): the wanted-task guide once level 40 is reached", 7 * bit(20),
     [](HomeEntryGuide& t) { t.setLevel(39); }, [](HomeEntryGuide& t) { t.setLevel(40); },
     [](const HomeEntryGuide& t) {
       EXPECT_EQ(t.popupText(), t.textsOf(guideTextKeys(GUIDE_TYPE_WANTED_TASK)));
       EXPECT_EQ(t.guideReports(), std::vector<std::string>{"1024"});
     }},
    {"refreshGuide(3): the forge mark once the bag holds two items", 7 * bit(20), nullptr,
     [](HomeEntryGuide& t) { t.data()["bag_equip"] = json::array({{{"id", 1}}, {{"id", 2}}}); },
     [](const HomeEntryGuide& t) { EXPECT_TRUE(hasAttentionMark(*t.node("mHomeMeltButton"))); }},
    {"setGroupButtonNote: the group raid mark once it opens", 7 * bit(20),
     [](HomeEntryGuide& t) { t.self()["group"] = 1; },
     [](HomeEntryGuide& t) { t.fightNumber = GROUP_OPEN_FIGHT_NUM; },
     [](const HomeEntryGuide& t) { EXPECT_TRUE(hasAttentionMark(*t.node("mHomeGroupButton"))); }},
    {"setArrGuide: chain C's intro once the arena opens", 3 * bit(20), nullptr,
     [](HomeEntryGuide& t) { t.fightNumber = 1000; },
     [](const HomeEntryGuide& t) { EXPECT_EQ(t.popupText(), t.textsOf(chainIntroKeys(3))); }},
};
INSTANTIATE_TEST_SUITE_P(EachCall, HomeEntryGuide, ::testing::ValuesIn(kHomeEntryCases),
                         [](const ::testing::TestParamInfo<HomeEntryCase>& info) {
                           return caseName(info.param.call);
                         });

// ---- a build without the guided screens

class UnbuiltScreens : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    attachHomeToFrame(home, *frame);
    home.deps().guide = [this] { return &guide; };
  }
};

// A chain whose screens this build lacks never puts up its intro or its mask; the next chain whose screens are
// there takes its place, and nothing is reported for the one skipped.
struct UnbuiltCase {
  const char* what;
  bool equipment, map, arena;
  int value;                           // the hand guide's chain value for this login
  std::vector<std::string> introKeys;  // the intro shown at the build, if any
};

class UnbuiltChains : public UnbuiltScreens, public ::testing::WithParamInterface<UnbuiltCase> {};

TEST_P(UnbuiltChains, GiveWayToTheNextOrToNone) {
  const UnbuiltCase& c = GetParam();
  FrameSeams& s = frame->seams;
  s.EquipLayerEnter = c.equipment ? std::function<void()>([] {}) : std::function<void()>();
  s.MapEnter = c.map ? std::function<void()>([] {}) : std::function<void()>();
  s.onFightBoss = c.map ? std::function<void()>([] {}) : std::function<void()>();
  s.ArenaEnter = c.arena ? std::function<void()>([] {}) : std::function<void()>();
  buildFrame();
  EXPECT_EQ(guide.HandGuideValue, c.value);
  EXPECT_EQ(guide.IsHandGuideEnd, c.value >= 7);
  if (c.introKeys.empty()) {
    EXPECT_EQ(guideChildren(), 0u);
    EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  } else {
    EXPECT_EQ(popupText(), textsOf(c.introKeys));
  }
  EXPECT_TRUE(guideReports().empty());
  EXPECT_EQ(self()["guide"], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, UnbuiltChains,
    ::testing::Values(UnbuiltCase{"nothing built: no chain", false, false, false, 7, {}},
                      UnbuiltCase{"no equipment tab: chain B", false, true, false, 1, chainIntroKeys(1)},
                      UnbuiltCase{"only the arena: chain C waits for its home entry", false, false, true, 3, {}},
                      UnbuiltCase{"everything built: chain A", true, true, true, 0, chainIntroKeys(0)}),
    [](const ::testing::TestParamInfo<UnbuiltCase>& info) { return caseName(info.param.what); });

// The first home visit of a new player on a build without the equipment tab: no mask stands over the home
// tab, and every home button can be pressed.
TEST_F(UnbuiltScreens, ANewPlayerIsFreeToPressEveryHomeButton) {
  for (FrameSeam<void()>* screen : {&frame->seams.EquipLayerEnter, &frame->seams.MapEnter, &frame->seams.ArenaEnter})
    *screen = std::function<void()>();
  buildFrame();
  EXPECT_EQ(guideChildren(), 0u);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  tap(node("mMainButton3"));
  EXPECT_TRUE(shown(3));
  tap(node("mMainButton1"));
  EXPECT_TRUE(shown(1));
  EXPECT_EQ(guideChildren(), 0u);
  int mailOpened = 0;
  frame->seams.onMainMail = [&mailOpened] { ++mailOpened; };
  tap(node("mHomeMailButton"));
  EXPECT_EQ(mailOpened, 1) << "the mail button answers";
}

// A one-shot guide whose feature screens are missing shows its text, and its close puts up no hand.
TEST_F(UnbuiltScreens, AOneShotGuideOfAMissingScreenEndsAtItsClose) {
  self()["guide"] = 7 * bit(20);
  setLevel(40);
  buildFrame();
  ASSERT_TRUE(guidePopupShown()) << "the wanted-task guide of the home entry";
  closeGuidePopup();
  EXPECT_EQ(guideChildren(), 0u);
  EXPECT_FALSE(guide.IS_HAVE_GUIDE);
  EXPECT_EQ(guide.MyHandGuideStep, 0);
  tap(node("mMainButton4"));
  EXPECT_TRUE(shown(4));
}

}  // namespace
}  // namespace guidetest
