#pragma once
// The seven-day sign-in: the home sign-in button opens a popup with the rewards of the seven days, the days
// already signed in this cycle ticked, and a sign button while today's sign-in is open. Signing asks the server
// with "sign/signreward", which grants the day's items; the reply's item list, not the day table, is what the
// player receives. The state (`sign_day`: `days` signed, `is_sign` today) comes with the player document at login
// and is changed only by a successful sign-in, so a day that begins while the client runs shows at the next login.
#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/sprite.h"

class GameGuide;
class MainFrame;
class Run;
class UserInfo;

inline constexpr int kSignDayCount = 7;

// The day table, for display only.
struct SignDayReward {
  double propId;
  double amount;
};
inline constexpr std::array<SignDayReward, kSignDayCount> kSignDayRewards = {
    {{100002, 100000}, {100012, 1}, {100001, 100}, {100013, 4}, {100007, 1}, {100001, 180}, {100303, 1}}};

// The tick over a signed day: a dark layer of its tick area's size and the tick sprite.
inline constexpr uint8_t kSignTickShadeOpacity = 160;
inline constexpr const char* kSignTickFrame = "mark_qd.png";

struct SignInDeps : RunView {
  std::function<GameGuide*()> guide;
  // The home sign-in button `mHomeSignButton`, whose mark a successful sign-in removes.
  std::function<engine::Node*()> homeSignButton;
  // The analytics hook (empty: setSDKEvent).
  std::function<void(const std::string& eventName)> sdkEvent;
};

class SignIn;

// The sign-in popup of the layout "Sign"; the instance is the layout's owner and callback table.
class SignLayer : public engine::LayoutOwner {
 public:
  explicit SignLayer(SignIn& signIn);
  // Loads and fills the popup; the returned root owns the instance.
  static std::unique_ptr<engine::Node> create(SignIn& signIn, const nlohmann::json& data);
  void initUI();

  void onClickClose(engine::Node& sender);
  void onClickSign(engine::Node& sender);

  // Ticks day (1 to 7); animated, the tick shrinks in from scale 5. A day outside the seven ticks nothing.
  void tickDay(int day, bool animated);

  engine::Label* lb_sign_title = nullptr;
  engine::Button* btClose = nullptr;
  engine::Button* btSign = nullptr;
  engine::Layer* swallowLayerSmall = nullptr;
  std::array<engine::Sprite*, kSignDayCount> itemSp{};
  std::array<engine::Node*, kSignDayCount> ly_gou{};
  std::array<engine::Label*, kSignDayCount> lb_item_name{};
  std::array<engine::Label*, kSignDayCount> lb_item_num{};
  std::array<engine::Label*, kSignDayCount> lb_item_desc{};

  // `days` as the popup read it when it was built.
  int days = 0;
  engine::Node* root = nullptr;

 private:
  SignIn& signIn_;
};

// The sign-in's state in the run: what it reads, and the handler of the home button.
class SignIn {
 public:
  SignIn() = default;
  SignIn(const SignIn&) = delete;
  SignIn& operator=(const SignIn&) = delete;

  void configure(SignInDeps deps) { deps_ = std::move(deps); }
  SignInDeps& deps() { return deps_; }

  // `onHomeSignClick`: the analytics event "onClickSign", then a new sign-in popup on the popup layer.
  void onHomeSignClick();
  // The open sign-in popup, or null.
  SignLayer* popup() const;

  // The player document's `sign_day` (null when the document has none).
  const nlohmann::json* signDay() const;
  // The reply of "sign/signreward" for a popup built with daysAtBuild (the popup may have closed since).
  void signReplied(const nlohmann::json& reply, engine::WeakHandle<engine::Node> popupRoot, int daysAtBuild);

  void sdkEvent(const std::string& name) const;
  engine::LifetimeToken token() const { return life_.token(); }

 private:
  friend class SignLayer;
  SignInDeps deps_;
  engine::WeakHandle<engine::Node> popup_;
  engine::Lifetime life_;
};

