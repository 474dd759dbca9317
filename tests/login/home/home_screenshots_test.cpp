// Headless pictures of the home tab, the quest-gift popup, the own profile, another player's detail and the home
// page's smaller popups, from the fixture player document, compared with tests/reference/login/home/.
#include <gtest/gtest.h>

#include "core/start/sound.h"
#include "engine/widgets/edit_box.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite_frames.h"
#include "support/reference_image.h"
#include "home_fixture.h"

namespace hometest {
namespace {

// A mage's worn set of a few places and qualities (each extra attribute raises the quality by one).
json wornSet() {
  auto item = [](int id, int propId, json attr, json extra, int strengthen) {
    return json{{"id", id}, {"prop_id", propId}, {"attr", std::move(attr)}, {"extra", std::move(extra)},
                {"strengthen", strengthen}};
  };
  // Between them the items carry every number of extra attributes from none (the fourth) to four
  // (the sixth), so each step of quality has its place in the picture.
  return json::array({item(1, 200204, {{"damage", 120}}, {{"int", 12}, {"crit", 6}, {"hit", 5}}, 6),
                      item(2, 201204, {{"armor", 60}}, {{"sta", 9}, {"mr", 8}}, 2),
                      item(3, 202203, {{"hp", 420}}, {{"sta", 10}}, 3),
                      item(4, 203204, {{"hit", 20}}, json::object(), 0),
                      item(5, 205204, {{"dodge", 14}}, {{"agi", 7}, {"dodge", 3}}, 1),
                      item(6, 206004, {{"mp", 180}}, {{"int", 9}, {"mp", 40}, {"crit", 4}, {"tough", 3}}, 4),
                      item(7, 207003, {{"crit", 12}}, {{"crit", 3}}, 0)});
}

class HomeScreenshots : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    // A failure here skips the test body, but TearDown still runs and detaches the renderer.
    ASSERT_NE(renderer, nullptr);
    engine::director().setRenderer(renderer.get());
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    // Three login days with nothing paid give the gift popup both sorts of row: 10001 and 10002
    // are done, while the payment gifts 50001 and 60001 are not.
    self()["logon_days"] = 3;
    self()["pay_cash_count"] = 0;
    self()["exp"] = 1800;
    setQuests(json::array({{{"id", 10001}}, {{"id", 10002}}, {{"id", 10005}}, {{"id", 20001}}, {{"id", 50001}},
                           {{"id", 60001}}}));
  }
  void TearDown() override {
    // The director holds a bare pointer, so it must let go before the fixture's renderer is
    // destroyed.
    engine::director().setRenderer(nullptr);
    HomeTest::TearDown();
  }
  // A picture that differs is reported without stopping the test, so one run compares all of its
  // pictures.
  void shoot(const std::string& name) {
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "login/home/" + name));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(HomeScreenshots, HomeGiftProfileAndDetail) {
  registry = std::vector<ActivityBanner>{{"act_banner_1.png", "act_title_1.png", [] {}},
                                         {"act_banner_2.png", "act_title_2.png", [] {}}};
  frame->InitGameUi();
  // Time for the entry to play out; the assertion below makes sure the tab is on screen before it
  // is compared.
  run(9.5);
  ASSERT_TRUE(frame->UI_LAYER->isVisible());
  shoot("tab");

  home.onClickMainGift();
  run(0.2);
  shoot("gift_popup");
  // The next picture must show its own popup and not this one underneath.
  popups()->removeAllChildren();

  self()["sign_msg"] = "Steel before silver.";
  self()["title"] = 105;
  self()["prestige"] = 340;
  profile.PlayerInfoLayerEnter();
  run(0.2);
  shoot("profile");
  popups()->removeAllChildren();

  // The other player's record is passed in whole, so the picture does not depend on the fixture's
  // own player.
  detail.Enter({{"id", 200777},
                {"name", "Corvin"},
                {"level", 45},
                {"role", 2},
                {"sex", 2},
                {"union", "Ash Wardens"},
                {"title", 103},
                {"shield", 0},
                {"equip", wornSet()},
                {"hero", json::array()},
                {"wing", {{"lv", 12}}}});
  run(0.2);
  shoot("detail");
}

// The smaller popups of the home page: gift code, signature, titles, sound, more, feedback and social binding.
TEST_F(HomeScreenshots, ThePopupsOfTheHomePage) {
  frame->InitGameUi();
  run(9.5);
  // Waits for the popup to appear, takes the picture, then clears the layer and runs one short
  // step so the removal takes effect before the next popup opens.
  auto next = [this](const std::string& name) {
    run(0.2);
    shoot(name);
    popups()->removeAllChildren();
    run(0.02);
  };
  home.onMainGift();
  // The gift popup opened just above stays beneath the code popup, so both are on the layer when
  // the picture is taken.
  home.openGiftCode();
  next("gift_code");

  profile.PlayerInfoLayerEnter();
  profile.onChangeSignatureBtnClick();
  next("signature");

  self()["title"] = 105;
  // Contains the title worn, 105, so the list shows one title in use among others that are not.
  self()["title_list"] = json::array({101, 105, 110});
  profile.onChangePlayerTitleBtnClick();
  next("titles");

  // Stored before the popup opens, so the picture does not rest on the default of an empty
  // storage.
  storage->setInteger(M::kEffectTagKey, 1);
  profile.onVoiceControlBtnClick();
  next("sound");

  more.onMainMore();
  next("more");

  feedback.onFeedbackBtnClick();
  feedback.popup()->input->setText("The arena timer froze after a win.");
  // The handler is called directly with the popup's own button, so the picture shows the state
  // after sending, not while typing.
  feedback.popup()->onSendBtn(*feedback.popup()->btnSend);
  next("feedback");

  social.onHomeFbClick();
  next("social");
}

}  // namespace
}  // namespace hometest
