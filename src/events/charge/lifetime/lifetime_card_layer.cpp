/*
 * Shows the lifetime card's state as the server reports it, and handles making the card and taking
 * its currency. make loads the layout and writes the fixed texts; setLifeTime, the filler, queries
 * the server, and the answer goes through drawState before the panel is made visible. After a
 * confirmed answer the make and take handlers change the buttons, the player's cash and the shared
 * `active` block themselves, without a new query. The block has to be written before the
 * registry's reward mark is worked out from it. The face of the card, kept in `cardflag`, is
 * independent of all this.
 */
#include "events/charge/lifetime/lifetime_card_layer.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"

using nlohmann::json;

// `mActLifetime` is bound to topNode, the node whose visibility stands for the whole panel. The
// names must match the layout's, so a node renamed there needs the same change here.
LifetimeCardLayer::LifetimeCardLayer() {
  bindMember("mActLifetime", topNode);
  bindMember("pic_Title_ActLifetime", pic_Title_ActLifetime);
  bindMember("lbLifetimeTitle", lbLifetimeTitle);
  bindMember("life_card_zheng", life_card_zheng);
  bindMember("life_card_fan", life_card_fan);
  bindMember("lbCardDescZheng1", lbCardDescZheng1);
  bindMember("lbCardDescTettle", lbCardDescTettle);
  bindMember("lbCardDesc1", lbCardDesc1);
  bindMember("lbLifeCardDesc1", lbLifeCardDesc1);
  bindMember("lbLifeCardDesc2", lbLifeCardDesc2);
  bindMember("lbLifeCardDesc3", lbLifeCardDesc3);
  bindMember("btPay", btPay);
  bindMember("btMackCard", btMackCard);
  bindMember("btGetGold", btGetGold);
  bindMember("mActPayBack", mActPayBack);
  bindHandler("onActPayBack", &LifetimeCardLayer::onActPayBack);
  bindHandler("onActHelpClick", &LifetimeCardLayer::onActHelpClick);
  bindHandler("onClickPay", &LifetimeCardLayer::onClickPay);
  bindHandler("onClickMackCard", &LifetimeCardLayer::onClickMackCard);
  bindHandler("onClickGetGold", &LifetimeCardLayer::onClickGetGold);
  bindHandler("onClickLifecard", &LifetimeCardLayer::onClickLifecard);
}

ActivityPanel LifetimeCardLayer::make(const ActivityPanelContext& context, ChargeDeps deps) {
  auto object = std::make_unique<LifetimeCardLayer>();
  LifetimeCardLayer* self = object.get();
  self->deps_ = std::move(deps);
  self->context_ = context;
  loadChargeSheets();
  ActivityPanel panel = layoutPanel(context, std::move(object), "events/charge/lifetime/LifetimeCardLayer",
                                    &LifetimeCardLayer::setLifeTime);
  // The object was moved into layoutPanel, so `self` is usable only if the panel still holds it.
  if (!panel.object) return panel;
  self->lbLifetimeTitle->setString(uiTitleText("title_lifetime"));
  // These texts do not depend on the card's state. lbLifeCardDesc3 is left out because drawState
  // formats it with the `pay` value of the answer.
  const std::pair<engine::Label*, const char*> fixed[] = {{self->lbCardDescZheng1, "lbCardDescZheng1"},
                                                          {self->lbLifeCardDesc1, "lbLifeCardDesc1"},
                                                          {self->lbLifeCardDesc2, "lbLifeCardDesc2"},
                                                          {self->lbCardDescTettle, "lbCardDescTettle"},
                                                          {self->lbCardDesc1, "lbCardDesc1"}};
  for (const auto& [label, key] : fixed) label->setString(uiText(key));
  const std::pair<engine::Button*, const char*> captions[] = {{self->btPay, "lifetime_button1"},
                                                              {self->btGetGold, "lifetime_button2"},
                                                              {self->btMackCard, "lifetime_button3"},
                                                              {self->mActPayBack, "button_back"}};
  for (const auto& [button, key] : captions) button->setTitle(engine::Button::State::Normal, uiText(key));
  // Applies the initial `cardflag` of 1, so that the front alone shows before the first flip.
  self->ReCard();
  return panel;
}

// Hands out the registry's block for writing. Null when there is no registry, no `active` function
// or no block behind it, so callers test it before they write.
json* LifetimeCardLayer::active() const {
  ActivityRegistry* reg = registryOf(deps_);
  return reg && reg->inputs().active ? reg->inputs().active() : nullptr;
}

// Visibility is left alone until the answer arrives: a first opening stays hidden, and a refill
// keeps the old state on screen meanwhile.
void LifetimeCardLayer::setLifeTime() {
  layActTitle(*pic_Title_ActLifetime, ACT_KIND_LIFETIME);
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/lifeVipCardInfo", {}, [this, alive](const json& envelope) {
    if (!alive) return;
    // The panel opens with its state only while the player still waits for it: after the back button (or the
    // tab left) the list stays.
    if (deps_.showTag && deps_.showTag() != context_.position) return;
    const Reply reply(envelope);
    // Without `actived` the panel cannot tell a made card from none: it shows nothing rather than guess.
    if (!reply.confirmed() ||
        !ReplyChanges(reply, "activity/lifeVipCardInfo").require("actived", ReplyField::Number).ok()) {
      // Nothing to show: back to the list rather than an empty centre.
      if (!topNode->isVisible() && context_.resetActLayer) context_.resetActLayer();
      // A failed refill of a panel already on show skips the reset and keeps what was last drawn.
      return;
    }
    // Drawn first and shown second, so that the player does not see the buttons of an earlier
    // state.
    drawState(reply.payload());
    topNode->setVisible(true);
  });
}

// `actived` splits the panel in two: 0 shows the pay and make buttons with the progress text,
// another value shows the take button in their place.
void LifetimeCardLayer::drawState(const json& data) {
  const bool made = jsonx::numberOr(data, "actived", 0) != 0;
  btGetGold->setVisible(made);
  btPay->setVisible(!made);
  btMackCard->setVisible(!made);
  lbLifeCardDesc3->setVisible(!made);
  if (!made) {
    // A missing `pay` counts as 0, both in the text and for lifeCardMakeEnabled, which decides
    // whether the make button can be pressed.
    const double pay = jsonx::numberOr(data, "pay", 0);
    lbLifeCardDesc3->setString(formatTextOf(uiText("lbLifeCardDesc3"), jsonx::numberText(pay)));
    btMackCard->setEnabled(lifeCardMakeEnabled(pay));
  } else {
    // A missing `rewarded` reads as 0, not yet taken, and leaves the button enabled.
    btGetGold->setEnabled(jsonx::numberOr(data, "rewarded", 0) == 0);
  }
}

// With `cardflag` held to 0 or 1, exactly one face is visible; another value would hide both.
void LifetimeCardLayer::ReCard() {
  life_card_zheng->setVisible(cardflag == 1);
  life_card_fan->setVisible(cardflag == 0);
}

void LifetimeCardLayer::onClickLifecard(engine::Node&) {
  cardflag = cardflag == 1 ? 0 : 1;
  ReCard();
}

void LifetimeCardLayer::onClickPay(engine::Node&) {
  if (deps_.onMainPay) deps_.onMainPay("lifetimecard");
}

void LifetimeCardLayer::onClickMackCard(engine::Node&) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/activeLifeVipCard", {}, [this, alive](const json& envelope) {
    if (!alive || !Reply(envelope).confirmed()) return;
    // The price is taken off locally and not read from the answer: at a price of 888, cash of 1000
    // becomes 112. A refused request returns above and leaves the balance alone.
    if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) info->setCash(info->getCash() - kLifeCardPrice);
    btMackCard->setVisible(false);
    btPay->setVisible(false);
    btGetGold->setVisible(true);
    json* block = active();
    // Set before IsLifeCardCanReward reads the same block below; a null block is passed on to it
    // as it is.
    if (block) (*block)["has_life_vip_card"] = 1;
    if (ActivityRegistry* reg = registryOf(deps_)) {
      // The entry's flag is written directly here, where onClickGetGold reports a take through
      // `claimed`.
      if (json* e = reg->entryOf(ACT_KIND_LIFETIME)) (*e)["canReward"] = IsLifeCardCanReward(block);
    }
  });
}

void LifetimeCardLayer::onClickGetGold(engine::Node&) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/rewardLifeVipCard", {}, [this, alive](const json& envelope) {
    const Reply reply(envelope);
    if (!alive || !reply.confirmed()) return;
    // A take whose amount cannot be read is not shown as taken.
    if (!ReplyChanges(reply, "activity/rewardLifeVipCard").require("cash", ReplyField::Number).ok()) return;
    // Disabled and not hidden, since the card stays made; drawState enables the button again when
    // a later answer has `rewarded` at 0.
    btGetGold->setEnabled(false);
    const double cash = reply.numberOr("cash", 0);
    CommonNote(uiText("CL_ChargeSucceed_2") + jsonx::numberText(cash), COLOR_WHITE);
    // `cash` is the amount gained and not the new balance: 500 with a `cash` of 80 becomes 580.
    if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) info->setCash(info->getCash() + cash);
    json* block = active();
    // The take is marked before `claimed` is called, so that the new reward mark already accounts
    // for it.
    if (block) (*block)["life_vip_card"] = 1;
    if (ActivityRegistry* reg = registryOf(deps_)) reg->claimed(ACT_KIND_LIFETIME, IsLifeCardCanReward(block));
  });
}

void LifetimeCardLayer::onActPayBack(engine::Node&) {
  if (context_.resetActLayer) context_.resetActLayer();
  // topNode is used after resetActLayer returns, so that callback must not destroy this panel.
  topNode->setVisible(false);
}

void LifetimeCardLayer::onActHelpClick(engine::Node&) {
  if (deps_.showHelp) deps_.showHelp("actilifetime");
}
