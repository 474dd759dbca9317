/*
 * Builds the toolkit's popups in a test scene, taps and drags them through the engine's test
 * input, and reads the result off the node tree: the parent, the labels and frames found, where
 * they stand. The tests share the fixture's scene, its context ctx and the popup layer that
 * popups() returns, and a popup counts as closed once it has left that layer. Tests that press
 * buttons call addRootLayers() first; the test of the layer's creation goes without it. The
 * functions that turn documents into text are also checked without a popup, as plain lists of
 * items.
 */
#include "ui/toolkit/popup_kit.h"

#include <gtest/gtest.h>

#include "engine/widgets/rich_text.h"
#include "ui/ui_fixture.h"

namespace {

using engine::Size;
using engine::Vec2;
using uitest::buttonTitled;
using uitest::buttonWithFrame;
using uitest::UiTest;

class PopupKit : public UiTest {
 protected:
  std::unique_ptr<engine::Label> text(const std::string& s) { return CreateCommonLabel(s, std::nullopt, 30); }
  // Open means attached to the popup layer, so closing is seen as the root leaving it. A null root
  // is not open, which lets a callback ask before its maker has returned the root.
  bool open(PopupRoot* root) const { return root && root->getParent() == popups(); }
};

// A notice document or help text of a hundred thousand lines shows at most kTextPopupLinesMost of them.
TEST(TextPopups, AHugeDocumentIsCut) {
  nlohmann::json lines = nlohmann::json::array();
  // Kind 2 is a body line in both formats and brings no blank line with it, so the item counts
  // below are exact: one item per line for a notice, two for a help text.
  for (int i = 0; i < 100000; ++i) lines.push_back({{"t", 2}, {"d", "line"}});
  EXPECT_EQ(noticeTextItems(lines).size(), kTextPopupLinesMost);
  EXPECT_EQ(helpTextItems(lines).size(), 2 * kTextPopupLinesMost) << "a text and a break per line";
}

// The text of a notice is laid out as often for the longest document shown as for a short one: a layout pass
// after every line made a notice of a few hundred lines take minutes to open.
TEST_F(PopupKit, ANoticeTextIsLaidOutOnceHoweverLong) {
  // Gives the layout passes of the one RichText in the area. Finding none or several gives -1,
  // which the ASSERT_GT on the short document and the comparison with it both turn into a failure.
  auto passesFor = [this](std::size_t lines) {
    nlohmann::json doc = nlohmann::json::array();
    // The kinds run 1, 2, 3, 1 and so on, so the three-line document already holds one line of
    // each kind and the long one adds length but no new kind.
    for (std::size_t i = 0; i < lines; ++i) doc.push_back({{"t", i % 3 + 1}, {"d", "Welcome to the realm"}});
    auto area = CreateLayer({480, 600}, std::nullopt, Vec2(320, 480));
    fillScrollingText(*area, noticeTextItems(doc));
    auto rich = uitest::nodesOf<engine::RichText>(*area);
    return rich.size() == 1 ? rich[0]->getLayoutPasses() : -1;
  };
  // The short document sets the measure. The test fixes no number of passes, only that it is above
  // zero and does not grow with the lines.
  const int few = passesFor(3);
  ASSERT_GT(few, 0);
  EXPECT_EQ(passesFor(kTextPopupLinesMost), few);
}

TEST_F(PopupKit, PopupBeforeTheMainFrameMakesThePopupLayer) {
  // Nothing has called addRootLayers() here, so the first popup has to bring the layer itself.
  ASSERT_EQ(popups(), nullptr);
  PopupRoot* root = CommonCreatePopupSmall("prompt", text("hello"), true);
  ASSERT_NE(root, nullptr);
  engine::Layer* layer = popups();
  ASSERT_NE(layer, nullptr) << "the layer is kept for the next popups";
  EXPECT_EQ(layer->getParent(), scene);
  EXPECT_EQ(layer->getTag(), POPUP_TAG);
  EXPECT_EQ(layer->getLocalZOrder(), POPUP_TAG);
  EXPECT_EQ(layer->getBoundingBox(), engine::Rect(0, 0, 640, 960));
  EXPECT_EQ(root->getParent(), layer);
  EXPECT_EQ(root->getBoundingBox(), engine::Rect(0, 0, 640, 960));
  // The second popup must land on the layer the first one made; a fresh layer for each popup would
  // break the stacking order between them.
  EXPECT_EQ(CommonCreatePopup(text("second"))->getParent(), layer);

  // Without a run at all the scene's own popup layer is found again.
  setUiContext(nullptr);
  EXPECT_EQ(existingPopupLayer(), layer);
  // The current context is shared state outside the fixture, so the fixture's own is put back
  // after the lookup without one.
  setUiContext(&ctx);
}

TEST_F(PopupKit, TheVeilSwallowsEveryTouchAndNeverCloses) {
  addRootLayers();
  int below = 0;
  // A layer over the whole 640 x 960 screen that counts the touches reaching it. The tap at (20,
  // 20) before the popup opens shows that it does hear touches there, so the unchanged count later
  // is the veil's doing.
  auto* game = scene->addChild(CreateLayer({640, 960}, std::nullopt, Vec2(320, 480)), 1);
  SetTouchEventForLayer(*game, [&](const engine::Touch&) { ++below; });
  engine::test_input::tap({20, 20});
  EXPECT_EQ(below, 1);

  PopupRoot* root = CreateSmallPopupWithCancel(std::nullopt, text("sure?"), [] {});
  auto veil = uitest::nodesOf<engine::ColorLayer>(*root);
  ASSERT_FALSE(veil.empty());
  EXPECT_EQ(veil[0]->getOpacity(), COMMON_SWALLOW_OPACITY);
  EXPECT_EQ(veil[0]->getColor(), COLOR_BLACK);
  // Two points near opposite corners fall far from the middle and one is the centre of the screen,
  // so both the bare veil and the popup's own area are tried.
  for (Vec2 p : {Vec2(20, 20), Vec2(320, 480), Vec2(630, 950)}) engine::test_input::tap(p);
  engine::test_input::drag({100, 100}, {300, 300});
  EXPECT_EQ(below, 1) << "nothing below the popup hears a touch";
  EXPECT_TRUE(open(root));

  // Hiding leaves the root attached to its layer, so the veil has to heed visibility and not
  // merely its presence in the tree.
  root->setVisible(false);
  engine::test_input::tap({20, 20});
  EXPECT_EQ(below, 2) << "a hidden popup blocks nothing";
}

TEST_F(PopupKit, OnlyTheNewestPopupReactsAndClosingItFreesTheOneBelow) {
  addRootLayers();
  int first = 0, second = 0;
  PopupRoot* a = CreateSmallPopupWithCancel(std::nullopt, text("first"), [&] { ++first; });
  engine::Button* okA = buttonTitled(*a, "OK");
  PopupRoot* b = CreateSmallPopupWithCancel(std::nullopt, text("second"), [&] { ++second; });
  ASSERT_EQ(popupCount(), 2u);
  EXPECT_EQ(popups()->getChildren().back().get(), b) << "the newest popup is on top";

  tap(okA);  // both OK buttons stand at the same place: the top one takes the touch
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(open(b));
  EXPECT_TRUE(open(a));

  // The same tap at the same place now reaches the first popup, since the second and its veil are
  // gone.
  tap(okA);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(popupCount(), 0u);
}

// ---- The button popups: what each button calls, and whether the popup is still open when it does ----

struct ButtonCase {
  const char* name;
  // Receives the counting function of the test. The rows without a callback ignore it, which is
  // why they expect 0 calls.
  std::function<PopupRoot*(std::function<void()> cb)> make;
  const char* press;   // caption
  const char* frame;   // background of the pressed button
  int wantCalls;       // calls of the caller's function
  // Compared only when wantCalls is above 0; in the other rows its value has no effect.
  bool openDuringCall; // the popup is still open while its function runs
  // Whether the press turns ctx.showFailedPopup from true to false.
  bool clearsFailed;
  // Whether the press runs ctx.onMainPay, counted apart from the caller's function.
  bool wantsPay;
};

class PopupButtons : public PopupKit, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PopupButtons, PressCallsBackAndCloses) {
  const ButtonCase& c = GetParam();
  addRootLayers();
  // Starts as true so that a press that clears the flag can be told from one that leaves it alone.
  ctx.showFailedPopup = true;
  int pays = 0;
  ctx.onMainPay = [&] { ++pays; };
  int calls = 0;
  bool openWhenCalled = false;
  // Declared before the maker runs because the callback captures it by reference; by the time a
  // button is pressed it holds the finished popup.
  PopupRoot* root = nullptr;
  root = c.make([&] {
    ++calls;
    openWhenCalled = open(root);
  });
  ASSERT_NE(root, nullptr);
  // Looked up by caption within this popup only, so a row also checks that its kind of popup has a
  // button with that caption.
  engine::Button* b = buttonTitled(*root, c.press);
  ASSERT_NE(b, nullptr) << c.name;
  EXPECT_EQ(b->getBackgroundFrameName(engine::Button::State::Normal), c.frame) << c.name;
  EXPECT_EQ(b->getContentSize(), Size(144, 50));
  EXPECT_EQ(b->getTitleFontSize(), FontSize6);
  tap(b);
  EXPECT_EQ(calls, c.wantCalls) << c.name;
  if (c.wantCalls > 0) {
    EXPECT_EQ(openWhenCalled, c.openDuringCall) << c.name;
  }
  EXPECT_FALSE(open(root)) << c.name << ": every button closes its popup";
  EXPECT_EQ(ctx.showFailedPopup, !c.clearsFailed) << c.name;
  EXPECT_EQ(pays, c.wantsPay ? 1 : 0) << c.name;
}

// Shared by the OK and the Cancel row: the same popup, once with a call and the failed flag kept,
// once with no call and the flag cleared.
PopupRoot* confirm(std::function<void()> cb) {
  return CreateSmallPopupWithCancel(std::nullopt, CreateCommonLabel("q", std::nullopt, 30), std::move(cb));
}
PopupRoot* retry(std::function<void()> cb) {
  return CreateSmallPopupWithTryAgain(std::nullopt, CreateCommonLabel("q", std::nullopt, 30), std::move(cb));
}

// The rows differ in more than captions. A confirmation clears the failed flag on Cancel, and on
// OK only when it was made without a callback. A retry popup without a callback shows OK in place
// of Retry, with another background, and leaves the flag alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PopupButtons,
    ::testing::Values(
        ButtonCase{"one button", [](auto cb) {
                     // This kind closes first and calls afterwards, so its function may open the
                     // next popup with the old one gone. The confirmation and retry kinds call
                     // while they are still up.
                     return CommonCreatePopupSmallWithOneButtonCallback(
                         std::nullopt, CreateCommonLabel("q", std::nullopt, 30), "Leave", std::move(cb));
                   },
                   "Leave", "Event_btn_03.png", 1, false, false, false},
        ButtonCase{"confirmation ok", confirm, "OK", "Event_btn_03.png", 1, true, false, false},
        ButtonCase{"confirmation cancel", confirm, "Cancel", "Event_btn_01.png", 0, false, true, false},
        ButtonCase{"confirmation without callback",
                   [](auto) { return CreateSmallPopupWithCancel("prompt", CreateCommonLabel("q", std::nullopt, 30)); },
                   "OK", "Event_btn_03.png", 0, false, true, false},
        ButtonCase{"retry", retry, "Retry", "Event_btn_02.png", 1, true, false, false},
        ButtonCase{"retry without callback",
                   [](auto) { return CreateSmallPopupWithTryAgain(std::nullopt, CreateCommonLabel("q", std::nullopt, 30)); },
                   "OK", "Event_btn_04.png", 0, false, false, false},
        ButtonCase{"recharge charge",
                   [](auto) { return CreateSmallPopupWithPay("prompt", CreateCommonLabel("q", std::nullopt, 30)); },
                   "Recharge", "Event_btn_04.png", 0, false, false, true},
        ButtonCase{"recharge cancel",
                   [](auto) { return CreateSmallPopupWithPay("prompt", CreateCommonLabel("q", std::nullopt, 30)); },
                   "Cancel", "Event_btn_01.png", 0, false, false, false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "one
      // button" becomes one_button. The names must also stay distinct after this replacement. The
      // cast is needed because isalnum is undefined for negative char values.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(PopupKit, RechargeStoreOpensOnlyAfterItsPopupClosed) {
  addRootLayers();
  // Starts as true, so the final check fails both when the popup is still open and when the pay
  // function never ran.
  bool openWhenPaid = true;
  PopupRoot* root = CreateSmallPopupWithPay("prompt", text("short"));
  // Set after the popup was made: the button has to look the function up when it is pressed, not
  // when it is built.
  ctx.onMainPay = [&] { openWhenPaid = open(root); };
  tap(buttonTitled(*root, "Recharge"));
  EXPECT_FALSE(openWhenPaid);
}

TEST_F(PopupKit, ButtonPopupsPlaceTheirTextAndButtons) {
  addRootLayers();
  // The last argument is the label option; the pay popup further down goes without it, and its
  // label is not boxed to 480 x 180.
  PopupRoot* confirmRoot = CreateSmallPopupWithCancel("prompt", text("Are you sure?"), [] {}, true);
  auto* label = uitest::labelWithText(*confirmRoot, "Are you sure?");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getContentSize(), Size(480, 180)) << "the label option boxes the text";
  EXPECT_EQ(label->getHorizontalAlignment(), engine::HAlign::Center);
  EXPECT_EQ(label->getVerticalAlignment(), engine::VAlign::Center);
  EXPECT_NEAR(label->getPositionY(), 176.8, 1e-3);
  // 168 and 392 lie equally far from x = 280, 112 to each side, so the two buttons are mirrored.
  // The tolerance allows for float rounding in computed positions.
  EXPECT_NEAR(buttonTitled(*confirmRoot, "Cancel")->getPositionX(), 168, 1e-3);
  EXPECT_NEAR(buttonTitled(*confirmRoot, "OK")->getPositionX(), 392, 1e-3);
  EXPECT_NEAR(buttonTitled(*confirmRoot, "OK")->getPositionY(), 47.6, 1e-3);
  // The key "prompt" is shown as the text "Notice". With std::nullopt as the key there is no title
  // label at all, as the last check shows.
  EXPECT_NE(uitest::labelWithText(*confirmRoot, "Notice"), nullptr) << "the title";

  PopupRoot* pay = CreateSmallPopupWithPay(std::nullopt, text("Pay?"));
  EXPECT_NEAR(uitest::labelWithText(*pay, "Pay?")->getPositionY(), 214.2, 1e-3);
  EXPECT_NE(uitest::labelWithText(*pay, "Pay?")->getContentSize(), Size(480, 180));
  EXPECT_EQ(uitest::labelWithText(*pay, "Notice"), nullptr) << "no title without a key";
}

// ---- Framed popups: close and help icons ----

TEST_F(PopupKit, CloseIconRunsTheFunctionOnceThenClosesAndTrueOnlyCloses) {
  addRootLayers();
  using Maker = std::function<PopupRoot*(PopupClose)>;
  // A PopupClose takes three forms, each tried on both frames: a function gives an icon that runs
  // it and then closes, true gives an icon that just closes, and an empty one gives no icon.
  const std::vector<std::pair<const char*, Maker>> kinds = {
      {"Max", [](PopupClose c) { return CommonCreatePopupMax("prompt", std::make_unique<engine::Layer>(), c); }},
      {"Mid", [](PopupClose c) { return CommonCreatePopupMid("prompt", std::make_unique<engine::Layer>(), c); }}};
  for (const auto& [name, make] : kinds) {
    int calls = 0;
    bool openWhenCalled = false;
    PopupRoot* root = nullptr;
    root = make([&] {
      ++calls;
      openWhenCalled = open(root);
    });
    engine::Button* close = buttonWithFrame(*root, "icon_close.png");
    ASSERT_NE(close, nullptr) << name;
    tap(close);
    EXPECT_EQ(calls, 1) << name;
    EXPECT_TRUE(openWhenCalled) << name;
    EXPECT_FALSE(open(root)) << name;
    tap(close);  // gone: a second tap reaches nothing
    EXPECT_EQ(calls, 1) << name;

    PopupRoot* plain = make(true);
    tap(buttonWithFrame(*plain, "icon_close.png"));
    EXPECT_FALSE(open(plain)) << name;

    PopupRoot* none = make({});
    EXPECT_EQ(buttonWithFrame(*none, "icon_close.png"), nullptr) << name;
    // With no icon to tap, this popup is taken down by hand; left up, it would lie under the
    // popups of the next kind.
    none->removeFromParent();
  }
  for (bool need : {true, false}) {
    PopupRoot* big = CommonCreatePopupBig("prompt", std::make_unique<engine::Layer>(), need);
    PopupRoot* small = CommonCreatePopupSmall("prompt", std::make_unique<engine::Layer>(), need);
    // The small popup was made last and lies on top, so it goes first. In the other order the tap
    // on the big popup's icon would be swallowed by the small one. Without icons nothing is
    // closed, and both stay up to the end of the test.
    for (PopupRoot* root : {small, big}) {
      engine::Button* close = buttonWithFrame(*root, "icon_close.png");
      EXPECT_EQ(close != nullptr, need);
      if (close) {
        tap(close);
        EXPECT_FALSE(open(root));
      }
    }
  }
}

TEST_F(PopupKit, HelpIconCallsBackAndLeavesThePopupOpen) {
  addRootLayers();
  int helps = 0;
  // The empty close argument leaves the help icon alone on the frame, and unlike a close icon it
  // must not take the popup down.
  PopupRoot* root = CommonCreatePopupMid("prompt", std::make_unique<engine::Layer>(), {}, [&] { ++helps; });
  tap(buttonWithFrame(*root, "icon_help.png"));
  EXPECT_EQ(helps, 1);
  EXPECT_TRUE(open(root));
  EXPECT_EQ(buttonWithFrame(*CommonCreatePopupSmall("prompt", std::make_unique<engine::Layer>()), "icon_help.png"),
            nullptr);
}

TEST_F(PopupKit, FramesFollowTheEditionsBoardStyle) {
  addRootLayers();
  struct Case {
    const char* config;
    // Picks which pictures are expected: title_boardall.png when true, board_middle.png when
    // false, and in each case none of the other.
    bool nine;
    Vec2 midClose;  // the close icon's centre in the Mid panel
  };
  // The offsets count from the top right corner of a 560 x 660 panel, which puts the icon at (522,
  // 627) for the first edition and (515, 623) for the second.
  for (const Case& c : {Case{R"({"ProjectType": "VEX", "Language": "EN"})", true, {560 - 38, 660 - 33}},
                        Case{R"({"ProjectType": "DUN", "Language": "EN"})", false, {560 - 45, 660 - 37}}}) {
    // Must come before the popup is made, since the frame and the title position follow the
    // edition loaded at that moment.
    loadRun(c.config);
    PopupRoot* root = CommonCreatePopupMid("prompt", std::make_unique<engine::Layer>(), true);
    auto* title = uitest::labelWithText(*root, "Notice");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getPosition(), edition->TITLE_CONFIGS.pop_mid_configs);
    EXPECT_EQ(title->getFontSize(), FontSize5);
    EXPECT_EQ(uitest::spritesWithFrame(*root, "title_boardall.png").size(), c.nine ? 1u : 0u) << c.config;
    EXPECT_EQ(uitest::spritesWithFrame(*root, "board_middle.png").size(), c.nine ? 0u : 1u) << c.config;
    EXPECT_EQ(buttonWithFrame(*root, "icon_close.png")->getPosition(), c.midClose) << c.config;
    root->removeFromParent();
  }
}

TEST_F(PopupKit, InnerPanelsCanBeLeftOutOnlyWhereTheFrameAllowsIt) {
  addRootLayers();
  // Counts the inner panels by their picture, ease.png, among the stretchable sprites below the
  // root.
  auto inner = [](PopupRoot* root) {
    size_t n = 0;
    for (auto* s : uitest::nodesOf<engine::Scale9Sprite>(*root))
      if (s->getSpriteFrameName() == "ease.png") ++n;
    return n;
  };
  // The last argument leaves the inner panel out. Mid and Big are tried with it; Max and Small are
  // made with their defaults and keep one panel.
  EXPECT_EQ(inner(CommonCreatePopupMid("prompt", std::make_unique<engine::Layer>(), {}, {}, true)), 0u);
  EXPECT_EQ(inner(CommonCreatePopupBig("prompt", std::make_unique<engine::Layer>(), false, {}, true)), 0u);
  EXPECT_EQ(inner(CommonCreatePopupBig("prompt", std::make_unique<engine::Layer>())), 1u);
  EXPECT_EQ(inner(CommonCreatePopupMax("prompt", std::make_unique<engine::Layer>())), 1u);
  EXPECT_EQ(inner(CommonCreatePopupSmall("prompt", std::make_unique<engine::Layer>())), 1u);
}

// ---- Help and news ----

TEST_F(PopupKit, HelpWithAnUnknownKeyShowsNothing) {
  addRootLayers();
  EXPECT_EQ(HelpPopup("no_such_help"), nullptr);
  EXPECT_EQ(popupCount(), 0u);
  // "gamehelp" is a good key with the fixture's tables, so the null result here comes from the
  // empty data. A failed lookup must not leave a bare popup behind either.
  GameData empty;
  ctx.gameData = &empty;
  EXPECT_EQ(HelpPopup("gamehelp"), nullptr);
  EXPECT_EQ(popupCount(), 0u);
}

TEST_F(PopupKit, HelpTextPutsABlankLineBeforeEveryHeadingButTheFirst) {
  // Here kinds 1 and 3 are headings and kind 2 is body text. Each line gives its text and a break,
  // 8 items, and the heading "c" gets a blank and a break before it, which makes 10. The heading
  // "a" comes first and gets none.
  auto items = helpTextItems(nlohmann::json::parse(R"([{"t": 1, "d": "a"}, {"t": 2, "d": "b"}, {"t": 3, "d": "c"},
                                                       {"t": 2, "d": "d"}])"));
  ASSERT_EQ(items.size(), 10u);
  // An item without a size is a line break, written as a bar so that the whole list can be
  // compared as one string.
  auto text = [&](size_t i) { return items[i].size ? items[i].str : std::string("|"); };
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) joined += text(i);
  EXPECT_EQ(joined, "a|b| |c|d|");
  EXPECT_EQ(items[0].color, COLOR_GREEN);
  EXPECT_EQ(items[0].size, 30);
  EXPECT_EQ(items[2].color, COLOR_WHITE);
  EXPECT_EQ(items[2].size, 26);
  EXPECT_EQ(items[4].color, COLOR_CYAN) << "the blank takes the heading's colour";
  EXPECT_EQ(items[4].size, 30);
  EXPECT_EQ(items[6].color, COLOR_CYAN);
}

TEST_F(PopupKit, ShortHelpDoesNotScrollAndLongHelpOpensAtItsFirstLine) {
  addRootLayers();
  PopupRoot* root = HelpPopup("gamehelp");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(uitest::labelWithText(*root, "Help"), nullptr) << "titled gamehelp";
  EXPECT_NE(uitest::labelWithText(*root, "Game guide"), nullptr);
  auto views = uitest::nodesOf<engine::ScrollView>(*root);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->getViewSize(), Size(480, 660));
  EXPECT_FALSE(views[0]->isTouchEnabled()) << "a short text does not move";
  // This help popup has no close icon; the Close button is its way out.
  EXPECT_EQ(buttonWithFrame(*root, "icon_close.png"), nullptr);
  tap(buttonTitled(*root, "Close"));
  EXPECT_EQ(popupCount(), 0u);

  // A copy of the loaded table gets one more help entry, 40 lines repeating a text it already
  // uses, so that the content is taller than the 660 view.
  nlohmann::json doc = gameData.getGameDataTable();
  nlohmann::json lines = nlohmann::json::array();
  for (int i = 0; i < 40; ++i) lines.push_back({{"t", 2}, {"d", "help_gamehelp_2"}});
  doc["help"]["long"] = lines;
  GameData longer;
  longer.setGameDataTable(doc);
  ctx.gameData = &longer;
  root = HelpPopup("long");
  ASSERT_NE(root, nullptr);
  auto* view = uitest::nodesOf<engine::ScrollView>(*root).at(0);
  const float H = view->getContainer()->getContentSize().height;
  ASSERT_GT(H, 660);
  EXPECT_TRUE(view->isTouchEnabled());
  // The offset places the bottom of the container. For a height of 1000 it is 660 - 1000 = -340:
  // the tops line up and the last 340 hang below the view. An offset of 0 would show the end of
  // the text.
  EXPECT_EQ(view->getContentOffset(), Vec2(0, 660 - H)) << "the top of the text shows";
  engine::test_input::drag({320, 300}, {320, 500});
  EXPECT_GT(view->getContentOffset().y, 660 - H) << "it scrolls";
}

TEST(NoticeText, AKindNoIntHoldsIsNoKindAtAll) {
  // 4294967296 + 2 would read as kind 2 if the number were wrapped into an int.
  for (double kind : {4294967296.0, 4294967298.0, 4294967299.0, -4294967294.0, 1e300, -1e300}) {
    nlohmann::json lines = nlohmann::json::array({{{"t", kind}, {"d", "shown"}}});
    EXPECT_TRUE(noticeTextItems(lines).empty()) << kind;
  }
  // A kind written as a floating-point number still counts when its value is one of the known
  // kinds.
  EXPECT_EQ(noticeTextItems(nlohmann::json::array({{{"t", 2.0}, {"d", "red"}}})).size(), 1u);
}

TEST_F(PopupKit, NewsRunsBodyLinesTogetherAndBreaksOnKindFour) {
  addRootLayers();
  // Both an empty JSON value and JSON_NULL mean no news, so no popup is made.
  EXPECT_EQ(NewsPopup(nlohmann::json()), nullptr);
  EXPECT_EQ(NewsPopup(JSON_NULL), nullptr);
  auto doc = nlohmann::json::parse(R"([{"t": 2, "d": "red"}, {"t": 3, "d": "white"}, {"t": 4, "d": "hidden"},
                                       {"t": 3, "d": "next"}])");
  // Unlike help text, a notice adds no break after a body line. The four items are "red", "white",
  // the break from kind 4 and "next", which is why the popup shows two lines.
  auto items = noticeTextItems(doc);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].color, COLOR_RED);
  EXPECT_EQ(items[1].str, "white");
  EXPECT_FALSE(items[2].size.has_value()) << "kind 4 only breaks the line";
  PopupRoot* root = NewsPopup(doc);
  ASSERT_NE(root, nullptr);
  EXPECT_NE(uitest::labelWithText(*root, "News"), nullptr);
  auto rich = uitest::nodesOf<engine::RichText>(*root);
  ASSERT_EQ(rich.size(), 1u);
  EXPECT_EQ(rich[0]->getLineCount(), 2);
  EXPECT_EQ(uitest::labelWithText(*root, "hidden"), nullptr);

  // "A" gives its text and a break. "B" is not the first heading, so a break, a blank and another
  // break come before its own text and break: seven items, with the blank at index 3.
  auto headings = noticeTextItems(nlohmann::json::parse(R"([{"t": 1, "d": "A"}, {"t": 1, "d": "B"}])"));
  std::string joined;
  for (const auto& i : headings) joined += i.size ? i.str : "|";
  EXPECT_EQ(joined, "A|| |B|");
  EXPECT_EQ(headings[3].size, 22);
}

}  // namespace
