// Headless pictures of the popup sizes, the button popups, the help popup, the choice boards, the spinner and a
// stack of notes, compared with tests/reference/ui/toolkit/.
#include <gtest/gtest.h>

#include "engine/render/sdl_renderer.h"
#include "support/reference_image.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/request_ui.h"
#include "ui/ui_fixture.h"

namespace {

using engine::Vec2;

// Pictures come from a 640 by 960 offscreen renderer. A test builds a popup, calls shoot, then
// empties the popup layer, because a popup left there would also show in the next picture.
class UiScreenshots : public uitest::UiTest {
 protected:
  // The base set-up has to run first, since the game screen is added to its scene. The root layers
  // go in after the game screen, so the popups have something to cover.
  void SetUp() override {
    UiTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    ASSERT_NE(renderer, nullptr);
    // The director gets a bare pointer while the fixture keeps ownership, so the renderer has to
    // outlive its use there.
    engine::director().setRenderer(renderer.get());
    // A stand-in game screen, so the veil and the popups' edges show against something.
    auto* game = scene->addChild(CreateCommonColorLayer({40, 90, 140, 255}, CommonSize, Vec2(320, 480)));
    // The rows stand at heights 60, 180 and so on up to 60 + 7 * 120 = 900, all inside the 960
    // units of the canvas.
    for (int i = 0; i < 8; ++i) {
      game->addChild(CreateCommonLabel("game screen row " + std::to_string(i + 1), Vec2(320, 60 + i * 120.0f), 28));
    }
    addRootLayers();
  }
  // The director lets go of the renderer before the base tears the scene down and before the
  // member that owns it is destroyed.
  void TearDown() override {
    engine::director().setRenderer(nullptr);
    UiTest::TearDown();
  }
  // Lets the frame loop run for the settle time before comparing, so a slower effect needs a
  // longer one. A mismatch is only an EXPECT, so the remaining pictures of a test are still taken.
  void shoot(const std::string& name, double settle = 0.05) {
    run(settle);
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "ui/toolkit/" + name));
  }
  std::unique_ptr<engine::Label> text(const std::string& s) {
    return CreateCommonLabel(s, std::nullopt, 30, std::nullopt, std::nullopt, engine::Size(440, 0),
                             engine::HAlign::Center);
  }
  // Pos with a size alone gives its centre, so the layer and the text inside it are both placed at
  // the middle of the given size.
  std::unique_ptr<engine::Node> body(engine::Size size, const std::string& s) {
    auto layer = CreateLayer(size, std::nullopt, Pos(size));
    layer->addChild(text(s))->setPosition(Pos(size));
    return layer;
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(UiScreenshots, FramedPopupSizes) {
  CommonCreatePopupMax("prompt", body(POPUP_SIZE_MAX, "Max popup: close and help icons"), true, [] {});
  shoot("popup_max");
  popups()->removeAllChildren();
  CommonCreatePopupBig("prompt", body(POPUP_SIZE_BIG, "Big popup"), true, [] {});
  shoot("popup_big");
  popups()->removeAllChildren();
  CommonCreatePopupMid("prompt", body(POPUP_SIZE_MID, "Mid popup"), true, [] {});
  shoot("popup_mid");
  popups()->removeAllChildren();
  CommonCreatePopupSmall("prompt", body(POPUP_SIZE_SML, "Small popup"), true);
  shoot("popup_small");
  popups()->removeAllChildren();
  // Loading another configuration changes how later popups look, so this picture comes last in the
  // test.
  loadRun(R"({"ProjectType": "DUN", "Language": "EN"})");
  CommonCreatePopupMid("prompt", body(POPUP_SIZE_MID, "Mid popup, board edition"), true, [] {});
  shoot("popup_mid_board_edition");
}

TEST_F(UiScreenshots, ButtonPopupsAndAStack) {
  CreateSmallPopupWithCancel("prompt", text("Spend 50 diamonds to refresh the shop?"), [] {});
  shoot("popup_confirm");
  popups()->removeAllChildren();
  PopupRequestUi ui;
  ui.showRetryPopup({lan.MultiLan("httpreq_desc1"), 30, {480, 180}}, [] {});
  shoot("popup_retry");
  popups()->removeAllChildren();
  CommonCouponNeed();
  shoot("popup_pay");
  popups()->removeAllChildren();
  // Nothing is removed between these two popups, because the picture needs both of them at once.
  CommonCreatePopupMid("prompt", body(POPUP_SIZE_MID, "The popup below"), true);
  CreateSmallPopupWithCancel(std::nullopt, text("The newest popup is on top"));
  shoot("popup_stack");
}

TEST_F(UiScreenshots, HelpSpinnerAndBoards) {
  ASSERT_NE(HelpPopup("gamehelp"), nullptr);
  shoot("popup_help");
  popups()->removeAllChildren();
  PopupRequestUi ui;
  ui.showSpinner();
  shoot("spinner", 1.0);
  popups()->removeAllChildren();
  // The board builders return a node without a parent, so the test adds it to the popup layer
  // itself.
  popups()->addChild(createEquipPopupBoard(1));
  shoot("board_big");
  popups()->removeAllChildren();
  popups()->addChild(createMiddleEquipPopupBoard("title_gemchoose"));
  shoot("board_mid");
}

TEST_F(UiScreenshots, StackOfNotes) {
  // Both lists hold five entries, one colour for each text.
  CommonNote(std::vector<std::string>{"Not enough silver.", "Reward: 200 silver", "Reward: 3 gems",
                                      "Reward: 1 key",
                                      "The newest note is long enough to wrap onto a second line of the stack."},
             std::vector<engine::Color3>{COLOR_WHITE, COLOR_GREEN, COLOR_CYAN, COLOR_ORANGE, COLOR_RED});
  shoot("notes", 0.6);
}

}  // namespace
