/*
 * Runs the popup of one token stack: create() copies the stack's JSON, has the layout fill the
 * bound members and writes the texts once. The root node owns the layer object, so the popup lasts
 * as long as that node. Accepting and selling each send one request, and their reply callbacks
 * alone take the token out of the bag, refresh the bag view and close the popup. Merging sends
 * nothing from here; it puts the merge popup on the popup layer and closes this one.
 */
#include "companions/tokens/hero_token_layer.h"

#include <string>
#include <utility>

#include "companions/tokens/hero_token_merge_layer.h"
#include "companions/wings/wing_layer.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/scene/screen_events.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Ties the layer, which is no node itself, to the scene: the node owns it, and of() recognises the
// popup by this type.
class DetailRoot final : public PopupRoot {
 public:
  std::unique_ptr<HeroTokenLayer> owner;
};

// hero_token_task_layer.cpp defines the same two values for the same acceptance, so a change here
// has to be made there too.
constexpr double PRE_TASK_TOKEN_ACCEPTED = 13;
constexpr double MAIN_TASK_TOKEN_ACCEPTED = 29;

}  // namespace

// The strings are the names under which the layout reaches members and handlers, so they must be
// registered before loadLayout() runs. They are keys in their own right: renaming a C++ method
// such as onCilckAdd does not call for a new string.
HeroTokenLayer::HeroTokenLayer() {
  bindMember("hero_token_title", hero_token_title);
  bindMember("lb_token_name", lb_token_name);
  bindMember("im_token_biankuang", im_token_biankuang);
  bindMember("imToken", imToken);
  bindMember("lb_token_desc", lb_token_desc);
  bindMember("lbAims", lbAims);
  bindMember("lbAimsDesc", lbAimsDesc);
  bindMember("lbReward", lbReward);
  bindMember("lbRewardDesc", lbRewardDesc);
  bindMember("lbRemind", lbRemind);
  bindMember("lbRemindDesc", lbRemindDesc);
  bindMember("btSell", btSell);
  bindMember("btAdd", btAdd);
  bindMember("btGet", btGet);
  bindMember("btnClose", btnClose);
  bindMember("layerTan", layerTan);
  bindMember("lb_wing_sell_title", lb_wing_sell_title);
  bindMember("lb_wing_sell_desc", lb_wing_sell_desc);
  bindMember("btCloseTan", btCloseTan);
  bindMember("btTanSell", btTanSell);
  bindMember("swallowLayer", swallowLayer);
  bindMember("swallowLayer1", swallowLayer1);
  bindHandler("onClickSell", &HeroTokenLayer::onClickSell);
  bindHandler("onClickCloseTan", &HeroTokenLayer::onClickCloseTan);
  bindHandler("onClickTanSell", &HeroTokenLayer::onClickTanSell);
  bindHandler("onCilckAdd", &HeroTokenLayer::onCilckAdd);
  bindHandler("onCilckGet", &HeroTokenLayer::onCilckGet);
  bindHandler("onClickClose", &HeroTokenLayer::onClickClose);
}

std::unique_ptr<engine::Node> HeroTokenLayer::create(TokenDeps deps, const json& info) {
  loadWingSheets();
  auto root = std::make_unique<DetailRoot>();
  root->owner = std::make_unique<HeroTokenLayer>();
  HeroTokenLayer& self = *root->owner;
  self.deps_ = std::move(deps);
  self.info = info;
  engine::LayoutResult layout = engine::loadLayout("companions/tokens/yingxionglingrenwu", self);
  // Taken before the move below empties layout.root. The pointer stays good because the popup root
  // then owns the node, and close() finds that root as its parent.
  self.topNode = layout.root.get();
  root->setContentSize(CommonSize);
  root->addChild(std::move(layout.root));
  root->setBackButton(self.btnClose);
  SetTouchEventForLayer(*self.swallowLayer, [](const engine::Touch& t) { TouchSwallow(t); });
  SetTouchEventForLayer(*self.swallowLayer1, [](const engine::Touch& t) { TouchSwallow(t); });
  // The confirmation panel is part of the same layout and stays hidden until onClickSell() shows
  // it.
  self.layerTan->setVisible(false);
  self.initUI();
  engine::popupShown("herotoken");
  return root;
}

// Gives null for a node that is not the root of a detail popup.
HeroTokenLayer* HeroTokenLayer::of(engine::Node& root) {
  auto* r = dynamic_cast<DetailRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

double HeroTokenLayer::propId() const { return jsonx::numberOr(info, "prop_id", 0); }

// Fills every text from the stack's prop id and its table row. Without a row the task's monster
// count and the wing reward are shown as 0.
void HeroTokenLayer::initUI() {
  const double id = propId();
  const json* row = tokenRow(deps_, id);
  hero_token_title->setString(uiText("hero_token_title"));
  lb_token_name->setString(uiText("prop_name_" + numberText(id)));
  imToken->setSpriteFrame("prop_" + numberText(id) + ".png");
  const std::string frame = tokenFrame(tokenGradeOf(id));
  // An id without a grade frame keeps the border picture that the layout set.
  if (!frame.empty()) im_token_biankuang->setSpriteFrame(frame);
  lb_token_desc->setString(uiText("wing_token_desc"));
  lbAims->setString(uiText("wing_aims"));
  lbAimsDesc->setString(formatTextOf(uiText("wing_aims_desc"), row ? jsonx::numberOr(*row, "monster_num", 0) : 0));
  lbReward->setString(uiText("wing_reward"));
  lbRewardDesc->setString(uiText("wing_reward_desc") + numberText(row ? jsonx::numberOr(*row, "wing", 0) : 0));
  lbRemind->setString(uiText("wing_remind"));
  // Today's count is read while the popup opens and is not rewritten while it stands.
  lbRemindDesc->setString(formatTextOf(uiText("wing_remind_desc"), tokenDayLimit(deps_), kTokenDailyLimit));
  btSell->setTitle(engine::Button::State::Normal, uiText("wing_button_sell"));
  btAdd->setTitle(engine::Button::State::Normal, uiText("wing_button_merge"));
  btGet->setTitle(engine::Button::State::Normal, uiText("wing_button_use"));
  lb_wing_sell_title->setString(uiText("wing_button_sell"));
  lb_wing_sell_desc->setString(uiText("wing_sell_desc"));
  btCloseTan->setTitle(engine::Button::State::Normal, uiText("button_cancel"));
  btTanSell->setTitle(engine::Button::State::Normal, uiText("button_ok"));
}

// Removes the root, which owns this object, so callers must not touch members afterwards; whatever
// they still need has to be copied first.
void HeroTokenLayer::close() {
  if (engine::Node* root = topNode ? topNode->getParent() : nullptr) removeSelf(root);
}

void HeroTokenLayer::onCilckGet(engine::Node&) {
  // The popup stands for a stack in the bag, so only the daily quota is tested.
  if (tokenAcceptRefusal(tokenDayLimit(deps_), 1) == TokenAcceptRefusal::DailyLimit) {
    CommonNote(uiText("wings_desc_tishi_8"));
    return;
  }
  tokenEvent(deps_, "WantedToken_Accept");
  const double id = propId();
  // Nothing changes locally until the reply arrives. The request and the removal both go by prop
  // id, unlike selling, which names one stack by its instance id.
  fetchPayload("wing/tokenuse", {"propId=" + numberText(id)}, ownerToken(), [this, id](const json&) {
    if (UserInfo* u = deps_.userInfo ? deps_.userInfo() : nullptr) u->removepropByPropId(id, 1);
    // The reply's payload is not read here, so the client raises the day's count itself.
    raiseTokenDayLimit(deps_);
    if (deps_.RefreshBagScrollLayer) deps_.RefreshBagScrollLayer();
    CommonNote(uiText("wings_desc_tishi_7"));
    // The task hooks are copied first: closing removes this popup.
    TokenDeps d = deps_;
    close();
    if (d.setPreTaskById) d.setPreTaskById(PRE_TASK_TOKEN_ACCEPTED);
    if (d.setMainTaskByIndex) d.setMainTaskByIndex(MAIN_TASK_TOKEN_ACCEPTED);
  });
}

// Only opens the confirmation; the sale is sent from onClickTanSell().
void HeroTokenLayer::onClickSell(engine::Node&) {
  layerTan->setVisible(true);
  engine::popupShown("tokensell");
}

void HeroTokenLayer::onClickCloseTan(engine::Node&) { layerTan->setVisible(false); }

void HeroTokenLayer::onClickTanSell(engine::Node&) {
  // The token leaves the very stack whose instance id is sent, not the first stack of its prop.
  const double instanceId = jsonx::numberOr(info, "id", 0);
  fetchPayload("wing/tokensell", {"pid=" + numberText(instanceId)}, ownerToken(), [this, instanceId](const json& p) {
    if (deps_.removePropFromBag) deps_.removePropFromBag(instanceId, 1);
    // got_gold is the amount earned, not the new total: with 500 held and 200 in the reply, the
    // record becomes 700. A reply without that number leaves the gold as it was, while the token
    // is still removed.
    if (UserInfo* u = deps_.userInfo ? deps_.userInfo() : nullptr)
      if (const std::optional<double> paid = jsonx::number(p, "got_gold")) u->setGold(u->getGold() + *paid);
    if (deps_.RefreshBagScrollLayer) deps_.RefreshBagScrollLayer();
    CommonNote(uiText("wing_sell_desc_2"));
    close();
  });
}

// Without a popup layer this popup stays open. The merge popup gets no task-screen data here, so
// its close has no grade to hand back. It is created before close() because it is given deps_, a
// member of this object.
void HeroTokenLayer::onCilckAdd(engine::Node&) {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  layer->addChild(HeroTokenMergeLayer::create(deps_));
  close();
}

void HeroTokenLayer::onClickClose(engine::Node&) { close(); }
