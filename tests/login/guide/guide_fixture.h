#pragma once
// The guide on the main frame: the frame fixture's frame, player document and request path, with the run's
// GameGuide and SignIn attached as the run builders attach them, the real feature gates, and stand-ins for the
// screens of the later subsystems that make exactly the guide calls those screens make (equipment tab and wear
// picker, map tab and boss button, arena tab and challenge); the home tab is the real one.
#include "login/login_builders.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/posted_request.h"
#include "core/net/json_access.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/scene/screen_events.h"
#include "engine/scene/test_input.h"
#include "login/guide/game_guide.h"
#include "login/guide/sign_in.h"
#include "login/home/home_layer.h"
#include "ui/frame/frame_fixture.h"
#include "ui/frame/frame_nav.h"
#include "ui/toolkit/popup_kit.h"

namespace guidetest {

using nlohmann::json;

using testing_support::bodyItem;
using testing_support::interfaceOf;

class GuideTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The guide's module brings the real gates.
    FrameSeams& s = frame->seams;
    for (FrameSeam<bool()>* gate :
         {&s.CheckSkill, &s.CheckHero, &s.CheckArena, &s.CheckFamily, &s.CheckGroup, &s.CheckTeam})
      *gate = std::function<bool()>();
    for (FrameSeam<void()>* refusal :
         {&s.SkillNotOpen, &s.HeroNotOpen, &s.ArenaNotOpen, &s.FamilyNotOpen, &s.GroupNotOpen, &s.TeamNotOpen})
      *refusal = std::function<void()>();
    attachGuideToFrame(guide, *frame);
    // The arena's record fetch as the battle subsystem's arena makes it: "arena/info", then the switch.
    frame->seams.ArenaInfo = [this](std::function<void()> open) {
      fetchPayload("arena/info", {}, runLife.token(), [open = std::move(open)](const json&) {
        if (open) open();
      });
    };
    // The fight number is the test's to choose; everything else the gates read comes from the document.
    guide.deps().gateInputs = [this] {
      GateInputs in = gateInputsOf(*userInfo, *userAttr);
      in.fightNum = fightNumber;
      return in;
    };
    attachSignInToFrame(signIn, *frame, [this] { return &guide; });
    signIn.deps().sdkEvent = [this](const std::string& name) { events.push_back(name); };
  }

  // Builds the frame and lets it show, as the entering screen's end does.
  void buildFrame() {
    build();
    frame->showFrame();
  }

  engine::Layer* guideLayer() const { return ctx.roots.GUILD_LAYER.get(); }
  size_t guideChildren() const { return guideLayer() ? guideLayer()->getChildrenCount() : 0; }
  // Whether a guide popup is up on the guide layer.
  bool guidePopupShown() const {
    if (!guideLayer()) return false;
    for (const auto& c : guideLayer()->getChildren())
      if (c->findDescendant("mSwallowLayer")) return true;
    return false;
  }
  // A frame node, else the first node of that name in the scene.
  engine::Node* named(const std::string& name) const {
    if (engine::Node* n = node(name)) return n;
    return scene->findDescendant(name);
  }
  // A text without its white space: the rich text breaks lines at spaces, which this makes invisible.
  static std::string squeeze(const std::string& text) {
    std::string out;
    for (char c : text)
      if (c != ' ' && c != '\n') out.push_back(c);
    return out;
  }
  // The texts under root, joined in order and squeezed.
  static std::string textUnder(engine::Node& root) {
    std::string out;
    for (auto* l : uitest::nodesOf<engine::Label>(root)) out += l->getString();
    return squeeze(out);
  }
  // The localised texts of the keys, joined and squeezed.
  std::string textsOf(const std::vector<std::string>& keys) const {
    std::string out;
    for (const auto& k : keys) out += lan.MultiLan(k);
    return squeeze(out);
  }
  // The text of the guide popup on screen, squeezed.
  std::string popupText() const { return guideLayer() ? textUnder(*guideLayer()) : std::string(); }
  // Taps the guide popup away.
  void closeGuidePopup() {
    ASSERT_TRUE(guidePopupShown()) << "no guide popup is up";
    engine::test_input::tap({320, 900});
  }
  engine::Node* handSprite() const { return guideLayer() ? guideLayer()->getChildByTag(HAND_EFFECT_TAG) : nullptr; }
  static bool holdsHand(const engine::Node* button) {
    return button && button->getChildByTag(HAND_EFFECT_TAG) != nullptr;
  }
  // The button the hand points at: the one with the marker among the given names.
  std::string handOn(const std::vector<std::string>& names) const {
    for (const auto& n : names)
      if (holdsHand(named(n))) return n;
    return {};
  }

  // The posts of an interface, in order.
  std::vector<const reqtest::FakeTransport::Post*> posts(const std::string& interfaceName) const {
    std::vector<const reqtest::FakeTransport::Post*> out;
    for (const auto& p : rig.transport.posts)
      if (interfaceOf(p.url) == interfaceName) out.push_back(&p);
    return out;
  }
  std::vector<std::string> guideReports() const {
    std::vector<std::string> out;
    for (const auto* p : posts("user/guide")) out.push_back(bodyItem(p->body, "guide"));
    return out;
  }
  // Answers every unanswered post with an empty success, so the request path is free again.
  void answerAll(const json& reply = {{"ret", 0}, {"msg", "ok"}, {"data", json::object()}}) {
    for (size_t i = answered; i < rig.transport.posts.size(); ++i) rig.transport.answer(i, 200, reply.dump());
    answered = rig.transport.posts.size();
  }
  // Answers the newest post (what its callback sends meanwhile stays unanswered).
  void answerLast(const json& reply) {
    const size_t last = rig.transport.posts.size() - 1;
    answered = last + 1;
    rig.transport.answer(last, 200, reply.dump());
  }

  // ---- stand-in screens (their guide calls as the later subsystems make them)
  void installStandIns();
  // The wear picker of equipment place 1 (one fitting item), and its close.
  void openPicker();
  void closePicker(bool byCloseButton);
  engine::Button* equipSlot = nullptr;
  engine::Node* picker = nullptr;
  engine::Button* wearButton = nullptr;
  int bossPresses = 0;

  void setLevel(double level) { self()["level"] = level; }

  double fightNumber = 0;
  GameGuide guide;
  HomeLayer home;
  SignIn signIn;
  std::vector<std::string> events;
  size_t answered = 0;
};

}  // namespace guidetest
