#pragma once
// Social binding: the home page's social button opens a popup (the bound panel when the account is bound, the
// reward panel when not) and starts the social sign-in at once. When the sign-in succeeds the native part calls
// onFacebookLoginSuccess, which binds the account on the game server ("user/fbbind"), reports the player's
// social friends ("user/fbfriends") and offers to send the social network's app request to the first friend the
// server returns. The request goes out only after the player has confirmed it: it is sent in the player's name
// to another person, so the player decides.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/widgets/button.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class MultiLanTables;
class UserInfo;
namespace native {
class DevicePlatform;
}

inline constexpr const char* kSocialRequestMessage = "Give me a boos challanger";

struct SocialDeps : RunView {
  // The native platform (empty: native::platform()).
  std::function<native::DevicePlatform&()> platform;
};

class SocialBind;

// `FacebookLayer`: the popup of the layout "Facebook".
class FacebookLayer : public engine::LayoutOwner {
 public:
  explicit FacebookLayer(SocialBind& social);
  static std::unique_ptr<engine::Node> create(SocialBind& social, bool bound);

  void onFacebookClose(engine::Node& sender);
  void onClickRewardOk(engine::Node& sender);

  engine::Node* layer_fb_home = nullptr;
  engine::Node* layer_fb_reward = nullptr;
  engine::Button* btClose1 = nullptr;
  engine::Button* btClose2 = nullptr;
  engine::Button* bt_reward_ok = nullptr;
  engine::Node* lySwallow = nullptr;
  engine::Node* root = nullptr;
};

// The social binding's part of the run.
class SocialBind {
 public:
  SocialBind() = default;
  SocialBind(const SocialBind&) = delete;
  SocialBind& operator=(const SocialBind&) = delete;

  void configure(SocialDeps deps) { deps_ = std::move(deps); }
  SocialDeps& deps() { return deps_; }
  engine::LifetimeToken token() const { return life_.token(); }

  // `onHomeFbClick`: the popup on the popup layer, then the social sign-in.
  void onHomeFbClick();
  // The native part's call after a successful sign-in; runs whether or not the popup is still open.
  void onFacebookLoginSuccess();
  // `isFBBinded` of the player document.
  bool isFBBinded() const;
  FacebookLayer* popup() const;
  // The confirmation of the app request to a friend, while it is open.
  engine::Node* requestConfirm() const { return confirm_.get(); }

  std::string text(const std::string& key) const;

 private:
  native::DevicePlatform& platform() const;
  void friendsReplied(const nlohmann::json& reply);

  SocialDeps deps_;
  engine::WeakHandle<engine::Node> popup_;
  engine::WeakHandle<engine::Node> confirm_;
  engine::Lifetime life_;
};
