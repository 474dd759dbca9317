/*
 * Runs a recharge store on the account's own records: an order or a store receipt only leaves an
 * entry there, and the balance changes later, when the pay info is asked for. payRoute picks the
 * handler by interface name and hands it the pack list taken from the items reply. Orders wait in
 * a queue, and payInfo goes through it, credits those that are paid and due, keeps the rest and
 * then reports the totals. Receipts are remembered so that a repeated one changes nothing.
 */
#include "devserver/pay_service.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "devserver/charge_activity_service.h"
#include "devserver/game_service.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr int kOk = codes::kOk;
constexpr int kBadParameter = codes::kBadParameter;
constexpr int kMonthCardPack = 100;
constexpr int kMonthCardDays = 30;

const json* packById(const json& packs, int64_t id) {
  if (!packs.is_array()) return nullptr;
  // The result points into the caller's list and is good only as long as that list lives.
  for (const json& p : packs)
    if (p.is_object() && p.value("id", int64_t{-1}) == id) return &p;
  return nullptr;
}

std::optional<int64_t> wholeNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  try {
    size_t used = 0;
    const long long v = std::stoll(*text, &used);
    // The whole text must be the number: of 12a stoll reads two of three characters, so it is
    // refused. Text without digits or out of range makes stoll throw and ends in the same empty
    // result.
    if (used != text->size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The payment of one pack, as the payment server would book it.
void credit(Account& account, const GameDataIndex& data, const json& pack) {
  json& info = account.document["info"];
  const int64_t id = pack.value("id", int64_t{0});
  double cash = num(pack, "cash");
  if (id >= 101 && id <= 105) {
    // Packs 101 to 105 own the bits 1, 2, 4, 8 and 16. With firstpay 1, pack 103 tests 4: a pack
    // of 60 brings 120 and firstpay becomes 5, and bought again it brings 60.
    const int bit = 1 << (id - 101);
    const int firstpay = inum(info, "firstpay");
    if ((firstpay & bit) == 0) {
      cash *= 2;
      info["firstpay"] = firstpay | bit;
    }
  }
  if (id == kMonthCardPack) info["vipcard_days"] = num(info, "vipcard_days") + kMonthCardDays;
  info["cash"] = num(info, "cash") + cash;
  // The total grows by the pack's plain cash, not the doubled amount, so the first-charge bonus
  // does not count towards the VIP level.
  info["pay_cash_count"] = num(info, "pay_cash_count") + num(pack, "cash");
  int vip = 0;
  // Needs the total just raised. The rows may stand in any order, and one without a count reads as
  // 1e18, out of reach.
  for (const json& row : data.table("vip"))
    if (num(row, "count", 1e18) <= num(info, "pay_cash_count")) vip = std::max(vip, inum(row, "level"));
  // A level the account already holds is never lowered by the table.
  info["vip"] = std::max(vip, inum(info, "vip"));
  chargeActivitiesCredited(account, num(pack, "cash"));
}

}  // namespace

json payOrder(Account& account, const SignedForm& form, const json& packs) {
  const auto itemId = wholeNumber(formValue(form, "item_id"));
  const json* pack = itemId ? packById(packs, *itemId) : nullptr;
  if (!pack) return envelope(kBadParameter, "no such pack");
  const auto price = formValue(form, "price");
  // The order is for the pack's own price: a client that shows another price must not be charged it.
  if (!price || std::stod("0" + *price) != num(*pack, "price")) return envelope(kBadParameter, "wrong price");
  PayRecords& pay = account.pay;
  const int64_t orderId = pay.nextOrderId++;
  // No paid mark is set here: payInfo judges the order by its platform, or storeReceipt marks it
  // later.
  pay.orders.push_back({{"order_id", orderId}, {"item_id", *itemId}, {"polls", 0},
                        {"platform", formValue(form, "platform").value_or("")}});
  return envelope(kOk, "ok", {{"order_id", std::to_string(orderId)}, {"item_id", *itemId}, {"price", (*pack)["price"]}});
}

json payInfo(Account& account, const GameDataIndex& data, const json& packs, int creditAfterPolls) {
  PayRecords& pay = account.pay;
  json waiting = json::array();
  for (json& order : pay.orders) {
    // Only the developer build's orders are paid without a payment service; a channel's wait for its receipt.
    const bool paid = order.value("platform", std::string()) == "SDK_NONE" || order.value("paid", false);
    const int polls = order.value("polls", 0);
    // With creditAfterPolls 2 an order is counted to 1, then to 2, and credited on the third
    // request. A negative value keeps it waiting for good.
    if (paid && creditAfterPolls >= 0 && polls >= creditAfterPolls) {
      if (const json* pack = packById(packs, order.value("item_id", int64_t{0}))) credit(account, data, *pack);
      // Leaving the order out of the waiting list is what keeps it from being credited twice.
      continue;
    }
    // Unpaid orders do not count polls, so the delay starts with the payment. The count must rise
    // before the copy, since the copies replace the queue.
    if (paid) order["polls"] = polls + 1;
    waiting.push_back(order);
  }
  pay.orders = waiting;
  const json& info = account.document["info"];
  json reply = {{"cash", num(info, "cash")},
                {"pay_cash_count", num(info, "pay_cash_count")},
                {"vip", num(info, "vip")},
                {"coupon", num(info, "coupon")},
                {"vipcard_days", num(info, "vipcard_days")},
                {"firstpay", num(info, "firstpay")}};
  addChargeActivityPayInfo(account, reply);
  return envelope(kOk, "ok", reply);
}

json storeReceipt(Account& account, const SignedForm& form, const json& packs, bool appStore) {
  const std::string receipt = formValue(form, appStore ? "receipt-data" : "inapp_purchase_data").value_or("");
  PayRecords& pay = account.pay;
  // Checked first, so a receipt sent again neither marks an order nor adds one.
  for (const json& r : pay.receipts)
    if (r.value("receipt", std::string()) == receipt) return {{"ret", kOk}, {"msg", "ok"}, {"itemid", r["itemid"]}};
  // 0 means that nothing matched. Such a receipt, an empty one included, is refused without being
  // recorded.
  int64_t itemId = 0;
  if (receipt.rfind("order:", 0) == 0) {
    const auto orderId = wholeNumber(receipt.substr(6));
    for (json& order : pay.orders) {
      if (orderId && order.value("order_id", int64_t{-1}) == *orderId) {
        order["paid"] = true;
        itemId = order.value("item_id", int64_t{0});
      }
    }
  } else if (receipt.rfind("pack:", 0) == 0) {
    const auto packId = wholeNumber(receipt.substr(5));
    if (packId && packById(packs, *packId)) {
      itemId = *packId;
      // No order was made for a pack receipt, so one is queued as already paid and payInfo credits
      // it like the others.
      pay.orders.push_back({{"order_id", pay.nextOrderId++}, {"item_id", itemId}, {"polls", 0}, {"paid", true}});
    }
  }
  if (itemId == 0) return envelope(kBadParameter, "unknown receipt");
  pay.receipts.push_back({{"receipt", receipt}, {"itemid", itemId}});
  return {{"ret", kOk}, {"msg", "ok"}, {"itemid", itemId}};
}

std::optional<json> payRoute(Account& account, const std::string& interfaceName, const SignedForm& form,
                             const GameDataIndex& data, const json& itemsReply, int creditAfterPolls) {
  // Without a pack list in the reply the packs are empty, and every order is refused as an unknown
  // pack.
  const json packs = itemsReply.is_object() ? itemsReply.value("data", json::array()) : json::array();
  if (interfaceName == "pay/items") return itemsReply;
  if (interfaceName == "pay/order") return payOrder(account, form, packs);
  if (interfaceName == "user/payinfo") return payInfo(account, data, packs, creditAfterPolls);
  if (interfaceName == "game/appstorepaycall") return storeReceipt(account, form, packs, true);
  if (interfaceName == "game/googleplaypaycall") return storeReceipt(account, form, packs, false);
  return std::nullopt;
}

}  // namespace devserver
