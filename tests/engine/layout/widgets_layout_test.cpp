/*
 * Loads JSON layouts through loadLayout and checks the node tree, the name bindings, the handlers
 * and the timelines that come out. Most tests write a layout into the test resources, load it for
 * an owner, move the returned root into the scene and then tap a node or let time run. The owner
 * keeps plain pointers to nodes while the result, and later the scene, holds the tree. Names in
 * the layout, members bound by the owner and handlers must agree, and the error cases break one of
 * these agreements or the file's form at a time.
 */
#include <gtest/gtest.h>

#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/layout/layout_reader.h"
#include "engine/layout/parsed_resources.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/scene/test_input.h"
#include "engine/widgets/widgets_fixture.h"

namespace engine {
namespace {

using testing_support::WidgetTest;

// The layout shared by most tests. It names seven nodes: panel, shade, icon, title, ok, list and
// inList. "open" lasts 1 second, the time of its last key, and "close" lasts 0.2. A loader of this
// layout must supply "onOk", since a handler name the owner lacks is a load error.
const char* kPanel = R"({
  "cellSize": null,
  "root": {"type": "Layer", "name": "panel", "size": [400, 300], "position": [10, 20], "children": [
    {"type": "ColorLayer", "name": "shade", "color": [10, 20, 30, 128], "size": [400, 300], "z": -1},
    {"type": "Sprite", "name": "icon", "frame": "icon.png", "position": [50, 60], "anchor": [0, 0],
     "scale": [2, 3], "rotation": 15, "opacity": 100, "color": [255, 0, 0], "tag": 7, "visible": false},
    {"type": "Label", "name": "title", "text": "Hello", "fontSize": 20, "position": [200, 280]},
    {"type": "Button", "name": "ok", "frame": "btn.png", "size": [120, 50], "title": "OK", "position": [200, 50],
     "handler": "onOk"},
    {"type": "ScrollView", "name": "list", "viewSize": [200, 100], "position": [0, 150], "containerSize": [200, 400], "children": [
      {"type": "Label", "name": "inList", "text": "row"}]}
  ]},
  "timelines": {
    "open": [{"node": "icon", "property": "position", "keys": [{"t": 0, "value": [0, 0]}, {"t": 1, "value": [100, 0]}]},
             {"node": "title", "property": "visible", "keys": [{"t": 0, "value": false}, {"t": 0.5, "value": true}]}],
    "close": [{"node": "icon", "property": "opacity", "keys": [{"t": 0, "value": 255}, {"t": 0.2, "value": 0}]}]
  }
})";

class LayoutTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    res.write("layouts/Panel.json", kPanel);
  }
};

TEST_F(LayoutTest, BuildsTheTreeAndBindsEveryNamedNodeIntoATable) {
  NodeTable owner;
  CallbackTable callbacks;
  int pressed = 0;
  // Registered before the load, because the load itself looks the name up.
  callbacks.addHandler("onOk", [&](Node&) { ++pressed; });
  LayoutResult r = loadLayout("Panel", owner, callbacks);
  ASSERT_TRUE(r.root);
  // Counts the root and the label nested in the scroll view too, so names are gathered from the
  // whole tree into one table.
  EXPECT_EQ(owner.nodes().size(), 7u);
  EXPECT_EQ(owner.node("panel"), r.root.get());
  EXPECT_EQ(r.root->getPosition(), Vec2(10, 20));
  EXPECT_EQ(r.root->getContentSize(), Size(400, 300));

  auto* icon = owner.nodeAs<Sprite>("icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getSpriteFrameName(), "icon.png");
  EXPECT_EQ(icon->getAnchorPoint(), Vec2(0, 0));
  EXPECT_FLOAT_EQ(icon->getScaleX(), 2);
  EXPECT_FLOAT_EQ(icon->getScaleY(), 3);
  EXPECT_FLOAT_EQ(icon->getRotation(), 15);
  EXPECT_EQ(icon->getOpacity(), 100);
  EXPECT_EQ(icon->getColor(), (Color3{255, 0, 0}));
  EXPECT_EQ(icon->getTag(), 7);
  EXPECT_FALSE(icon->isVisible());

  auto* shade = owner.nodeAs<ColorLayer>("shade");
  ASSERT_NE(shade, nullptr);
  EXPECT_EQ(shade->getLocalZOrder(), -1);
  // A ColorLayer takes its opacity from the fourth number of its color, while the sprite above has
  // three numbers and a separate "opacity".
  EXPECT_EQ(shade->getOpacity(), 128);
  EXPECT_EQ(owner.nodeAs<Label>("title")->getString(), "Hello");
  // A scroll view's children are its content.
  auto* list = owner.nodeAs<ScrollView>("list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(owner.node("inList")->getParent(), list->getContainer());
  EXPECT_EQ(list->getContainer()->getContentSize(), Size(200, 400));

  // The move hands the tree to the scene and leaves `r.root` empty. The nodes stay where they are
  // in memory, so pointers from the owner still hold for the tap.
  scene->addChild(std::move(r.root));
  test_input::tapNode(*owner.node("ok"));
  EXPECT_EQ(pressed, 1);
}

// The other way to receive a layout: a screen object that declares in its constructor which
// members and methods the layout must fill. The members stay null until a load succeeds, and a
// declared member that the layout lacks, or has as another kind, makes the load fail.
class PanelScreen : public LayoutOwner {
 public:
  PanelScreen() {
    bindMember("ok", ok);
    bindMember("title", title);
    bindHandler("onOk", &PanelScreen::onOk);
  }
  void onOk(Node& sender) {
    sender_ = &sender;
    ++presses;
  }
  // Pointers into the loaded tree, not owned here; they are good only while the scene or the
  // layout result holds the nodes.
  Button* ok = nullptr;
  Label* title = nullptr;
  Node* sender_ = nullptr;
  int presses = 0;
};

TEST_F(LayoutTest, InstanceStyleBindsMembersAndHandlerMethodsAndControlsLeadBackToTheScreen) {
  PanelScreen screen;
  LayoutResult r = loadLayout("Panel", screen);
  ASSERT_NE(screen.ok, nullptr);
  ASSERT_NE(screen.title, nullptr);
  EXPECT_EQ(screen.ok->getHandlerName(), "onOk");
  EXPECT_EQ(screen.ok->ownerAs<PanelScreen>(), &screen);
  scene->addChild(std::move(r.root));
  test_input::tapNode(*screen.ok);
  EXPECT_EQ(screen.presses, 1);
  EXPECT_EQ(screen.sender_, screen.ok);
}

TEST_F(LayoutTest, AHandlerDoesNotRunOnceItsScreenIsGone) {
  // Kept outside the block, since the screen and its `ok` member end there while the button lives
  // on in the scene.
  Button* ok = nullptr;
  {
    PanelScreen screen;
    LayoutResult r = loadLayout("Panel", screen);
    ok = screen.ok;
    scene->addChild(std::move(r.root));
  }
  ASSERT_NE(ok, nullptr);
  // The button must notice by itself that its owner is gone; the test never unbinds it.
  EXPECT_EQ(ok->owner(), nullptr);
  test_input::tapNode(*ok);  // must not touch the destroyed screen
  // A tap with no screen left counts as nothing to do, not as a script error.
  EXPECT_TRUE(errors.empty());
}

TEST_F(LayoutTest, ListRowsGetTheirFixedCellSize) {
  // The root states no size of its own, so the 600 x 90 found on it below can only come from
  // "cellSize".
  res.write("layouts/rows/Row.json",
            R"({"cellSize": [600, 90], "root": {"type": "Node", "children": [{"type": "Label", "text": "x"}]}})");
  NodeTable owner;
  // An empty table is enough here because the layout names no handler.
  CallbackTable none;
  LayoutResult r = loadLayout("rows/Row", owner, none);
  ASSERT_TRUE(r.cellSize.has_value());
  EXPECT_EQ(*r.cellSize, Size(600, 90));
  EXPECT_EQ(r.root->getContentSize(), Size(600, 90));
}

// A rich text's elements are laid out together once the layout has them all: one pass, not one per element.
TEST_F(LayoutTest, ARichTextIsLaidOutOnceWithAllItsElements) {
  res.write("layouts/Note.json", R"({"root": {"type": "RichText", "name": "note", "width": 300, "elements": [
    {"text": "Gained "}, {"text": "12", "color": [255, 220, 0]}, {"br": true}, {"text": "silver"}]}})");
  NodeTable owner;
  CallbackTable none;
  LayoutResult r = loadLayout("Note", owner, none);
  auto* note = dynamic_cast<RichText*>(owner.node("note"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->getLayoutPasses(), 1);
  // The break is an element of its own: "Gained 12" stands on the first line and "silver" on the
  // second.
  EXPECT_EQ(note->getLineCount(), 2);
}

// Holds bare pointers, so the texts behind them must last until the tests have run. Literals do,
// and so do the namespace-scope strings below; the c_str() of a temporary would not.
struct ErrorCase {
  const char* what;
  const char* layout;
  const char* mentions;  // besides the file name
};

class LayoutErrorTest : public WidgetTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LayoutErrorTest, IsALoadErrorNamingTheFileAndTheName) {
  const ErrorCase& c = GetParam();
  res.write("layouts/Broken.json", c.layout);
  // The screen demands ok and title in every case, so a layout meant to fail for another reason
  // has to contain both.
  PanelScreen screen;  // binds ok and title, handler onOk
  try {
    loadLayout("Broken", screen);
    FAIL() << c.what << ": no error";
  } catch (const LayoutError& e) {
    std::string msg = e.what();
    EXPECT_NE(msg.find("layouts/Broken.json"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.mentions), std::string::npos) << msg;
  }
  // A failed load binds nothing.
  EXPECT_TRUE(screen.nodes().empty());
  EXPECT_EQ(screen.ok, nullptr);
}

// The nodes PanelScreen asks for, so that the added fault is the one the load reports.
const char* kOkAndTitle = R"({"type": "Button", "name": "ok", "handler": "onOk"}, {"type": "Label", "name": "title"})";

// `extra` must be empty or begin with a comma, as it is pasted straight after the title node. The
// closing "]}}" ends the children, the layer and the document.
std::string withChildren(const std::string& extra) {
  return std::string(R"({"root": {"type": "Layer", "children": [)") + kOkAndTitle + extra + "]}}";
}

const std::string kUnknownKind = withChildren(R"(, {"type": "Slider", "name": "volume"})");
const std::string kMissingHandler = withChildren(R"(, {"type": "Button", "name": "buy", "handler": "onBuy"})");
const std::string kDuplicate = withChildren(R"(, {"type": "Sprite", "name": "title"})");
// Cuts the document's last brace off, adds "timelines" beside "root" and closes the document again
// at the end of the added text.
const std::string kBadTimeline =
    withChildren("").substr(0, withChildren("").size() - 1) +
    R"(, "timelines": {"open": [{"node": "ghost", "keys": [{"t": 0, "value": [0, 0]}]}]}})";
const std::string kBadProperty = withChildren(R"(, {"type": "Sprite", "name": "pic", "position": "left"})");

// The two member cases spell out their layouts because they have to differ in the very nodes
// withChildren always supplies: one leaves title out, the other makes ok a Sprite.
INSTANTIATE_TEST_SUITE_P(
    Errors, LayoutErrorTest,
    ::testing::Values(
        ErrorCase{"unknown kind", kUnknownKind.c_str(), "Slider"},
        ErrorCase{"handler the table lacks", kMissingHandler.c_str(), "onBuy"},
        ErrorCase{"duplicate name", kDuplicate.c_str(), "title"},
        ErrorCase{"timeline of a missing node", kBadTimeline.c_str(), "ghost"},
        ErrorCase{"property of the wrong type", kBadProperty.c_str(), "pic"},
        ErrorCase{"member the layout lacks",
                  R"({"root": {"type": "Layer", "children": [{"type": "Button", "name": "ok", "handler": "onOk"}]}})",
                  "title"},
        ErrorCase{
            "member of another kind",
            R"({"root": {"type": "Layer", "children": [{"type": "Sprite", "name": "ok"}, {"type": "Label", "name": "title"}]}})",
            "ok"},
        ErrorCase{"not JSON", "{ root: ", "JSON"}, ErrorCase{"no root", R"({"timelines": {}})", "root"}));

// Kept layouts (the screen tests and fuzz targets keep them) are the file as it now reads: a file rewritten in
// place, with the same name under the same root, is parsed again, and one that no longer parses fails as before.
TEST_F(LayoutTest, AKeptLayoutIsTheFileAsItNowReads) {
  // A program-wide switch, turned off again at the end so that later tests do not run with kept
  // layouts.
  keepParsedResources(true);
  // Loads with a new owner each time, so only the parsed file can carry over between calls. The
  // text is returned as a copy, because the nodes die with the lambda's locals.
  const auto title = [] {
    NodeTable owner;
    CallbackTable callbacks;
    callbacks.addHandler("onOk", [](Node&) {});
    LayoutResult r = loadLayout("Panel", owner, callbacks);
    return owner.nodeAs<Label>("title")->getString();
  };
  EXPECT_EQ(title(), "Hello");
  EXPECT_EQ(title(), "Hello");
  std::string changed = kPanel;
  changed.replace(changed.find("Hello"), 5, "Farewell");
  res.write("layouts/Panel.json", changed);
  EXPECT_EQ(title(), "Farewell");
  res.write("layouts/Panel.json", "{ root: ");
  // The earlier good parse must not stand in for a file that is now broken.
  EXPECT_THROW(title(), LayoutError);
  keepParsedResources(false);
}

TEST_F(LayoutTest, AMissingFileIsALoadError) {
  NodeTable owner;
  CallbackTable none;
  EXPECT_THROW(loadLayout("NoSuchLayout", owner, none), LayoutError);
}

TEST_F(LayoutTest, TimelinesAnimateNamedNodesAndReportTheirEnd) {
  NodeTable owner;
  CallbackTable callbacks;
  callbacks.addHandler("onOk", [](Node&) {});
  LayoutResult r = loadLayout("Panel", owner, callbacks);
  Node* icon = owner.node("icon");
  Node* title = owner.node("title");
  scene->addChild(std::move(r.root));
  // Refers into `r`, which therefore has to stay alive while timelines play; only its root was
  // moved away.
  TimelinePlayer& tl = *r.timelines;
  EXPECT_TRUE(tl.has("open"));
  EXPECT_FLOAT_EQ(tl.duration("open"), 1);
  std::vector<std::string> finished;
  tl.setOnFinished([&](const std::string& n) { finished.push_back(n); });

  EXPECT_FALSE(tl.play("missing"));
  ASSERT_TRUE(tl.play("open"));
  // play() applies the keys at time 0 at once: the icon jumps from (50, 60) and the title hides
  // before any time has run.
  EXPECT_EQ(icon->getPosition(), Vec2(0, 0));
  EXPECT_FALSE(title->isVisible());
  run(0.25, 0.25);
  EXPECT_NEAR(icon->getPositionX(), 25, 0.01);
  EXPECT_FALSE(title->isVisible());
  run(0.5, 0.25);
  // At 0.75 s the position is 75 of 100, in proportion between its two keys. Visibility does not
  // blend: it stays false up to its key at 0.5 s and is true from there.
  EXPECT_NEAR(icon->getPositionX(), 75, 0.01);
  EXPECT_TRUE(title->isVisible());
  run(0.5, 0.25);
  // The steps reach 1.25 s, past the end; the icon rests on the last key, and the end is reported
  // once.
  EXPECT_EQ(icon->getPosition(), Vec2(100, 0));
  EXPECT_EQ(finished, std::vector<std::string>{"open"});
  EXPECT_FALSE(tl.isPlaying());

  // Another timeline replaces the running one; a node removed meanwhile is skipped.
  tl.play("open");
  tl.play("close");
  EXPECT_EQ(tl.running(), "close");
  icon->removeFromParent();
  director().collectGarbage();
  run(0.5, 0.1);
  // The replaced "open" reports no second end. "close" still reports its own, although the only
  // node it moves is gone.
  EXPECT_EQ(finished, (std::vector<std::string>{"open", "close"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(LayoutTest, EveryKindOfTheDemoIsKnown) {
  auto kinds = layoutNodeKinds();
  for (const char* k : {"Node", "Layer", "ColorLayer", "Sprite", "Scale9Sprite", "Label", "BitmapLabel", "ProgressBar",
                        "Button", "ScrollView", "RichText", "EditBox", "ParticleSystem", "Skeleton"}) {
    // Asks only that each name is present, so adding a kind does not break the test.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
  }
}

}  // namespace
}  // namespace engine
