/*
 * Builds widgets with the toolkit's free functions and reads their geometry, colours, children and
 * behaviour back from the node tree. Builders that return a node give up ownership, so the tests
 * pass it to the scene or a father with addChild and keep the plain pointer that comes back; the
 * ByFather builders put their result into the father themselves. Touches are simulated taps and
 * time moves only through run, so results do not depend on real input or waiting. Hooks in the
 * context and the loaded configuration change what gets built, so tests that switch the
 * configuration do it after their other checks.
 */
#include "ui/toolkit/widget_builders.h"

#include <gtest/gtest.h>

#include "engine/scene/actions.h"
#include "ui/ui_fixture.h"

namespace {

using engine::Size;
using engine::Vec2;
using uitest::UiTest;

class WidgetBuilders : public UiTest {};

// The tolerance absorbs float rounding in products such as 0.14 * 340 and in trips through world
// space.
void expectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << "x";
  EXPECT_NEAR(got.y, want.y, 1e-3) << "y";
}

TEST(PosTest, FractionsOfTheSizeWithTheCentreByDefault) {
  struct Case {
    std::optional<double> x, y;
    Vec2 want;
  };
  // Each fraction multiplies its own side: 0.3 * 560 = 168 and 0.14 * 340 = 47.6. An absent
  // fraction means one half, while an explicit 0 is a real value and gives the edge, which is why
  // both are among the cases.
  const Size size{560, 340};
  for (const Case& c : {Case{{}, {}, {280, 170}}, Case{0.3, 0.14, {168, 47.6f}}, Case{0, {}, {0, 170}},
                        Case{{}, 1, {280, 340}}}) {
    expectNear(Pos(size, c.x, c.y), c.want);
  }
}

TEST_F(WidgetBuilders, AbsentOptionalArgumentsLeaveTheNodesDefaults) {
  auto label = CreateCommonLabel("hi", std::nullopt, 22, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 engine::VAlign::Bottom);
  // An untouched label serves as the yardstick, so these checks follow the engine's defaults
  // instead of repeating them as numbers.
  engine::Label plain("x", 22);
  EXPECT_EQ(label->getPosition(), Vec2(0, 0));
  EXPECT_EQ(label->getAnchorPoint(), plain.getAnchorPoint());
  EXPECT_EQ(label->getColor(), engine::kWhite);
  // A vertical alignment alone changes nothing: the pair is set only with a horizontal one.
  EXPECT_EQ(label->getVerticalAlignment(), plain.getVerticalAlignment());
  EXPECT_EQ(label->getFontName(), std::string(DefaultFontName));

  // With every argument present, each one has to reach its own property; the values differ from
  // the defaults so that a dropped argument shows.
  auto boxed = CreateCommonLabel("hi", Vec2(5, 6), 18, COLOR_RED, Vec2(0, 1), Size(200, 40), engine::HAlign::Right,
                                 engine::VAlign::Bottom);
  EXPECT_EQ(boxed->getPosition(), Vec2(5, 6));
  EXPECT_EQ(boxed->getAnchorPoint(), Vec2(0, 1));
  EXPECT_EQ(boxed->getColor(), COLOR_RED);
  EXPECT_EQ(boxed->getContentSize(), Size(200, 40));
  EXPECT_EQ(boxed->getHorizontalAlignment(), engine::HAlign::Right);
  EXPECT_EQ(boxed->getVerticalAlignment(), engine::VAlign::Bottom);
}

TEST_F(WidgetBuilders, SpriteScaleYCountsOnlyTogetherWithScale) {
  // A vertical scale without the general one is ignored, so 3.0 leaves both axes at 1. Given
  // together, the general scale sets x to 2 and the vertical one overrides y with 0.5.
  auto onlyY = CreateCommonSprite("a.png", std::nullopt, std::nullopt, 3.0f);
  EXPECT_EQ(onlyY->getScaleX(), 1);
  EXPECT_EQ(onlyY->getScaleY(), 1);
  auto both = CreateCommonSprite("a.png", Vec2(1, 2), 2.0f, 0.5f, uint8_t{100}, true);
  EXPECT_EQ(both->getScaleX(), 2);
  EXPECT_EQ(both->getScaleY(), 0.5f);
  EXPECT_EQ(both->getOpacity(), 100);
  EXPECT_TRUE(both->isFlippedX());
  EXPECT_FALSE(onlyY->isFlippedX());
}

TEST_F(WidgetBuilders, LayersAreCentredUnlessAnAnchorIsGivenAndTakeAColour) {
  auto plain = CreateLayer({100, 50}, 2.0f, Vec2(10, 20));
  EXPECT_EQ(plain->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(plain->getContentSize(), Size(100, 50));
  EXPECT_EQ(plain->getScale(), 2);
  // The colour argument decides the node's type: without it the result is not a ColorLayer, with
  // it the cast below succeeds.
  EXPECT_EQ(dynamic_cast<engine::ColorLayer*>(plain.get()), nullptr);
  auto coloured = CreateLayer({100, 50}, std::nullopt, std::nullopt, Vec2(0, 0), {}, engine::Color4{1, 2, 3, 4});
  EXPECT_NE(dynamic_cast<engine::ColorLayer*>(coloured.get()), nullptr);
  EXPECT_EQ(coloured->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(coloured->getContentSize(), Size(100, 50));

  auto back = CreateLayerBackSprite("back.png", {300, 50});  // a 100x100 placeholder
  // The bounding box is compared because it includes scaling, so it shows the size on the father
  // even if the picture is stretched from its own 100 by 100.
  EXPECT_EQ(back->getBoundingBox().size, Size(300, 50));
}

// Two touch layers overlap: a full-screen one added first, and a small one added later that has to
// be asked first. With its anchor in the middle, the small layer covers 150 to 250 on both axes,
// so (200, 200) hits it and (400, 400) reaches only the layer below.
TEST_F(WidgetBuilders, TouchLayerClaimsInsideOnlyIgnoresHiddenAncestorsAndSwallows) {
  int below = 0, hits = 0;
  auto* under = scene->addChild(CreateLayer({640, 960}, std::nullopt, Vec2(320, 480)));
  SetTouchEventForLayer(*under, [&](const engine::Touch&) { ++below; });
  auto* holder = scene->addChild(std::make_unique<engine::Node>());
  auto* layer = holder->addChild(CreateLayer({100, 100}, std::nullopt, Vec2(200, 200), std::nullopt,
                                             [&](const engine::Touch&) { ++hits; }));

  engine::test_input::tap({200, 200});
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(below, 0) << "a claimed touch is not passed on";

  engine::test_input::tap({400, 400});
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(below, 1);

  // Only the parent is hidden; the layer's own flag stays on. The touch must still be refused, so
  // visibility has to be looked up through all ancestors, as getVisibleRecur does.
  holder->setVisible(false);
  engine::test_input::tap({200, 200});
  EXPECT_EQ(hits, 1);
  EXPECT_FALSE(getVisibleRecur(layer));
  holder->setVisible(true);
  EXPECT_TRUE(getVisibleRecur(layer));
  EXPECT_TRUE(TouchSwallow());
}

// A touch counts only if it lies in the row and also in the part of the scroll view that shows. At
// offset 0 the two points fail for opposite reasons: (100, 50) is in the view but below the row,
// and (100, 150) is in the row but above the view.
TEST_F(WidgetBuilders, TouchInLayerHonoursTheVisiblePartOfAScrollView) {
  auto* father = scene->addChild(CreateLayer({200, 100}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
  auto container = std::make_unique<engine::Layer>();
  container->setContentSize({200, 300});
  auto* row = container->addChild(CreateLayer({200, 100}, std::nullopt, Vec2(0, 100), Vec2(0, 0)));
  auto* view = CreateScrollViewByFather(*father, std::move(container), Vec2(0, 0));
  ASSERT_NE(view, nullptr);
  engine::Touch inside, clipped;
  // The row lies at 100..200 of the container, just above the view's 100 units.
  inside.location = {100, 50};
  clipped.location = {100, 150};
  EXPECT_FALSE(getIsTouchInLayer(*row, inside));
  EXPECT_FALSE(getIsTouchInLayer(*row, clipped)) << "inside the row but outside the view";
  // Moving the content down by 100 brings the row from 100..200 to 0..100, so the point that
  // missed it before now lies inside both the row and the view.
  view->setContentOffset({0, -100});
  EXPECT_TRUE(getIsTouchInLayer(*row, inside));
  EXPECT_EQ(CommonScrollViewRect(*view), engine::Rect(0, 0, 200, 100));
}

TEST_F(WidgetBuilders, RichTextWritesDefaultsBackAndBreaksLines) {
  auto* father = scene->addChild(CreateLayer({400, 300}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
  // The empty item in the middle is a line break, so three items make two lines. The builder takes
  // a pointer and fills missing text colours into the caller's own vector, which the checks below
  // read.
  std::vector<RichTextItem> items = {{"one", 22, std::nullopt}, {}, {"two", 22, COLOR_RED}};
  CreateRichtextByFather(*father, &items);
  EXPECT_EQ(items[0].color, COLOR_WHITE);
  EXPECT_FALSE(items[1].color.has_value()) << "a line break has no colour";
  auto rich = uitest::nodesOf<engine::RichText>(*father);
  ASSERT_EQ(rich.size(), 1u);
  EXPECT_EQ(rich[0]->getLocalZOrder(), 2);
  EXPECT_EQ(rich[0]->getLineCount(), 2);
  EXPECT_EQ(rich[0]->getLayoutPasses(), 1) << "laid out once, with all three items in";
  // The text's width is 10 less than the father's 400, while its height takes all of the 300.
  EXPECT_EQ(rich[0]->getContentSize(), Size(390, 300));
  EXPECT_EQ(rich[0]->getPosition(), Vec2(200, 150));
  // Two short lines fit into 300 units and no scrolling was asked for, so the text sits in the
  // father directly.
  EXPECT_TRUE(uitest::nodesOf<engine::ScrollView>(*father).empty());
}

// A scroll view appears when the text is taller than its father or when the caller asks for one.
// Twelve lines at font size 24 cannot fit into 100 units, while one line can, so the last two
// cases differ only in the flag.
TEST_F(WidgetBuilders, RichTextTallerThanItsFatherScrollsFromTheTop) {
  struct Case {
    const char* name;
    int lines;
    bool scroll;
    bool wantView;
  };
  for (const Case& c : {Case{"tall text", 12, false, true}, Case{"short text, scroll asked", 1, true, true},
                        Case{"short text", 1, false, false}}) {
    auto* father = scene->addChild(CreateLayer({300, 100}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
    // This child reveals whether the father was cleared: it remains beside plain text, giving 2
    // children, but is gone when a scroll view moves in, giving 1.
    father->addChild(std::make_unique<engine::Node>());  // an earlier child
    std::vector<RichTextItem> items;
    for (int i = 0; i < c.lines; ++i) {
      items.push_back({"line", 24, std::nullopt});
      items.push_back({});
    }
    CreateRichtextByFather(*father, &items, false, c.scroll);
    auto views = uitest::nodesOf<engine::ScrollView>(*father);
    ASSERT_EQ(views.size(), c.wantView ? 1u : 0u) << c.name;
    if (!c.wantView) {
      EXPECT_EQ(father->getChildrenCount(), 2u) << c.name;
      continue;
    }
    EXPECT_EQ(father->getChildrenCount(), 1u) << c.name << ": the scroll view clears the father";
    auto* view = views[0];
    // T is the container's height, and the offset places the container's bottom. With T = 300 the
    // offset would be -200, which puts the container's top at 100, the top edge of the view, so
    // reading starts at the first line.
    const float T = view->getContainer()->getContentSize().height;
    EXPECT_EQ(view->getViewSize(), Size(300, 100)) << c.name;
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 100 - T)) << c.name << ": the top of the text shows";
    auto rich = uitest::nodesOf<engine::RichText>(*view);
    ASSERT_EQ(rich.size(), 1u);
    EXPECT_FLOAT_EQ(rich[0]->getBoundingBox().maxY(), T) << c.name << ": the text's top meets the container's";
  }
}

TEST_F(WidgetBuilders, ScrollViewClearsTheFatherUnlessToldToKeepItsChildren) {
  auto* father = scene->addChild(CreateLayer({200, 100}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
  father->addChild(std::make_unique<engine::Node>());
  int scrolled = 0;
  // The last argument keeps the father's children, so the earlier node and the view make 2.
  auto* kept = CreateScrollViewByFather(*father, std::make_unique<engine::Layer>(), Vec2(0, -5),
                                        engine::ScrollView::Direction::Horizontal,
                                        [&](engine::ScrollView&) { ++scrolled; }, true);
  EXPECT_EQ(father->getChildrenCount(), 2u);
  EXPECT_EQ(kept->getDirection(), engine::ScrollView::Direction::Horizontal);
  EXPECT_TRUE(kept->isClippingToBounds());
  EXPECT_TRUE(kept->isBounceable());
  EXPECT_EQ(kept->getContentOffset(), Vec2(0, -5));
  kept->setContentOffset({0, -6});
  // A lower bound is enough, because the count does not say whether setting the first offset
  // already called the handler.
  EXPECT_GE(scrolled, 1);

  // Without the keep flag the father is emptied first, which also removes the view made above. The
  // pointer to that one is not used from here on.
  auto* alone = CreateScrollViewByFather(*father, std::make_unique<engine::Layer>(), Vec2(0, 0));
  EXPECT_EQ(father->getChildrenCount(), 1u);
  EXPECT_EQ(father->getChildren()[0].get(), alone);
  EXPECT_EQ(alone->getDirection(), engine::ScrollView::Direction::Vertical);
}

TEST_F(WidgetBuilders, MultiTextRowsAndLine) {
  auto* father = scene->addChild(CreateLayer({200, 90}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
  father->addChild(std::make_unique<engine::Node>());
  std::vector<std::unique_ptr<engine::Node>> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(std::make_unique<engine::Node>());
  // The flag clears the father before the rows go in, so the earlier node is gone and 3 children
  // remain instead of 4.
  CreateMultiTextByFather(*father, std::move(rows), true);
  ASSERT_EQ(father->getChildrenCount(), 3u);
  std::vector<float> ys;
  for (const auto& c : father->getChildren()) {
    EXPECT_EQ(c->getAnchorPoint(), Vec2(0, 0.5f));
    ys.push_back(c->getPositionY());
  }
  // The height is shared equally: 90 / 3 = 30 per row. The first row is at the top, and each sits
  // at the middle of its share: 90 - 15 = 75, then 45, then 15.
  EXPECT_EQ(ys, (std::vector<float>{75, 45, 15}));
  // Absent rows together with the clearing flag simply empty the father.
  CreateMultiTextByFather(*father, std::nullopt, true);
  EXPECT_EQ(father->getChildrenCount(), 0u);

  // Parts are laid side by side without gaps, each starting where the widths before it end: 0,
  // then 10, then 10 + 20 = 30. The total of 35 becomes the line's width, and 50 is half of its
  // height of 100.
  std::vector<std::unique_ptr<engine::Node>> parts;
  for (float w : {10.0f, 20.0f, 5.0f}) {
    auto n = std::make_unique<engine::Node>();
    n->setContentSize({w, 8});
    parts.push_back(std::move(n));
  }
  auto line = CreateMultiTextLine(std::move(parts));
  EXPECT_EQ(line->getContentSize(), Size(35, 100));
  EXPECT_EQ(line->getAnchorPoint(), Vec2(0.5f, 0.5f));
  std::vector<Vec2> at;
  for (const auto& c : line->getChildren()) at.push_back(c->getPosition());
  EXPECT_EQ(at, (std::vector<Vec2>{{0, 50}, {10, 50}, {30, 50}}));
}

TEST_F(WidgetBuilders, MovingALabelUnderAButtonKeepsItOnScreen) {
  // The scale of 2 makes the two parents' coordinates differ, so copying the label's position
  // unchanged would fail. The panel's lower left corner lies at 300 - 150 * 2 = 0, which puts the
  // label's (40, 60) at (80, 120) in the world.
  auto* panel = scene->addChild(CreateLayer({300, 300}, 2.0f, Vec2(300, 300)));
  auto* label = panel->addChild(CreateCommonLabel("caption", Vec2(40, 60), 22));
  auto* button = scene->addChild(CreateCommonButton("b.png", Vec2(100, 500), {144, 50}));
  // This has to be read before the move, while the panel is still the label's parent; afterwards
  // the label's position is relative to the button.
  const Vec2 before = panel->convertToWorldSpace(label->getPosition());
  CommonMoveLabelUnderBtn(*button, *label, 3);
  EXPECT_EQ(label->getParent(), button);
  EXPECT_EQ(label->getLocalZOrder(), 3);
  expectNear(button->convertToWorldSpace(label->getPosition()), before);
}

TEST_F(WidgetBuilders, ButtonsTakeTheirTitleHandlerAndSprite) {
  int pressed = 0;
  auto* button = scene->addChild(CreateCommonButton("Event_btn_01.png", Vec2(320, 480), {144, 50},
                                                    [&](engine::Button&) { ++pressed; },
                                                    ButtonTitle{"Go", 22, COLOR_GREEN}));
  EXPECT_EQ(button->getTitle(), "Go");
  EXPECT_EQ(button->getTitleColor(engine::Button::State::Normal), COLOR_GREEN);
  EXPECT_EQ(button->getContentSize(), Size(144, 50));
  tap(button);
  EXPECT_EQ(pressed, 1);
  // The new picture has to reach the highlighted state too, or a pressed button would flip back to
  // the old one.
  SetCommonButtonSprite(*button, "Event_btn_02.png");
  EXPECT_EQ(button->getBackgroundFrameName(engine::Button::State::Normal), "Event_btn_02.png");
  EXPECT_EQ(button->getBackgroundFrameName(engine::Button::State::Highlighted), "Event_btn_02.png");

  // Without a title or handler the button still exists, with an empty title and no handler set.
  auto bare = CreateCommonButton("icon_close.png", std::nullopt, {50, 50});
  EXPECT_EQ(bare->getTitle(), "");
  EXPECT_FALSE(bare->hasHandler());
  auto bar = CreateCommonBar("bar.png", Vec2(3, 4));
  EXPECT_EQ(bar->getDirection(), engine::BarDirection::LeftToRight);
  EXPECT_EQ(bar->getPosition(), Vec2(3, 4));
}

TEST_F(WidgetBuilders, ActivityTitleIsReplacedAndLeftOutInTwBuilds) {
  auto* father = scene->addChild(CreateLayer({400, 200}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
  EXPECT_NE(setActTitle(*father, "act_title_1.png"), nullptr);
  // The second title takes the place of the first instead of joining it, so the father ends with
  // one child.
  engine::Sprite* second = setActTitle(*father, "act_title_2.png");
  ASSERT_NE(second, nullptr);
  // Collecting first keeps the count independent of when the replaced title is actually released.
  engine::director().collectGarbage();
  EXPECT_EQ(father->getChildrenCount(), 1u);
  EXPECT_EQ(second->getTag(), 30);
  EXPECT_EQ(second->getPosition(), Vec2(20, 150));
  EXPECT_EQ(second->getAnchorPoint(), Vec2(0, 0.5f));

  // With this configuration the call returns null before touching the father: the title set
  // earlier stays in place and keeps its parent.
  config.loadConfigText(R"({"ProjectType": "VEX", "Language": "TW"})");
  EXPECT_EQ(setActTitle(*father, "act_title_3.png"), nullptr);
  EXPECT_EQ(father->getChildrenCount(), 1u);
  EXPECT_EQ(second->getParent(), father);
}

TEST_F(WidgetBuilders, StampEffectShrinksBackWithinATenthOfASecond) {
  auto* n = scene->addChild(std::make_unique<engine::Node>());
  // Starting hidden proves that the effect itself shows the node.
  n->setVisible(false);
  GaiEffect(n);
  EXPECT_TRUE(n->isVisible());
  EXPECT_FLOAT_EQ(n->getScale(), 1.3f);
  // A little more than the tenth of a second is run, so the shrink from 1.3 has ended and the
  // scale rests at exactly 1.
  run(0.12);
  EXPECT_FLOAT_EQ(n->getScale(), 1.0f);
  GaiEffect(nullptr);
  HideSelf(n);
  EXPECT_FALSE(n->isVisible());
  VisivleTrueSelf(n);
  EXPECT_TRUE(n->isVisible());
  removeSelf(n);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
  removeSelf(n);  // no parent any more: nothing happens
}

TEST_F(WidgetBuilders, FactoriesHandOutTheWidgetsOfTheirSubsystemOnceFilled) {
  // An unfilled factory yields null, so callers have to be ready for no widget at all.
  EXPECT_EQ(CreateBagItem(), nullptr);
  EXPECT_EQ(CreateMasterFilterItem(), nullptr);
  EXPECT_EQ(CreateLoginRegionItem(), nullptr);
  int made = 0;
  ctx.factories.bagItem = [&] {
    ++made;
    return std::make_unique<engine::Layer>();
  };
  auto a = CreateBagItem();
  auto b = CreateBagItem();
  EXPECT_NE(a, nullptr);
  // Both widgets are alive here, so different addresses prove that every call of the factory made
  // a new one and nothing was cached.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(made, 2);
}

// ---- The equipment picture ----

TEST_F(WidgetBuilders, EquipPictureWithoutStrengthenOrPoresShowsPictureFrameAndLevel) {
  auto pic = CreateEquipByInfo({{"prop_id", 200101}, {"strengthen", 0}, {"slots", 0}}, Vec2(10, 20), 0.5f);
  EXPECT_EQ(pic->getContentSize(), Size(100, 100));
  EXPECT_EQ(pic->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(pic->getPosition(), Vec2(10, 20));
  EXPECT_EQ(pic->getScale(), 0.5f);
  // Exactly three children means that a strengthen value of 0 and 0 slots add nothing, not even a
  // "+0" label.
  ASSERT_EQ(pic->getChildrenCount(), 3u);
  EXPECT_EQ(uitest::spritesWithFrame(*pic, "prop_200101.png").size(), 1u);
  EXPECT_EQ(uitest::spritesWithFrame(*pic, "frame_grey.png").size(), 1u);
  auto* level = uitest::labelWithText(*pic, "Lv10");
  ASSERT_NE(level, nullptr) << "the static row's level";
  EXPECT_EQ(level->getPosition(), Vec2(50, 0));
}

TEST_F(WidgetBuilders, EquipPictureShowsStrengthenGemsAndGlowThroughTheItemHooks) {
  std::vector<std::string> calls;
  // The hooks log their arguments as text, so one comparison later checks the values, the number
  // of calls and their order. The checks inside run while the picture is being built, which shows
  // that the stone layer is already placed when the hook receives it.
  ctx.equipIcon.setEquipStone = [&](engine::Node& layer, const nlohmann::json& pores, const nlohmann::json& gems) {
    calls.push_back("stone " + pores.dump() + " " + gems.dump());
    EXPECT_EQ(layer.getPosition(), Vec2(50, 10));
    EXPECT_EQ(layer.getAnchorPoint(), Vec2(0.5f, 0.5f));
  };
  ctx.equipIcon.setEquipMasterEffect = [&](engine::Node&, const nlohmann::json& rec, bool reset) {
    calls.push_back("master " + rec["master"].dump() + (reset ? " keep" : " reset"));
  };
  // Braces decide the JSON type here: a list made up only of pairs that start with a string
  // becomes an object, as for extra, while the single number in stone becomes an array. That is
  // why the log reads [300101].
  nlohmann::json rec = {{"prop_id", 200100}, {"strengthen", 7}, {"slots", 2}, {"stone", {300101}},
                        {"extra", {{"str", 1}, {"agi", 2}}}, {"master", {{"hp", 1}}},
                        {"sData", {{"level", 33}}}};
  auto pic = CreateEquipByInfo(rec);
  EXPECT_EQ(calls, (std::vector<std::string>{"stone 2 [300101]", "master {\"hp\":1} keep"}));
  EXPECT_EQ(uitest::spritesWithFrame(*pic, "frame_blue.png").size(), 1u) << "grade 3 from two extra attributes";
  auto* plus = uitest::labelWithText(*pic, "+7");
  ASSERT_NE(plus, nullptr);
  EXPECT_EQ(plus->getPosition(), Vec2(78, 70));
  EXPECT_EQ(plus->getAnchorPoint(), Vec2(1, 0.5f));
  EXPECT_NE(uitest::labelWithText(*pic, "Lv33"), nullptr) << "the cached static row wins";
  // A null in place of the extra attributes is accepted and gives the lowest grade seen here, 1,
  // against 3 for the two attributes above.
  EXPECT_EQ(equipGradeOf({{"extra", nullptr}}), 1);
}

// ---- The item-choice boards ----

TEST_F(WidgetBuilders, BigChoiceBoardHasItsPartsByTag) {
  // Both kinds share one layout and differ only in the button: kind 1 closes, kind 2 confirms,
  // each with its own picture.
  for (int kind : {1, 2}) {
    auto root = createEquipPopupBoard(kind);
    EXPECT_EQ(root->getPosition(), Vec2(0, 0));
    EXPECT_EQ(root->getContentSize(), Size(640, 960));
    auto* blocker = root->getChildByTag(kBoardBlockerTag);
    ASSERT_NE(blocker, nullptr);
    // The negative order puts the blocker beneath the board, so it can cover the whole canvas
    // without getting in front of the board's own controls.
    EXPECT_EQ(blocker->getLocalZOrder(), -1);
    EXPECT_EQ(blocker->getBoundingBox(), engine::Rect(0, 0, 640, 960));
    auto colour = uitest::nodesOf<engine::ColorLayer>(*root);
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_EQ(colour[0]->getOpacity(), COMMON_SWALLOW_OPACITY);
    auto* board = root->getChildByTag(kBoardTag);
    ASSERT_NE(board, nullptr);
    // The board is centred across, (640 - 560) / 2 = 40, but stands 10 units above the middle,
    // since (960 - 840) / 2 would be 60.
    EXPECT_EQ(board->getBoundingBox(), engine::Rect(40, 70, 560, 840));
    auto* bg = dynamic_cast<engine::Scale9Sprite*>(board->getChildByTag(kBoardBackgroundTag));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getSpriteFrameName(), "ease_bg.png");
    EXPECT_EQ(bg->getContentSize(), Size(560, 840));
    auto* filter = board->getChildByTag(kBoardFilterTag);
    ASSERT_NE(filter, nullptr);
    // These are board coordinates: the list area is centred in the 560 units of width and starts
    // at 86, leaving room below for the button centred at 48.
    EXPECT_EQ(filter->getBoundingBox(), engine::Rect(30, 86, 500, 680));
    auto* button = dynamic_cast<engine::Button*>(board->getChildByTag(kBoardButtonTag));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getPosition(), Vec2(280, 48));
    EXPECT_EQ(button->getTitleFontSize(), 30);
    EXPECT_FALSE(button->hasHandler());
    EXPECT_EQ(button->getTitle(), kind == 1 ? "Close" : "OK");
    EXPECT_EQ(button->getBackgroundFrameName(engine::Button::State::Normal),
              kind == 1 ? "Event_btn_01.png" : "Event_btn_04.png");
    auto* title = uitest::labelWithText(*board, "Choose Equipment");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getPosition(), edition->TITLE_CONFIGS.pop_big_configs);
    EXPECT_EQ(title->getColor(), COLOR_FNT_UserTilte);
  }
}

TEST_F(WidgetBuilders, MiddleChoiceBoardHasItsPartsByTag) {
  auto root = createMiddleEquipPopupBoard("title_gemchoose");
  auto* board = root->getChildByTag(kBoardTag);
  ASSERT_NE(board, nullptr);
  // Unlike the big board, this one is centred both ways: (960 - 660) / 2 = 150.
  EXPECT_EQ(board->getBoundingBox(), engine::Rect(40, 150, 560, 660));
  auto* blocker = root->getChildByTag(kBoardBlockerTag);
  ASSERT_NE(blocker, nullptr);
  // The blocker here is smaller than the board, 504 by 528 against 560 by 660, and centred on the
  // canvas: (640 - 504) / 2 = 68 and (960 - 528) / 2 = 216.
  EXPECT_EQ(blocker->getBoundingBox(), engine::Rect(68, 216, 504, 528));
  auto* title = dynamic_cast<engine::Label*>(board->getChildByTag(kBoardTitleTag));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->getString(), "Choose Gem");
  auto* close = dynamic_cast<engine::Button*>(board->getChildByTag(kBoardCloseTag));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->getPosition(), Vec2(516, 624));
  EXPECT_EQ(close->getBackgroundFrameName(engine::Button::State::Normal), "icon_close.png");
  auto* button = dynamic_cast<engine::Button*>(board->getChildByTag(kBoardButtonTag));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getTitleFontSize(), 26);
  EXPECT_NE(board->getChildByTag(kBoardFilterTag), nullptr);

  auto untitled = createMiddleEquipPopupBoard();
  // Without a title key the title node is left out altogether, so code that looks it up by tag has
  // to expect null.
  EXPECT_EQ(untitled->getChildByTag(kBoardTag)->getChildByTag(kBoardTitleTag), nullptr);

  loadRun(R"({"ProjectType": "DUN", "Language": "EN"})");
  auto dun = createMiddleEquipPopupBoard();
  auto* sprite = dynamic_cast<engine::Sprite*>(dun->getChildByTag(kBoardTag)->getChildByTag(kBoardBackgroundTag));
  ASSERT_NE(sprite, nullptr) << "editions without nine-slice boards use the board sprite";
  EXPECT_EQ(sprite->getSpriteFrameName(), "board_middle.png");
}

// ---- Decorations ----

TEST_F(WidgetBuilders, CloudsCrossTheBackgroundHalfALoopApart) {
  auto* background = scene->addChild(CreateLayer({640, 960}, std::nullopt, Vec2(0, 0), Vec2(0, 0)));
  AddCloudForBackground(*background);
  auto clouds = uitest::spritesWithFrame(*background, "pic_bigcloud.png");
  ASSERT_EQ(clouds.size(), 2u);
  const float cw = clouds[0]->getContentSize().width;  // 720: wider than the background
  // With a width of 720 the speed is 36 units a second. The crossing then takes 1360 / 36, about
  // 37.8 s, and the wait 80 / 36, about 2.2 s, which makes a loop of 40 s and half a loop of 20 s.
  const float v = cw / 20;
  EXPECT_EQ(clouds[0]->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(clouds[0]->getPosition(), Vec2(640, 0));
  // One loop: the crossing of (640 + cw) at v, then a wait of (cw - 640) / v.
  const double loop = (640 + cw) / v + (cw - 640) / v;
  // After 10 s the first cloud has moved 360 units, from 640 to 280, while the second has not left
  // its start.
  run(10, 0.05);
  EXPECT_NEAR(clouds[0]->getPositionX(), 640 - 10 * v, 1.0);
  EXPECT_NEAR(clouds[1]->getPositionX(), 640, 1e-3) << "the second cloud waits 20 s";
  // At 30 s in total the second cloud has travelled for 10 s. Its wider tolerance of 2.5 leaves
  // room for one frame of 0.05 s, which is 1.8 units, at the change from waiting to moving.
  run(20, 0.05);
  EXPECT_NEAR(clouds[1]->getPositionX(), 640 - 10 * v, 2.5);
  EXPECT_NEAR(clouds[0]->getPositionX(), 640 - 30 * v, 1.0);
  // One full loop later both clouds must be back where they were at 30 s; a wrong wait at the end
  // of the crossing would show here as a shift.
  run(loop, 0.05);
  EXPECT_NEAR(clouds[0]->getPositionX(), 640 - 30 * v, 1.0) << "the loop repeats";
  EXPECT_NEAR(clouds[1]->getPositionX(), 640 - 10 * v, 2.5);
}

TEST_F(WidgetBuilders, SideBandsCoverAboveAndBelowTheCanvas) {
  addSideRect();
  auto bands = uitest::spritesWithFrame(*scene, "pic_updownboard.png");
  ASSERT_EQ(bands.size(), 2u);
  for (auto* b : bands) {
    EXPECT_EQ(b->getParent(), scene);
    EXPECT_EQ(b->getLocalZOrder(), 1000);
  }
  // The bands touch the canvas without overlapping it: the first begins at its top edge, 960, and
  // the second ends at its bottom edge, 0. Their order in the list matters for these two checks.
  EXPECT_EQ(bands[0]->getBoundingBox().minY(), 960);
  EXPECT_EQ(bands[1]->getBoundingBox().maxY(), 0);
  EXPECT_EQ(bands[1]->getBoundingBox().size, bands[0]->getBoundingBox().size);
}

}  // namespace
