/*
 * Runs a panel with three daily gift buttons, of which at most one is enabled. make builds the
 * panel from its layout and writes the texts that stay the same; fill sets what depends on the
 * player's record and the clock, and can be run again at will. A tap goes through take, which
 * sends the claim and, once it is confirmed, updates the bag, the button, the record and the
 * registry. The record is looked up anew on each use and written in place, so the next fill sees
 * what a claim changed.
 */
#include "events/charge/blessing/wishes_layer.h"

#include <string>
#include <utility>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "ui/ui_context.h"

using nlohmann::json;

// The names are the contract with the layout file: each must match a node or handler name there.
// The buttons are numbered from 1 in the layout and from 0 in the array.
WishesLayer::WishesLayer() {
  bindMember("mActWishes", topNode);
  bindMember("pic_Title_ActBless", pic_Title_ActBless);
  bindMember("lbTime", lbTime);
  for (int i = 0; i < 3; ++i) bindMember("btGetKey" + std::to_string(i + 1), btGetKey[i]);
  bindMember("mActPayBack", mActPayBack);
  bindHandler("onActPayBack", &WishesLayer::onActPayBack);
  bindHandler("onActHelpClick", &WishesLayer::onActHelpClick);
  bindHandler("onClickBtGetKey1", &WishesLayer::onClickBtGetKey1);
  bindHandler("onClickBtGetKey2", &WishesLayer::onClickBtGetKey2);
  bindHandler("onClickBtGetKey3", &WishesLayer::onClickBtGetKey3);
}

ActivityPanel WishesLayer::make(const ActivityPanelContext& context, ChargeDeps deps) {
  auto object = std::make_unique<WishesLayer>();
  WishesLayer* self = object.get();
  // Both are set before the layout is built, since fill reads them.
  self->deps_ = std::move(deps);
  self->context_ = context;
  loadChargeSheets();
  ActivityPanel panel = layoutPanel(context, std::move(object), "events/charge/blessing/wishesLayer", &WishesLayer::fill);
  // The object was moved into layoutPanel, so self may be used only when the panel still holds it.
  if (!panel.object) return panel;
  // The fixed texts, once.
  auto set = [self](const char* name, const std::string& text) {
    if (auto* label = dynamic_cast<engine::Label*>(self->node(name))) label->setString(text);
  };
  set("lbActWisheslTitle", uiTitleText("act_title_wishes"));
  const std::pair<const char*, const char*> fixed[] = {
      {"lbTimeDesc", "GAL_wishes_desc1"},   {"lbTimeName", "GAL_wishes_desc2"},  {"lbDireName", "GAL_wishes_desc3"},
      {"lbDireDesc", "GAL_wishes_desc4"},   {"lbDireLeft1", "GAL_wishes_desc5"}, {"lbDireLeft2", "GAL_wishes_desc6"},
      {"lbDireLeft3", "GAL_wishes_desc7"},  {"lbDireRight1", "GAL_wishes_desc8"}, {"lbDireRight2", "GAL_wishes_desc9"},
      {"lbDireRight3", "GAL_wishes_desc10"}, {"lbWelfareName", "GAL_wishes_desc11"}, {"lbFirDay", "GAL_wishes_desc12"},
      {"lbSenDay", "GAL_wishes_desc13"},    {"lbThirdDay", "GAL_wishes_desc14"}};
  for (const auto& [name, key] : fixed) set(name, uiText(key));
  for (engine::Button* b : self->btGetKey) {
    b->setTitle(engine::Button::State::Normal, uiText("GAL_wishes_button"));
    // The disabled state needs the caption too, as fill leaves at least two of the three buttons
    // disabled.
    b->setTitle(engine::Button::State::Disabled, uiText("GAL_wishes_button"));
  }
  self->mActPayBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
  return panel;
}

// Gives a pointer into the live activity block, not a copy, so that take can write to it. It is
// null when the registry, the block or the entry is missing, and callers must check.
json* WishesLayer::record() const {
  ActivityRegistry* reg = registryOf(deps_);
  json* block = reg && reg->inputs().active ? reg->inputs().active() : nullptr;
  if (!block || !block->is_object()) return nullptr;
  auto it = block->find("daily_boxBlessing");
  return it != block->end() && it->is_object() ? &*it : nullptr;
}

void WishesLayer::fill() {
  const json* rec = record();
  // Without a record or an award id the day is 0, which matches no button, so all three are
  // disabled. Day 2 enables only btGetKey[1].
  const int open = rec && jsonx::member(*rec, "awardId") ? blessingOpenDay((*rec)["awardId"]) : 0;
  for (int i = 0; i < 3; ++i) btGetKey[i]->setEnabled(open == i + 1);
  // Undoes the hiding done by onActPayBack when the panel is opened again.
  topNode->setVisible(true);
  lbTime->setString(TurnSecendsToDay(secondsLeft(deps_, context_.timerId), 1, uiText));
  layActTitle(*pic_Title_ActBless, ACT_KIND_WISHES);
}

// Expects a day from 1 to 3, as it indexes the buttons with day - 1. The reply may come after the
// panel is gone, so the token is captured by value and tested before any member is touched.
void WishesLayer::take(int day) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/boxblessingaward", {}, [this, alive, day](const json& envelope) {
    const Reply reply(envelope);
    if (!alive || !reply.confirmed()) return;
    ReplyChanges changes(reply, "activity/boxblessingaward");
    // When the gains can't be applied, the button and the record stay as they were and the day
    // still counts as unclaimed.
    if (!applyGains(deps_, changes.gains("items"), reply.array("items"))) return;
    btGetKey[day - 1]->setEnabled(false);
    // Changing the button alone would not last: the next fill reads the record and would enable it
    // again.
    if (json* rec = record()) (*rec)["awardId"] = 0;
    if (ActivityRegistry* reg = registryOf(deps_)) reg->claimed(ACT_KIND_WISHES, false);
  });
}

void WishesLayer::onClickBtGetKey1(engine::Node&) { take(1); }
void WishesLayer::onClickBtGetKey2(engine::Node&) { take(2); }
void WishesLayer::onClickBtGetKey3(engine::Node&) { take(3); }

void WishesLayer::onActPayBack(engine::Node&) {
  if (context_.resetActLayer) context_.resetActLayer();
  topNode->setVisible(false);
}

// The blessing's help button shows nothing.
void WishesLayer::onActHelpClick(engine::Node&) {}
