/*
 * Runs a chest-hunting panel from a server-held state to the prize popup. Showing the panel
 * fetches IndianaJonesInfo, which the counters, the slots and the checks at a tap all read. A hunt
 * passes through hunt, send and sendHunt to hunted, with the hunting flag set from the accepted
 * tap until the reply. The result is kept in buyIndianaJonesInfo because advanced prizes are added
 * to the bag only when the popup's OK is pressed. Delayed callbacks hold a lifetime token and test
 * it before touching the panel.
 */
#include "events/hunt/lost_treasure.h"

#include <algorithm>

#include "core/net/http_request.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/actions.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

// The daily limit is tested before the price, so a player short of both hears about the limit.
// With maxPerDay 50 and todayUsed 45, five hunts are left: ten at once is refused, a single one
// passes. Cash equal to the price is enough. Any count other than 10 is judged as a single hunt.
HuntRefusal huntRefusal(const HuntCounts& c, int times) {
  const double left = c.maxPerDay - c.todayUsed;
  if (times == 10) {
    if (left < 10) return HuntRefusal::DailyLimit;
    return c.cash < c.priceTen ? HuntRefusal::Cash : HuntRefusal::None;
  }
  if (left <= 0) return HuntRefusal::DailyLimit;
  // A free hunt waives only the price, not the daily limit tested above.
  const bool freeLeft = c.freePerDay - c.freeUsedToday > 0;
  return !freeLeft && c.cash < c.priceOne ? HuntRefusal::Cash : HuntRefusal::None;
}

LostTreasureLayer::LostTreasureLayer() {
  bindMember("tanLayer", tanLayer);
  bindHandler("onClickBtHunt1", &LostTreasureLayer::onClickBtHunt1);
  bindHandler("onClickBtHunt10", &LostTreasureLayer::onClickBtHunt10);
  bindHandler("onClickBtPreview", &LostTreasureLayer::onClickBtPreview);
  bindHandler("onClickBtTanOk", &LostTreasureLayer::onClickBtTanOk);
  bindHandler("onClickBtTanCancel", &LostTreasureLayer::onClickBtTanCancel);
  bindHandler("onActPayBack", &LostTreasureLayer::onActPayBack);
  bindHandler("onActHelpClick", &LostTreasureLayer::onActHelpClick);
  // The index is captured by value, so each handler keeps its own slot number, counted from 1.
  for (int i = 1; i <= kHuntSlots; ++i)
    addHandler("onclickButton" + std::to_string(i), [this, i](engine::Node&) { onclickButton(i); });
}

ActivityPanel LostTreasureLayer::make(const ActivityPanelContext& context, EventPanelDeps deps) {
  return EventPanel::make<LostTreasureLayer>(context, std::move(deps), "events/hunt/FindTreasureLayer",
                                             &LostTreasureLayer::setLostTreasure);
}

void LostTreasureLayer::initUI() {
  setText("lbActFindTitle", uiTitleText("act_title_find"));
  const std::pair<const char*, const char*> fixed[] = {
      {"lbTimeDesc1", "GAL_find_desc1"}, {"lbTimeDesc2", "GAL_find_desc2"}, {"lbTimeName", "GAL_find_desc3"},
      {"lbDireName", "GAL_find_desc4"},  {"lbFindCost", "GAL_find_desc5"},  {"lbFind10Cost", "GAL_find_desc6"},
      {"lbFreeTime", "GAL_find_desc7"},  {"lbTimes", "GAL_find_desc8"},     {"lbPreview", "GAL_find_button1"},
      {"lbHunt1", "GAL_find_button2"},   {"lbHunt10", "GAL_find_button3"},  {"lbTanOk", "button_ok"},
      {"lbTanCancel", "button_cancel"},  {"lbActPayBack", "button_back"},   {"lbTanTitle", "GAL_find_button1"}};
  for (const auto& [label, key] : fixed) setText(label, uiText(key));
  if (tanLayer) tanLayer->setVisible(false);
  if (engine::Node* swallow = node("swallowLayerSmall")) SetTouchEventForLayer(*swallow, [](const engine::Touch&) {});
}

void LostTreasureLayer::setLostTreasure() {
  engine::Node* top = topNode();
  if (!top) return;
  top->setVisible(true);
  // A hunt whose reply never came (its send given up, the panel left) does not keep the buttons shut.
  hunting = false;
  setText("lbTime", timeLeftText());
  setText("lbCashNum", jsonx::numberText(cash()));
  if (auto* pic = named<engine::Sprite>("pic_Title_ActFind")) setActTitle(*pic, actTitlePicture(ACT_KIND_FIND));
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/IndianaJonesInfo", {}, [this, alive](const json& envelope) {
    const Reply reply(envelope);
    // The token comes first: once the panel is gone, the assignments below would write to a dead
    // object. An unconfirmed reply leaves the earlier state in place.
    if (!alive || !reply.confirmed() || !reply.payload().is_object()) return;
    IndianaJonesInfo = reply.payload();
    const json& info = jsonx::objectOrEmpty(IndianaJonesInfo, "info");
    free_per_day = jsonx::numberOr(info, "free_per_day", 0);
    max_per_day = jsonx::numberOr(info, "max_per_day", 0);
    drawCounts(jsonx::numberOr(IndianaJonesInfo, "free_used_today", 0));
    const bool freeLeft = free_per_day - jsonx::numberOr(IndianaJonesInfo, "free_used_today", 0) > 0;
    // The row's dot is left for the next build of the list.
    ActivityRegistry* reg = deps_.registry ? deps_.registry() : nullptr;
    // The condition groups as (!freeLeft && reg), so the entry is looked up only when the free
    // hunts are spent. The flag is only ever lowered here, not raised.
    if (json* entry = !freeLeft && reg ? reg->entryOf(ACT_KIND_FIND) : nullptr) (*entry)["canReward"] = false;
    drawSlots();
  });
}

// Reads today_used from IndianaJonesInfo but takes the free count as an argument, so callers must
// update today_used first. Both remainders stop at zero, even if the server counts more hunts than
// the limit.
void LostTreasureLayer::drawCounts(double freeUsed) {
  const double left = std::max(0.0, max_per_day - jsonx::numberOr(IndianaJonesInfo, "today_used", 0));
  setText("lbremTimeNum", formatTextOf(uiText("GAL_find_desc9"), left));
  setText("lbFreeTimeNum", formatTextOf(uiText("GAL_find_desc9"), std::max(0.0, free_per_day - freeUsed)));
}

// The aim is a position counted from 1: with five prizes, aim_adv_id 3 gives prizes[2], while 0 or
// 6 gives null. The pointer leads into IndianaJonesInfo and must not be kept once that is
// replaced.
const json* LostTreasureLayer::aim() const {
  const json& prizes = jsonx::arrayOrEmpty(jsonx::objectOrEmpty(IndianaJonesInfo, "info"), "adv_items");
  const double at = jsonx::numberOr(IndianaJonesInfo, "aim_adv_id", 0);
  // Written as !(at >= 1) so that NaN is refused too, before the cast to an index.
  if (!(at >= 1) || at > static_cast<double>(prizes.size())) return nullptr;
  return &prizes[static_cast<std::size_t>(at) - 1];
}

void LostTreasureLayer::drawSlots() {
  const json* prize = aim();
  // Mixing a reference with a new array makes the conditional yield a temporary. Binding it to
  // this reference keeps it alive to the end of the function, so the item pointers handed to
  // drawSlot hold during the loop.
  const json& items = prize ? jsonx::arrayOrEmpty(*prize, "items") : json::array();
  for (int i = 1; i <= kHuntSlots; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) - 1;
    // Slots beyond the prize's items are drawn with null: with two items, the third slot gets
    // none, and without an aim all of them do.
    drawSlot(i, at < items.size() ? &items[at] : nullptr);
  }
}

void LostTreasureLayer::hunt(int times) {
  // Without a loaded state there are no limits or prices to check against, so the tap is dropped.
  if (IndianaJonesInfo.is_null() || hunting) return;
  const json& info = jsonx::objectOrEmpty(IndianaJonesInfo, "info");
  HuntCounts counts{max_per_day,
                    jsonx::numberOr(IndianaJonesInfo, "today_used", 0),
                    free_per_day,
                    jsonx::numberOr(IndianaJonesInfo, "free_used_today", 0),
                    jsonx::numberOr(info, "price_one", 0),
                    jsonx::numberOr(info, "price_ten", 0),
                    cash()};
  switch (huntRefusal(counts, times)) {
    case HuntRefusal::DailyLimit:
      CommonNote(uiText("GAL_find_desc10"));
      return;
    case HuntRefusal::Cash:
      if (deps_.CommonCashNeed) deps_.CommonCashNeed();
      return;
    case HuntRefusal::None:
      break;
  }
  // Set only after the refusals, so a refused tap leaves the buttons usable, and before the
  // animation, so a second tap during it is dropped.
  hunting = true;
  auto* chest = named<engine::Sprite>("treasureBox");
  // Without a chest to animate, the request goes out at once; otherwise the flag would stay set
  // with nothing sent.
  if (!chest) {
    send(times);
    return;
  }
  chest->setSpriteFrame(kChestOpen);
  engine::LifetimeToken alive = life_.token();
  chest->runAction(engine::sequence(engine::scaleTo(kChestScaleTime, 1), engine::delayTime(kHuntSendDelay),
                                    engine::callFunc([this, alive, times] {
                                      if (alive) send(times);
                                    })));
}

void LostTreasureLayer::send(int times) {
  // The chest opened for the press: the hunt goes out once no other request is (an idle fight's may be out now).
  engine::LifetimeToken alive = life_.token();
  sendWhenFree(alive, [this, alive, times] { sendHunt(alive, times); });
}

void LostTreasureLayer::sendHunt(engine::LifetimeToken alive, int times) {
  HttpSend("activity/buyIndianaJones", {"times=" + std::to_string(times)}, [this, alive, times](const json& envelope) {
    if (!alive) return;
    // Cleared before the reply is judged, so a refused or unreadable one also opens the buttons
    // again.
    hunting = false;
    const Reply reply(envelope);
    if (!reply.confirmed() || !reply.payload().is_object()) return;
    // The price and every list of items are read first: a hunt whose result cannot be read changes nothing.
    ReplyChanges check(reply, "activity/buyIndianaJones");
    // Only the cost must be present.
    check.require("cost_cash", ReplyField::Number).gains("normal_items", ReplyNeed::Optional);
    check.gains("adv_items", ReplyNeed::Optional);
    if (check.ok()) hunted(times, reply.payload());
  });
}

// Applies a checked result: cash first, then ordinary items, popup or chest, and last the
// counters. Ten hunts add normal_items and open the popup, whether or not a prize was won. A
// single hunt without a prize adds them and closes the chest; a single win adds nothing here and
// leaves adv_items to the popup's OK.
void LostTreasureLayer::hunted(int times, const json& result) {
  buyIndianaJonesInfo = result;
  lowerCash(jsonx::numberOr(result, "cost_cash", 0));
  // Must follow lowerCash to show the reduced amount.
  setText("lbCashNum", jsonx::numberText(cash()));
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const bool won = jsonx::numberOr(result, "got_adv_id", 0) != 0;
  if (times == 10 || !won) {
    if (info) {
      const json* items = jsonx::member(result, "normal_items");
      info->addProp(items ? *items : json());
      info->addPropNote(jsonx::arrayOrEmpty(result, "normal_items"));
    }
  }
  if (times == 10 || won) {
    openPopup(true);
  } else {
    closeChest();
  }
  // Counted locally, since the state is not fetched again after a hunt: 12 used plus ten gives 22.
  // It has to precede drawCounts, which reads it.
  IndianaJonesInfo["today_used"] = jsonx::numberOr(IndianaJonesInfo, "today_used", 0) + times;
  // Without the server's count of free hunts the kept one stays.
  const double freeUsed =
      jsonx::numberOr(result, "free_used_today", jsonx::numberOr(IndianaJonesInfo, "free_used_today", 0));
  drawCounts(freeUsed);
  // Ten hunts never use a free one: the kept free count and the row's dot stay.
  if (times != 1) return;
  IndianaJonesInfo["free_used_today"] = freeUsed;
  // The login's record of the hunt follows too, as the server keeps it.
  json* data = info ? info->data() : nullptr;
  // Any missing level of the login data ends the chain with null, and no record is created.
  json* activity = data ? jsonx::objectAt(*data, "activity") : nullptr;
  if (json* record = activity ? jsonx::objectAt(*activity, "Indiana_Jones") : nullptr)
    (*record)["free_used_today"] = freeUsed;
  if (free_per_day - freeUsed <= 0)
    if (ActivityRegistry* reg = deps_.registry ? deps_.registry() : nullptr) reg->claimed(ACT_KIND_FIND, false);
}

// One layer serves two uses: true shows OK, which collects the result, and false shows Cancel,
// which merely closes the preview.
void LostTreasureLayer::openPopup(bool prize) {
  if (!tanLayer) return;
  tanLayer->setVisible(true);
  if (engine::Node* ok = node("btTanOk")) ok->setVisible(prize);
  if (engine::Node* cancel = node("btTanCancel")) cancel->setVisible(!prize);
}

// The closed picture returns after 0.15 + 2.0 = 2.15 s. The chest is looked up again by name then,
// as the node may have gone meanwhile.
void LostTreasureLayer::closeChest() {
  auto* chest = named<engine::Sprite>("treasureBox");
  if (!chest) return;
  engine::LifetimeToken alive = life_.token();
  chest->runAction(engine::sequence(engine::scaleTo(kChestScaleTime, 1), engine::delayTime(kChestCloseDelay),
                                    engine::callFunc([this, alive] {
                                      if (!alive) return;
                                      if (auto* c = named<engine::Sprite>("treasureBox"))
                                        c->setSpriteFrame(kChestClosed);
                                    })));
}

void LostTreasureLayer::onClickBtPreview(engine::Node&) {
  if (IndianaJonesInfo.is_null()) return;
  openPopup(false);
}

void LostTreasureLayer::onClickBtTanCancel(engine::Node&) {
  if (tanLayer) tanLayer->setVisible(false);
}

void LostTreasureLayer::onClickBtTanOk(engine::Node&) {
  // Writing a key into a JSON array or scalar would throw, so anything but an object stops here.
  if (!IndianaJonesInfo.is_object()) return;
  // A result without new_adv_id keeps the present aim. This has to come before drawSlots, which
  // draws the prize aimed at.
  if (const auto next = jsonx::number(buyIndianaJonesInfo, "new_adv_id")) IndianaJonesInfo["aim_adv_id"] = *next;
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
    const json* items = jsonx::member(buyIndianaJonesInfo, "adv_items");
    info->addProp(items ? *items : json());
    info->addPropNote(jsonx::arrayOrEmpty(buyIndianaJonesInfo, "adv_items"));
  }
  if (tanLayer) tanLayer->setVisible(false);
  closeChest();
  drawSlots();
}

void LostTreasureLayer::onclickButton(int i) {
  const json* prize = aim();
  if (!prize) return;
  const json& items = jsonx::arrayOrEmpty(*prize, "items");
  const std::size_t at = static_cast<std::size_t>(i) - 1;
  // An empty slot's tap does nothing.
  if (at < items.size()) showPropDetail(items[at]);
}
