/*
 * Opens the Facebook popup, starts the sign-in and, once that has succeeded, sends two requests in
 * a row whose last answer may lead to a confirmation. SocialBind holds only weak handles to its
 * popups: the scene owns them, and a closed one simply reads as null. The sign-in's result does
 * not depend on the popup. Replies and the confirm button test a token of life_ before they use
 * the object.
 */
#include "login/home/social_bind.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/player/user_info.h"
#include "native/native_part.h"
#include "ui/frame/frame_nav.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using json = nlohmann::json;

class FacebookPopupRoot final : public PopupRoot {
 public:
  // Ties the layout's owner to the node's life, so the bound buttons have a target for as long as
  // they exist. The class also lets SocialBind::popup recognise its own root.
  std::unique_ptr<FacebookLayer> owner;
};

}  // namespace

FacebookLayer::FacebookLayer(SocialBind&) {
  bindMember("layer_fb_home", layer_fb_home);
  bindMember("layer_fb_reward", layer_fb_reward);
  bindMember("btClose1", btClose1);
  bindMember("btClose2", btClose2);
  bindMember("bt_reward_ok", bt_reward_ok);
  bindMember("lySwallow", lySwallow);
  bindHandler("onFacebookClose", &FacebookLayer::onFacebookClose);
  bindHandler("onClickRewardOk", &FacebookLayer::onClickRewardOk);
}

std::unique_ptr<engine::Node> FacebookLayer::create(SocialBind& social, bool bound) {
  auto root = std::make_unique<FacebookPopupRoot>();
  root->setContentSize(CommonSize);
  root->owner = std::make_unique<FacebookLayer>(social);
  FacebookLayer& self = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("login/home/Facebook", self);
  root->addChild(std::move(layout.root));
  // A plain back pointer: the root owns this object, so it does not outlive the node.
  self.root = root.get();
  SetTouchEventForLayer(*self.lySwallow, [](const engine::Touch&) {});
  // Exactly one panel shows, chosen when the popup is built; the texts of both are filled in
  // regardless.
  self.layer_fb_home->setVisible(bound);
  self.layer_fb_reward->setVisible(!bound);
  for (const char* key : {"fb_home_title", "fb_home_desc", "fb_reward_title", "fb_reward_desc"}) {
    // A name that the layout lacks, or that is no label, is passed over.
    if (auto* label = dynamic_cast<engine::Label*>(root->findDescendant(key))) label->setString(social.text(key));
  }
  for (engine::Button* b : {self.btClose1, self.btClose2})
    b->setTitle(engine::Button::State::Normal, social.text("button_close"));
  self.bt_reward_ok->setTitle(engine::Button::State::Normal, social.text("button_ok"));
  return root;
}

void FacebookLayer::onFacebookClose(engine::Node&) {
  // Removing the root can destroy this object with it, so nothing may follow that uses a member.
  if (root) root->removeFromParent();
}

// The reward panel's button has no action of its own.
void FacebookLayer::onClickRewardOk(engine::Node&) {}

// ---- SocialBind

std::string SocialBind::text(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->MultiLan(key) : uiText(key);
}

native::DevicePlatform& SocialBind::platform() const {
  return deps_.platform ? deps_.platform() : native::platform();
}

bool SocialBind::isFBBinded() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* data = info ? info->data() : nullptr;
  // The field may come as true or false or as a number, where 1 is bound and 0 is not. A missing
  // player, document or field, or a text, counts as not bound.
  const json* bound = data ? jsonx::member(*data, "isFBBinded") : nullptr;
  if (!bound) return false;
  if (bound->is_boolean()) return bound->get<bool>();
  if (bound->is_number()) return bound->get<double>() != 0;
  return false;
}

FacebookLayer* SocialBind::popup() const {
  auto* root = dynamic_cast<FacebookPopupRoot*>(popup_.get());
  return root ? root->owner.get() : nullptr;
}

void SocialBind::onHomeFbClick() {
  engine::Layer* layer = popupLayer();
  // Without a popup layer the sign-in does not start either.
  if (!layer) return;
  popup_ = engine::WeakHandle<engine::Node>(layer->addChild(FacebookLayer::create(*this, isFBBinded())));
  platform().fbLogin();
}

void SocialBind::onFacebookLoginSuccess() {
  native::DevicePlatform& p = platform();
  // Read once, before the first request; the friends then travel in its callback to the second, so
  // both requests describe the same sign-in.
  const std::string userId = p.getFBUserId();
  const std::string userName = p.getFBUserName();
  const std::string friends = p.getFBFriends();
  engine::LifetimeToken alive = life_.token();
  HttpSend("user/fbbind", {"fbid=" + userId, "fbname=" + userName}, [this, alive, friends](const json&) {
    // The friends go to the server whatever the bind's answer was.
    if (!alive) return;
    HttpSend("user/fbfriends", {"fbids=" + friends}, [this, alive](const json& reply) {
      if (alive) friendsReplied(reply);
    });
  });
}

void SocialBind::friendsReplied(const json& reply) {
  if (!Reply(reply).succeeded()) return;
  const json& payload = Reply(reply).payload();
  const json& list = jsonx::arrayOrEmpty(payload, "friends");
  // Makes list[0] valid below; without friends the flow ends quietly. Only the first friend is
  // ever offered.
  if (list.empty()) return;
  // A social id is a text; one that came as a number is written back as the same digits.
  std::string friendId = jsonx::textOr(list[0], "fbid");
  // The numeric form wins when there is one: 1234 becomes "1234". An id that is missing or empty
  // stops before the question is asked.
  if (auto n = jsonx::number(list[0], "fbid")) friendId = jsonx::numberText(*n);
  if (friendId.empty()) return;
  engine::LifetimeToken alive = life_.token();
  auto label = CreateCommonLabel(text("fb_request_sure"), std::nullopt, FontSize3);
  confirm_ = engine::WeakHandle<engine::Node>(CreateSmallPopupWithCancel(
      std::nullopt, std::move(label),
      [this, alive, friendId] {
        // Runs on the player's confirmation. friendId is a copy, because the reply it came from is
        // gone by then.
        if (alive) platform().fbSendRequest(friendId, kSocialRequestMessage);
      },
      true));
}
