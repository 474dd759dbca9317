/*
 * Sells silver for premium currency in a popup and keeps the day's purchase count in the shop's
 * record. Opening reads level, VIP level, price and quota afresh. A buy button then goes through
 * the quota check, the price lookup and the cash check before anything is sent. A successful reply
 * is checked as a whole, then changes the record and the player, reports the spend, and rebuilds
 * the popup if it is still open. The popup itself is held only weakly, and the callbacks carry a
 * lifetime token because they may run after this object is gone.
 */
#include "shops/luck/silver_popup.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "shops/luck/shop_goods.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr int kSilverDailyTask = 12;
}  // namespace

// The price raises the yield in steps of 50, not evenly: at level 30 a price of 120 gives
// floor(2.4) = 2 steps, so 30 x (2000 + 3000) = 150000. Any price from 0 to just under 50 gives
// the base of 2000 per level.
double silverPerPurchase(double level, double price) { return level * (2000 + 1500 * std::floor(price / 50)); }

std::optional<double> silverPrice(const GameData& data, double used) {
  const json* row = data.getConsumeRow(used);
  if (!row) return std::nullopt;
  return jsonx::number(*row, "buy_gold");
}

// With 2 purchases made and a quota of 5 this adds the prices for counts 2, 3 and 4. One missing
// price voids the whole sum, so a partial total is never taken for the full one. With no purchases
// left the sum is 0.
std::optional<double> silverPriceOfAll(const GameData& data, double used, double quota) {
  double total = 0;
  for (double n = used; n < quota; ++n) {
    auto price = silverPrice(data, n);
    if (!price) return std::nullopt;
    total += *price;
  }
  return total;
}

double silverQuota(const GameData& data, double vip) {
  // The rows are looked up one above the VIP level, so VIP 0 reads row 1 and VIP 3 reads row 4.
  const json* row = data.getTableRow("vip", vip + 1);
  return row ? jsonx::numberOr(*row, "buy_gold", 0) : 0;
}

std::string SilverPopup::text(const std::string& key) const {
  // Called with no test for it, so configure has to supply it before the popup is opened.
  return deps_.text(key);
}

// A missing record or count means no purchases today.
double SilverPopup::used() const {
  const json* record = deps_.record ? deps_.record() : nullptr;
  return record ? jsonx::numberOr(*record, "buy_gold", 0) : 0;
}

double SilverPopup::vip() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "vip", 0) : 0;
}

// Without game data the quota is 0, which makes quotaLeft refuse every purchase.
double SilverPopup::quota() const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  return data ? silverQuota(*data, vip()) : 0;
}

engine::Node* SilverPopup::root() const {
  engine::Node* r = root_.get();
  // The handle may still reach a node that has already been cleaned up; such a popup counts as
  // closed, so callers do not remove it again or rebuild it.
  return r && !r->isCleanedUp() ? r : nullptr;
}

void SilverPopup::open() {
  // root_ can follow one popup only, so an earlier one is removed before its handle is
  // overwritten.
  if (engine::Node* old = root()) removeSelf(old);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  // A missing price row does not stop the popup from opening: it shows a price of 0, and buyOne
  // looks the price up again and refuses when there is none.
  const double price = data ? silverPrice(*data, used()).value_or(0) : 0;
  const double level = self ? jsonx::numberOr(*self, "level", 0) : 0;

  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  const float cx = POPUP_SIZE_MID.width / 2;
  content->addChild(CreateCommonSprite("pic_bigbox.png", engine::Vec2(cx, 500)));
  content->addChild(CreateCommonLabel(text("shop_desc10"), engine::Vec2(cx, 410), 20, COLOR_WHITE, std::nullopt,
                                      engine::Size(460, 0), engine::HAlign::Center));
  // The quota line is one label: the markup's colour spans are dropped, its pieces joined.
  const std::string quotaLine = joinSegments(CreateCommonColorLabel(
      text("shop_desc11"), {{"{#viplevel}", jsonx::numberText(vip())}, {"{#buygoldnum}", jsonx::numberText(quota())}}));
  content->addChild(CreateCommonLabel(quotaLine, engine::Vec2(cx, 345), 20, COLOR_WHITE));
  content->addChild(CreateCommonLabel(text("prop_name_100002") + ": " +
                                          jsonx::numberText(silverPerPurchase(level, price)),
                                      engine::Vec2(cx, 305), 22, COLOR_GREEN));
  content->addChild(CreateCommonLabel(text("shop_desc12") + ": " + jsonx::numberText(price) + " " + text("lan_cash"),
                                      engine::Vec2(cx, 265), 22, COLOR_WHITE));
  content
      ->addChild(CreateCommonLabel(text("shop_desc13") + jsonx::numberText(quota() - used()), engine::Vec2(cx, 225),
                                   22, COLOR_WHITE))
      ->setName("silver_left");
  // The buttons belong to the popup, not to this object, so their callbacks test the token before
  // they touch `this`.
  engine::LifetimeToken alive = life_.token();
  auto all = CreateCommonButton("Event_btn_01.png", engine::Vec2(cx - 120, 110), {180, 64},
                                [this, alive](engine::Button&) {
                                  if (alive) buyAll();
                                },
                                ButtonTitle{text("shop_desc6"), 22, std::nullopt});
  all->setName("silver_buy_all");
  content->addChild(std::move(all));
  auto one = CreateCommonButton("Event_btn_01.png", engine::Vec2(cx + 120, 110), {180, 64},
                                [this, alive](engine::Button&) {
                                  if (alive) buyOne();
                                },
                                ButtonTitle{text("button_buy"), 22, std::nullopt});
  one->setName("silver_buy");
  content->addChild(std::move(one));
  PopupRoot* popup = CommonCreatePopupMid("buysilver", std::move(content), true, {}, true);
  // Only a weak handle is kept, so a popup closed by other means leaves no dangling pointer
  // behind.
  root_ = engine::WeakHandle<engine::Node>(popup);
}

bool SilverPopup::quotaLeft() {
  // Tested as greater than 0 rather than unequal, so a count already above the quota also refuses
  // and explains why.
  if (quota() - used() > 0) return true;
  showQuotaPopup();
  return false;
}

void SilverPopup::showQuotaPopup() {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const double level = vip();
  auto line = [this](const std::string& key, double vipLevel, double amount) {
    return joinSegments(CreateCommonColorLabel(
        text(key), {{"{#viplevel}", jsonx::numberText(vipLevel)}, {"{#buygold}", jsonx::numberText(amount)}}));
  };
  std::string message = line("shop_buygold_desc1", level, data ? silverQuota(*data, level) : 0);
  // The second line tells what the next VIP level would allow, and is left out at the highest
  // level, which has no next one. A VIP 3 player reads the quotas of VIP 3 and VIP 4.
  if (level < VIP_LEVEL_MAX) message += "\n" + line("shop_buygold_desc2", level + 1, data ? silverQuota(*data, level + 1) : 0);
  CreateSmallPopupWithPay("prompt", CreateCommonLabel(message, std::nullopt, 22, COLOR_WHITE, std::nullopt,
                                                      engine::Size(460, 0), engine::HAlign::Center));
}

void SilverPopup::buyOne() {
  if (!quotaLeft()) return;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  auto price = data ? silverPrice(*data, used()) : std::nullopt;
  // Quota may be left although the table has no price for this count; the purchase then ends with
  // the daily limit note instead of going out at a price of 0.
  if (!price) {
    CommonTodayLimit();
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // Without player info the balance is unknown, and the purchase is refused just as when the cash
  // falls short.
  if (!info || info->getCash() < *price) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  setSDKEvent("Shop_Gold_Buy");
  send({});
}

void SilverPopup::buyAll() {
  if (!quotaLeft()) return;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  // The check covers the price of everything left in the quota. A player who can pay for only part
  // of it is refused here and can still buy singly.
  auto total = data ? silverPriceOfAll(*data, used(), quota()) : std::nullopt;
  if (!total) {
    CommonTodayLimit();
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (!info || *total > info->getCash()) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  setSDKEvent("Shop_Gold_All");
  send({"all=1"});
}

// Single and whole-quota purchases share this request and its reply handling; only the parameters
// differ. A failed reply changes nothing here.
void SilverPopup::send(std::vector<std::string> params) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("shop/gold", std::move(params), [this, alive](const json& envelope) {
    const Reply reply(envelope);
    if (alive && reply.succeeded()) bought(reply);
  });
}

void SilverPopup::bought(const Reply& reply) {
  const json& payload = reply.payload();
  // The silver and its price go in together or not at all.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges check(reply, "shop/gold");
  // This test comes before the first change, so a reply with an unusable gain or spend leaves the
  // day's count, the items and the cash as they were.
  if (!check.gains("prop").spendEntry().ok() || !info) return;
  // Without a count the day's purchases stay as the document has them, so the quota is not given back.
  if (json* record = deps_.record ? deps_.record() : nullptr)
    if (const auto count = reply.number("count")) (*record)["buy_gold"] = *count;
  const json& prop = reply.array("prop");
  info->addProp(prop);
  // A reply without silver in it has nothing to announce.
  if (!prop.empty()) CommonNote(text("prop_name_100002") + " +" + jsonx::textOrNumber(prop[0], "num"));
  // The reply's payload is itself the spend entry here, with use_type and use_num at its top
  // level, not a list of entries.
  applyGoodsSpend(*info, payload, deps_.useCash);
  if (deps_.setPreTaskById) deps_.setPreTaskById(kSilverDailyTask, jsonx::integerOr<int>(payload, "use_num", 0));
  // Called after both the gain and the spend are in the player record, so a bar filled from it
  // shows the new balances.
  if (deps_.moneyChanged) deps_.moneyChanged();
  // The popup shows the day's new count only while the player still has it open.
  if (engine::Node* old = root()) {
    // The rebuild comes last, because open reads the count, the cash price and the quota from the
    // data changed above.
    removeSelf(old);
    open();
  }
}
