// The login subsystem's screens under server data: a new device walks the login road (login screen, guest
// login, server choice, entering screen, character creation, home tab) against the stand-in servers, every
// reply mutated by the fuzzer's bytes, then a player's taps, drags and waiting on whatever screen the road
// reached: home, profile, more, tasks, mail, sign-in, the guide and their popups.
#include "engine/widgets/edit_box.h"
#include "login/road/login_fixture.h"
#include "support/screen_rig.h"
#include "ui/toolkit/request_ui.h"

namespace {

// The login road's screen fixture on the stand-in servers, set up and torn down once per input.
class LoginRig final
    : public fuzzsupport::ScreenRig<logintest::LoginTest, fuzzsupport::StandInServers::Replies::Service> {
 public:
  void begin() {
    ScreenRig::begin();
    signing = servers.signing();
    fillUiSeams(seams, popups);  // the request path's popups as the player sees them
  }

  void tapIfShown(engine::Node* node, fuzzsupport::FuzzInput& in) {
    if (node && node->isVisibleUpToRoot()) engine::test_input::tapNode(*node);
    engine::director().collectGarbage();
    driver.settle(in, 0.3);
  }

  void run(fuzzsupport::FuzzInput& in) {
    startRun();
    openLoginScreen(::run());
    driver.settle(in, 1);
    if (!hasRun()) return;
    if (LoginLayer* l = currentLoginLayer()) tapIfShown(l->mLoginEnterGameBtn, in);
    if (LoginLayer* l = currentLoginLayer()) tapIfShown(l->bt_GuestLogin, in);
    if (LoginLayer* l = currentLoginLayer()) tapIfShown(l->mLoginEnterGameBtn, in);
    if (LoginRegisterLayer* c = currentRegisterLayer(); c && c->shown()) {
      tapIfShown(c->nodeAs<engine::Button>("btLoginRegister5"), in);
      if (c->editbox) c->editbox->setText("Fuzz Runner");
      tapIfShown(c->mCreateActor, in);
    }
    driver.settle(in, 3);
    driver.play(in);
  }

  PopupRequestUi popups;
};

}  // namespace

FUZZ_SCREEN_TARGET(LoginRig)
