// Attention marks: the mark kinds, one mark per button, the guide module's mark rules as one table, the
// pending-guide marks and the frame effects.
#include <cmath>

#include "core/data/edition_tables.h"
#include "guide_fixture.h"

namespace guidetest {
namespace {

using engine::Node;
using engine::Vec2;

// What a test can read off a button. None means no mark, or a tagged child whose look matches none
// of the others, so it does not by itself prove that the button carries nothing.
enum class Kind { None, Small, Big, Question, Plain };

// Tells the kind from the look of the child tagged GUIDE_EFFECT_TAG, as that tag is shared by the
// kinds: first the node's own type, then its size, then its children's frame names. A null button
// reads as None.
Kind kindOf(const Node* button) {
  const Node* mark = button ? button->getChildByTag(GUIDE_EFFECT_TAG) : nullptr;
  if (!mark) return Kind::None;
  // The plain mark is itself a sprite, while small and big marks are nodes that hold sprites. A
  // small mark holds pic_xiaotanhao.png too, so it is the place of that frame, on the mark itself
  // or on a child, that separates Plain from Small.
  if (auto* s = dynamic_cast<const engine::Sprite*>(mark))
    return s->getSpriteFrameName() == "pic_xiaotanhao.png" ? Kind::Plain : Kind::None;
  // Size settles Small before the children are searched; a big mark that had kSmallMarkSize would
  // be read wrongly here.
  if (mark->getContentSize() == kSmallMarkSize) return Kind::Small;
  // A big mark holds a ring beside its sign for part of its cycle, so the search goes through the
  // children until a sign's frame name matches.
  for (const auto& c : mark->getChildren())
    if (auto* s = dynamic_cast<const engine::Sprite*>(c.get())) {
      if (s->getSpriteFrameName() == "pic_wenhao.png") return Kind::Question;
      if (s->getSpriteFrameName() == "pic_tanhao.png") return Kind::Big;
    }
  return Kind::None;
}

// Counts direct children with the mark tag, each comparison adding 0 or 1. kindOf looks at a
// single tagged child, so a doubled mark shows up only in this count.
size_t marksOn(const Node& button) {
  size_t n = 0;
  for (const auto& c : button.getChildren()) n += c->getTag() == GUIDE_EFFECT_TAG;
  return n;
}

// The frame with the chained guide already done, so nothing of it stands over the marks.
class Marks : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    // Set before buildFrame, since building the frame already runs guide rules on the player
    // record. The value is 7 * 2^20 = 7340032, that is bits 20, 21 and 22 set and the rest clear;
    // a double holds it exactly.
    self()["guide"] = 7 * std::ldexp(1.0, 20);
    buildFrame();
  }
  Kind kind(const std::string& name) const { return kindOf(node(name)); }
  // Needs a button that exists and carries a mark: both lookups are dereferenced unchecked.
  Vec2 markAt(const std::string& name) const { return node(name)->getChildByTag(GUIDE_EFFECT_TAG)->getPosition(); }

  // The starting record: no daily tasks, activity 0 and five chest flags at 0. The guide sees it
  // only once a test points deps().userTasksInfo at it; from then on edits made in place count at
  // the next rule call.
  json tasks = {{"pre_task", {{"task_info", json::array()}, {"activitys", 0}, {"is_get_gift", {0, 0, 0, 0, 0}}}}};
  json mainTasks = {{"task_type", 2}, {"task_info", json::array()}};
  // Three states: empty stands for an absent registry, which leaves the mark as it is, while false
  // removes the mark and true adds one.
  std::optional<bool> activity;
  // Empty means the group raid is not loaded and the rule falls back on the player record; a value
  // overrides that record.
  std::optional<bool> groupSignUp;
};

TEST_F(Marks, TheKindsLookAsTheySay) {
  // Position is given here, whereas the big mark below gets none and takes its place from the
  // button's size.
  Node* small = AddNewNoteEffect(*node("mMainButton4"), Vec2(10, 20));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->getContentSize(), kSmallMarkSize);
  EXPECT_EQ(small->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(small->getPosition(), Vec2(10, 20));
  EXPECT_EQ(small->getLocalZOrder(), kMarkZOrder);
  ASSERT_EQ(small->getChildrenCount(), 3u);
  const char* order[] = {"eff_xiaotanhao2.png", "pic_xiaotanhao.png", "eff_xiaotanhao.png"};
  // Compares the sprites in child order, so a change in the order they are added fails here even
  // if the same three are present.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(small->getChildren()[i].get())->getSpriteFrameName(), order[i]);

  // With true the sign is the question mark. The sign is fetched below as the first child, before
  // the ring joins it as a second one.
  Node* big = AddNewBigNoteEffEct(*node("mMainButton5"), true);
  ASSERT_NE(big, nullptr);
  const engine::Size s = node("mMainButton5")->getContentSize();
  EXPECT_EQ(big->getPosition(), Vec2(s.width * 0.5f, s.height * 0.7f));
  EXPECT_EQ(kindOf(node("mMainButton5")), Kind::Question);
  // The sign drops to the centre, rings, and climbs back within 1.7 s.
  auto* sign = dynamic_cast<engine::Sprite*>(big->getChildren().front().get());
  // The clock adds up over the run calls: 0.3, then 1.69, then 1.72 s. At 0.3 s the sign is down
  // at (35, 35); by 1.69 s it has climbed 14 units to about y 49, with 0.5 allowed for the rest of
  // the way.
  run(0.3);
  EXPECT_EQ(sign->getPosition(), Vec2(35, 35));
  EXPECT_EQ(big->getChildrenCount(), 2u) << "the ring";
  run(1.39);  // 1.69 s: nearly back up
  EXPECT_NEAR(sign->getPositionY(), 49, 0.5);
  run(0.03);  // 1.72 s: the ring went at 1.7 s, and the next drop has begun
  EXPECT_EQ(big->getChildrenCount(), 1u);

  // The three adders refuse on the shared tag, whatever kind already stands there, and report it
  // by returning null.
  EXPECT_EQ(AddNewNoteEffect(*node("mMainButton5")), nullptr) << "a marked button takes no second mark";
  EXPECT_EQ(AddNewBigNoteEffEct(*node("mMainButton4"), false), nullptr);
  EXPECT_EQ(AddPlainNoteMark(*node("mMainButton4"), {}, std::nullopt, 0), nullptr);
}

TEST_F(Marks, SetButtonNoteAddsRemovesAndIgnoresAnAbsentSwitch) {
  Node* b = node("mHomeSignButton");  // marked at the build: today's sign-in is open
  ASSERT_EQ(kindOf(b), Kind::Small);
  const engine::Size s = b->getContentSize();
  // The mark from the build sits at 0.85 of the size, while setButtonNote uses 0.8 by default, so
  // the position tells which of the two placed it.
  EXPECT_EQ(markAt("mHomeSignButton"), Vec2(s.width * 0.85f, s.height * 0.85f));

  EXPECT_EQ(guide.setButtonNote(b, std::nullopt), nullptr);
  EXPECT_EQ(kindOf(b), Kind::Small) << "an absent switch neither adds nor removes";
  guide.setButtonNote(b, false);
  EXPECT_EQ(kindOf(b), Kind::None);
  guide.setButtonNote(b, std::nullopt);
  EXPECT_EQ(kindOf(b), Kind::None);
  Node* mark = guide.setButtonNote(b, true);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->getPosition(), Vec2(s.width * 0.8f, s.height * 0.8f));
  EXPECT_FLOAT_EQ(mark->getScale(), 1.0f);
  // Adding to a marked button returns null, and the new position and scale are not applied to the
  // mark that stands.
  EXPECT_EQ(guide.setButtonNote(b, true, Vec2(1, 2), 1.5f), nullptr);
  EXPECT_EQ(marksOn(*b), 1u);
  guide.setButtonNote(b, false);
  // The same arguments take effect once the old mark is removed. Without that removal the call
  // would return null and getScale would be called on nothing.
  EXPECT_FLOAT_EQ(guide.setButtonNote(b, true, Vec2(1, 2), 1.5f)->getScale(), 1.5f);
}

// The rows run in order on one frame and one set of data, and many lean on what earlier rows left:
// the expansion row still has the 100 items of the row before, now against 110 slots. Moving or
// dropping a row can change the outcome of later ones.
TEST_F(Marks, TheRulesOfTheGuideModule) {
  // The callbacks hand out the fixture's own members, so a row changes what the guide sees by
  // editing them, with no need to wire the callback again.
  guide.deps().userTasksInfo = [this]() -> const json* { return &tasks; };
  guide.deps().userMainTasks = [this]() -> const json* { return &mainTasks; };
  guide.deps().activityCanReward = [this] { return activity; };
  guide.deps().groupCanSignUp = [this] { return groupSignUp; };
  // Replaces the whole bag with n records, ids 1 to n, so the count does not add up across rows.
  auto equip = [this](int n) {
    data()["bag_equip"] = json::array();
    for (int i = 0; i < n; ++i) data()["bag_equip"].push_back({{"id", i + 1}, {"prop_id", 2001}});
  };
  // Indexed from 0: heroPlaces[1] belongs to companion 2 and its icon bt_hero_icon_2.
  std::array<std::vector<double>, 3> heroPlaces;

  // An empty given keeps the state of the rows before; an empty at leaves the position unchecked.
  struct Row {
    const char* what;
    std::function<void()> given;
    std::function<void()> rule;
    const char* button;
    Kind kind;
    std::optional<Vec2> at;
  };
  const std::vector<Row> rows = {
      {"bag below its slots", [&] { equip(99); }, [&] { guide.SetBagFullEffect(); }, "mMainButton4", Kind::None, {}},
      {"bag at its slots", [&] { equip(100); }, [&] { guide.SetBagFullEffect(); }, "mMainButton4", Kind::Small,
       Vec2(81.6f, 81.6f)},
      {"after a bag expansion of 10",
       [&] { self()["bagslots"] = 110; },
       [&] { guide.SetBagFullEffect(); },
       "mMainButton4",
       Kind::None,
       {}},
      {"free mastery at level 50", [&] { self()["free_book"] = 0, setLevel(50); }, [&] { guide.freeMastry(); },
       "mMainButton5", Kind::Small, Vec2(81.6f, 81.6f)},
      {"free mastery used",
       [&] { self()["free_book"] = 1; },
       [&] { guide.freeMastry(); },
       "mMainButton5",
       Kind::None,
       {}},
      {"free mastery below 50",
       [&] { self()["free_book"] = 0, setLevel(49); },
       [&] { guide.freeMastry(); },
       "mMainButton5",
       Kind::None,
       {}},
      {"a better item for the player",
       {},
       [&] { guide.newEquipGuide({3}); },
       "mMainButton3",
       Kind::Small,
       Vec2(81.6f, 81.6f)},
      {"no better item", {}, [&] { guide.newEquipGuide({}); }, "mMainButton3", Kind::None, {}},
      {"a better item for companion 2", [&] { heroPlaces[1] = {4}; }, [&] { guide.newEquipHeroGuide(heroPlaces); },
       "bt_hero_icon_2", Kind::Small, Vec2(68, 68)},
      {"companion icons: the tab follows",
       {},
       [&] { guide.newEquipHeroGuide(heroPlaces); },
       "mMainButton6",
       Kind::Small,
       Vec2(81.6f, 81.6f)},
      {"companion 1 has none", {}, [&] { guide.newEquipHeroGuide(heroPlaces); }, "bt_hero_icon_1", Kind::None, {}},
      {"no companion has one",
       [&] { heroPlaces[1].clear(); },
       [&] { guide.newEquipHeroGuide(heroPlaces); },
       "mMainButton6",
       Kind::None,
       {}},
      {"activity registry absent: nothing",
       [&] { guide.setButtonNote(node("mHomeActButton"), true); },
       [&] { guide.setActButtonNote(); },
       "mHomeActButton",
       Kind::Small,
       {}},
      {"nothing claimable in the registry",
       [&] { activity = false; },
       [&] { guide.setActButtonNote(); },
       "mHomeActButton",
       Kind::None,
       {}},
      {"an activity can be claimed", [&] { activity = true; }, [&] { guide.setActButtonNote(); }, "mHomeActButton",
       Kind::Small, Vec2(84 * 0.85f, 84 * 0.85f)},
      {"no tasks and no chest", {}, [&] { guide.setTaskButtonNote(); }, "mHomeTaskButton", Kind::None, {}},
      {"tasks, none claimable",
       [&] {
         // In these records is_rewarded 0 is a task that cannot be claimed yet and 1 one that can,
         // whatever the name suggests. The next row edits element [0] of this array, so it has to
         // follow this one.
         tasks["pre_task"]["task_info"] = json::array({{{"id", 1}, {"is_rewarded", 0}}});
       },
       [&] { guide.setTaskButtonNote(); }, "mHomeTaskButton", Kind::Question, Vec2(42, 84 * 0.7f)},
      {"a daily task claimable",
       [&] { tasks["pre_task"]["task_info"][0]["is_rewarded"] = 1; },
       [&] { guide.setTaskButtonNote(); },
       "mHomeTaskButton",
       Kind::Big,
       {}},
      {"a main task claimable",
       [&] {
         // The daily list is emptied so that the big mark can come only from the main task.
         tasks["pre_task"]["task_info"] = json::array();
         mainTasks["task_info"] = json::array({{{"index", 3}, {"is_rewarded", true}}});
       },
       [&] { guide.setTaskButtonNote(); },
       "mHomeTaskButton",
       Kind::Big,
       {}},
      {"a chest due without tasks",
       [&] {
         mainTasks["task_info"] = json::array();
         // Both task lists are empty by now, leaving the chests to decide. Activity 40 with only
         // the first flag set leaves a chest due; the next row sets the second flag and nothing is
         // due, so 40 reaches two of the five chests.
         tasks["pre_task"]["activitys"] = 40;
         tasks["pre_task"]["is_get_gift"] = {1, 0, 0, 0, 0};
       },
       [&] { guide.setTaskButtonNote(); },
       "mHomeTaskButton",
       Kind::Big,
       {}},
      {"the chests reached are claimed",
       [&] {
         tasks["pre_task"]["is_get_gift"] = {1, 1, 0, 0, 0};
       },
       [&] { guide.setTaskButtonNote(); },
       "mHomeTaskButton",
       Kind::None,
       {}},
      {"group raid below fight number 1500",
       [&] { self()["group"] = 1, fightNumber = 1499; },
       [&] { guide.setGroupButtonNote(); },
       "mHomeGroupButton",
       Kind::None,
       {}},
      {"group raid not loaded, signed up by the record", [&] { fightNumber = 1500; },
       [&] { guide.setGroupButtonNote(); }, "mHomeGroupButton", Kind::Small, Vec2(166.6f, 167.45f)},
      {"group raid loaded: its sign-up test",
       [&] { groupSignUp = false; },
       [&] { guide.setGroupButtonNote(); },
       "mHomeGroupButton",
       Kind::None,
       {}},
      {"chat message while the window is hidden",
       {},
       [&] { guide.setTalkNote(true); },
       "mHomeTalkButton",
       Kind::Plain,
       Vec2(84 * 0.85f, 84 * 0.85f)},
      {"chat window closed", {}, [&] { guide.setTalkNote(false); }, "mHomeTalkButton", Kind::None, {}},
  };
  for (const Row& r : rows) {
    // Calling an empty std::function throws, hence the test before the call.
    if (r.given) r.given();
    r.rule();
    Node* b = node(r.button);
    // A button that is not found ends the whole table, as the checks below need it; a wrong kind
    // or count is reported and the next row still runs.
    ASSERT_NE(b, nullptr) << r.button;
    EXPECT_EQ(kindOf(b), r.kind) << r.what;
    EXPECT_LE(marksOn(*b), 1u) << r.what;
    if (r.at) {
      EXPECT_EQ(markAt(r.button), *r.at) << r.what;
    }
  }
}

// Here userTasksInfo is at first left unwired. A mark set by hand then shows that the rule returns
// early instead of clearing the button.
TEST_F(Marks, TheTaskMarkIsMadeAnewAndTheTasksRecordMustExist) {
  guide.setTaskButtonNote();
  EXPECT_EQ(kind("mHomeTaskButton"), Kind::None) << "no task record: nothing happens";
  guide.setButtonNote(node("mHomeTaskButton"), true);
  guide.setTaskButtonNote();
  EXPECT_EQ(kind("mHomeTaskButton"), Kind::Small) << "not even a removal";

  tasks["pre_task"]["task_info"] = json::array({{{"id", 1}, {"is_rewarded", 1}}});
  guide.deps().userTasksInfo = [this]() -> const json* { return &tasks; };
  guide.setTaskButtonNote();
  // Kept only to compare addresses after the second call. It must not be dereferenced then, as the
  // rule has replaced the node.
  Node* first = node("mHomeTaskButton")->getChildByTag(GUIDE_EFFECT_TAG);
  EXPECT_EQ(kindOf(node("mHomeTaskButton")), Kind::Big);
  run(1.0 / 60);
  guide.setTaskButtonNote();
  // Unlike setButtonNote, which keeps a standing mark, the task rule takes the old one off and
  // makes another, still leaving a single mark.
  EXPECT_NE(node("mHomeTaskButton")->getChildByTag(GUIDE_EFFECT_TAG), first);
  EXPECT_EQ(marksOn(*node("mHomeTaskButton")), 1u);
}

TEST_F(Marks, PendingGuideMarksFollowTheGatesAndShareTheButtonsMark) {
  // Level 32, 860 premium currency, an empty bag, fight number 0.
  EXPECT_EQ(kind("mMainButton2"), Kind::None);
  EXPECT_EQ(kind("mBattleMapButton"), Kind::None);
  EXPECT_EQ(kind("mHomeMeltButton"), Kind::None) << "forge needs two items of equipment";
  EXPECT_EQ(kind("mMainButton5"), Kind::None) << "the frame's free-mastery rule ran last and took it away";
  // The skill gate passes at level 32, so refreshing that type puts back the mark which the
  // free-mastery rule had removed.
  guide.refreshGuide(GUIDE_TYPE_SKILL);
  EXPECT_EQ(kind("mMainButton5"), Kind::Small);
  EXPECT_EQ(markAt("mMainButton5"), Vec2(81.6f, 81.6f));
  EXPECT_EQ(kind("mMainButton6"), Kind::Small);
  EXPECT_EQ(kind("mArenaButton"), Kind::None);
  EXPECT_EQ(kind("mHomeMarketButton"), Kind::Small);
  EXPECT_EQ(markAt("mHomeMarketButton"), Vec2(74, 76));
  EXPECT_EQ(kind("mBattleFastFightButton"), Kind::Small);
  EXPECT_EQ(markAt("mBattleFastFightButton"), Vec2(129.6f, 35));

  // The forge's big mark at 0.5 and 0.8 once the bag holds two items.
  data()["bag_equip"] = json::array({{{"id", 1}}, {{"id", 2}}});
  // The bag must be filled before this call, because the gate is evaluated during the refresh.
  guide.refreshGuide(GUIDE_TYPE_FORGE);
  EXPECT_EQ(kind("mHomeMeltButton"), Kind::Big);
  const engine::Size melt = node("mHomeMeltButton")->getContentSize();
  // The forge passes its own height of 0.8; a big mark without a given position would sit at 0.7.
  EXPECT_EQ(markAt("mHomeMeltButton"), Vec2(melt.width * 0.5f, melt.height * 0.8f));

  // Whichever rule runs last decides the skills tab button's one mark.
  guide.freeMastry();  // free_book is 1
  EXPECT_EQ(kind("mMainButton5"), Kind::None);
  guide.refreshGuide(GUIDE_TYPE_SKILL);
  EXPECT_EQ(kind("mMainButton5"), Kind::Small);

  // Showing a guide takes its mark away.
  guide.GuideEnter(GUIDE_TYPE_HERO);
  EXPECT_EQ(kind("mMainButton6"), Kind::None);
  EXPECT_TRUE(guidePopupShown());
}

TEST_F(Marks, MarksOpenByLevelAndTheArenaNeverGetsOne) {
  // Level 4 and cash 49 are each one short of a gate: level 5 for the skills tab, cash 50 for the
  // fast fight.
  setLevel(4);
  self()["cash"] = 49;
  guide.initGuide();
  EXPECT_EQ(kind("mMainButton5"), Kind::None);
  EXPECT_EQ(kind("mBattleFastFightButton"), Kind::None);
  setLevel(5);
  guide.refreshGuide(GUIDE_TYPE_SKILL);
  EXPECT_EQ(kind("mMainButton5"), Kind::Small) << "reaching level 5 marks the skills tab at once";
  // Level 2 is below the skills gate, which shows that the fast fight mark hangs on cash and not
  // on reaching level 5.
  setLevel(2);
  self()["cash"] = 50;
  guide.refreshGuide(GUIDE_TYPE_FASTFIGHT);
  EXPECT_EQ(kind("mBattleFastFightButton"), Kind::Small);

  fightNumber = 1000;
  guide.refreshGuide(GUIDE_TYPE_ARENA);
  EXPECT_EQ(kind("mArenaButton"), Kind::None) << "type 6 never adds a mark";
  // Set by hand, since the arena rule adds none itself; only so can its keeping (at 1000) and its
  // removal (at 999) be seen.
  guide.setButtonNote(node("mArenaButton"), true);
  guide.refreshGuide(GUIDE_TYPE_ARENA);
  EXPECT_EQ(kind("mArenaButton"), Kind::Small) << "a standing mark stays while the gate passes";
  fightNumber = 999;
  guide.refreshGuide(GUIDE_TYPE_ARENA);
  EXPECT_EQ(kind("mArenaButton"), Kind::None) << "below 1000 it is removed";
}

TEST_F(Marks, ChatMarksAreThePlainSprite) {
  auto battleTalk = std::make_unique<engine::Button>("ease.png", engine::Size(80, 80));
  Node* talk = frame->layers.CommonBattleLayer->addChild(std::move(battleTalk));
  // With this callback set, setTalkNote marks the battle screen's chat button as well, at a fixed
  // (50, 50) and scale 0.85.
  guide.deps().battleTalkButton = [talk] { return talk; };
  guide.setTalkNote(true);
  ASSERT_EQ(kindOf(talk), Kind::Plain);
  Node* mark = talk->getChildByTag(GUIDE_EFFECT_TAG);
  EXPECT_EQ(mark->getPosition(), Vec2(50, 50));
  EXPECT_FLOAT_EQ(mark->getScale(), 0.85f);
  EXPECT_EQ(mark->getLocalZOrder(), 0);
  guide.setTalkNote(false);
  EXPECT_EQ(kindOf(talk), Kind::None);

  engine::Button* world = dynamic_cast<engine::Button*>(node("mMainButton4"));
  // Called twice on purpose: the second call must not stack another mark. This variant has its own
  // position and a z-order of 1, against 0 for the battle button.
  guide.setTalkButtonNote(world, true);
  guide.setTalkButtonNote(world, true);
  ASSERT_EQ(marksOn(*world), 1u);
  EXPECT_EQ(world->getChildByTag(GUIDE_EFFECT_TAG)->getPosition(), Vec2(90, 80));
  EXPECT_EQ(world->getChildByTag(GUIDE_EFFECT_TAG)->getLocalZOrder(), 1);
  guide.setTalkButtonNote(world, false);
  EXPECT_EQ(kindOf(world), Kind::None);
  // The check is that a null button is accepted without a crash; there is no result to compare.
  guide.setTalkButtonNote(nullptr, true);  // a contact head that is gone
}

// The master, glyph and aura effects stand on one icon together, so each refuses only a second one
// of its own sort. A refusal returns null even when the position asked for differs.
TEST_F(Marks, FrameEffectsStandOncePerFather) {
  EffectFrames frames = edition->EFFECT_FRAMES;
  Node* icon = node("mMainButton4");
  Node* master = AddMasterEffect(*icon, Vec2(50, 50));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->getTag(), MASTER_EFFECT_TAG);
  EXPECT_EQ(master->getLocalZOrder(), 4);
  EXPECT_EQ(AddMasterEffect(*icon, Vec2(50, 50)), nullptr);
  Node* glyph = AddGlyphMasterEffect(*icon, Vec2(50, 50));
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->getLocalZOrder(), 5);
  EXPECT_EQ(AddGlyphMasterEffect(*icon, Vec2(1, 1)), nullptr);
  Node* aura = AddAllyAuraEffect(*icon, Vec2(50, 50));
  ASSERT_NE(aura, nullptr);
  EXPECT_EQ(aura->getTag(), ALLY_AURA_TAG);
  EXPECT_EQ(AddAllyAuraEffect(*icon, Vec2(1, 1)), nullptr);

  auto* m = dynamic_cast<engine::Sprite*>(master);
  EXPECT_EQ(m->getSpriteFrameName(), "effect_master_1.png");
  // With a single master frame there is no second picture to wait for. Otherwise 0.06 * 1.5 = 0.09
  // s lands midway through the second frame, clear of the switches at 0.06 and 0.12 s.
  if (frames.master > 1) {
    run(0.06 * 1.5);
    EXPECT_EQ(m->getSpriteFrameName(), "effect_master_2.png");
  }

  // Three frames of 0.1 s under tag 77, without repeating. The sprite comes back unattached and
  // owned by the caller, and is moved into the scene so that its animation can run.
  auto once = CommonAddEffect("ef_test_", 3, 0.1f, 77, false);
  EXPECT_EQ(once->getTag(), 77);
  EXPECT_EQ(once->getSpriteFrameName(), "ef_test_1.png");
  Node* held = scene->addChild(std::move(once));
  // Far longer than the 0.3 s the three frames take, so the sprite must have stopped on its last
  // frame.
  run(1.0);
  EXPECT_EQ(dynamic_cast<engine::Sprite*>(held)->getSpriteFrameName(), "ef_test_3.png") << "played once";
}

}  // namespace
}  // namespace guidetest
