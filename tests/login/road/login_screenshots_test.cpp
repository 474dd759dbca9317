// Headless pictures of the login road's screens, compared with tests/reference/login/road/: the login screen
// before and after a login, the login chooser, the server list, the entering screen and character creation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/reference_image.h"
#include "engine/render/sdl_renderer.h"
#include "login_fixture.h"

namespace {

using logintest::LoginTest;
using logintest::loginReply;
using logintest::server;
using nlohmann::json;

json servers() {
  return json::array({server(1, "Dawnwatch", 1), server(2, "Emberfall", 1), server(3, "Silverkeep", 0),
                      server(4, "Stormreach", 2), server(5, "Moonvale", 0)});
}

// Runs the login flow without a renderer and attaches one only while a picture is taken, so each
// test drives the screens with presses and canned replies and calls shoot() at the states worth
// comparing.
class LoginScreenshots : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    renderer = engine::SdlRenderer::createOffscreen(640, 960);
    // A fatal failure in SetUp skips the test body, so shoot() never dereferences a null renderer.
    ASSERT_NE(renderer, nullptr);
  }
  void TearDown() override {
    // The director holds a raw pointer, so it is cleared before the fixture's unique_ptr frees the
    // renderer.
    engine::director().setRenderer(nullptr);
    LoginTest::TearDown();
  }
  void shoot(const std::string& name, double settle = 0.3) {
    engine::director().setRenderer(renderer.get());
    step(settle);
    // EXPECT, not ASSERT: a mismatch must still reach the detach below, and later pictures are
    // still compared.
    EXPECT_TRUE(testing_support::matchesReference(*renderer, "login/road/" + name));
    engine::director().setRenderer(nullptr);
  }
  void loggedIn() {
    openLogin(native::kSdkNone, kLoginTypeGuest);
    answer(loginReply(servers()));
  }
  std::unique_ptr<engine::SdlRenderer> renderer;
};

TEST_F(LoginScreenshots, FirstRunBeforeAnyLogin) {
  openLogin(native::kSdkNone);
  shoot("first_run", 2.0);
}

TEST_F(LoginScreenshots, LoginScreenChooserAndServerList) {
  loggedIn();
  shoot("screen", 2.0);
  login().showLoginChooser();
  shoot("chooser");
  login().layer_denglu->setVisible(false);
  login().regions.onLoginRegionClicked();
  shoot("server_list");
}

TEST_F(LoginScreenshots, EnteringAndCharacterCreation) {
  loggedIn();
  press(login().mLoginEnterGameBtn);
  answer({{"ret", 0}, {"msg", "ok"}});
  // Taken between the two replies: the next one opens character creation.
  shoot("entering");
  // Role 0 marks an account with no character yet, which leads to the creation screen.
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"info", {{"uid", 808}, {"name", "guest808"}, {"role", 0}, {"sex", 0}, {"level", 1}}},
            {"server_time", 1700000000},
            {"server_time_zone", "2023-11-14 22:13:20"}}}});
  ASSERT_TRUE(creation().shown());
  // Fixed draws keep the name in the picture the same on every run: 77, 114, 151, and so on, since
  // n grows before it is returned.
  creation().draw = [n = std::uint64_t{40}]() mutable { return n += 37; };
  creation().onLoginRegisterRandom(*creation().mCreateActor);
  shoot("create", 0.5);
  // Slot 6 is sect 3 with selected sex 0, while the picture before shows the opening slot, 3.
  creation().chooseSlot(6);
  shoot("create_hunter", 0.5);
}

}  // namespace
