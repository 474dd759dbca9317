/*
 * Builds the JSON object that a payment channel's native part receives for one purchase. The
 * platform string runs through a chain of branches, and the first match fills in its own keys and
 * returns. Shared pieces, such as the price text, the joined player and order ids and the product
 * code, are worked out once before the chain. Results depend on the arguments and the constant
 * tables alone, so no state is kept between calls.
 */
#include "shops/recharge/channel_buy_request.h"

#include <cstdio>
#include <set>
#include <vector>

#include "core/net/json_access.h"

using nlohmann::json;

namespace {

const std::set<std::string> kListF = {"SDK_FENRA_IOS",    "SDK_FENRA_ANDROID",   "SDK_FENRA_TH_IOS",
                                      "SDK_FENRA_TH_ANDROID", "SDK_FENRA_XMT_IOS", "SDK_FENRA_XMT_ANDROID"};
const std::set<std::string> kListV = {"SDK_FENRA_VN_IOS", "SDK_FENRA_VN_ANDROID"};

// Codes by pack id, from 100 on.
const std::vector<const char*> kCodesF = {"0", "6000", "2400", "1200", "600", "360", "120"};
const std::vector<const char*> kCodesV = {"0", "5180", "3080", "1080", "500", "60"};
// These codes stay texts because a number would drop the leading zeros and could not hold the
// first entry at all.
const std::vector<const char*> kCodesB = {"000100_yk", "006000", "002400", "001200", "000600", "000360", "000120"};
const std::vector<const char*> kCodesW = {"0", "6480", "3280", "1980", "980", "500", "300", "120", "60"};

// The place in the list is the pack id less 100, so the order of entries matters: in `kCodesF`
// pack 102 gives "2400", while 107 is past the seven entries and gives none. The bounds are tested
// on the signed index, before the cast could turn a negative one into a huge position.
std::optional<json> fromList(const std::vector<const char*>& list, int64_t packId) {
  const int64_t index = packId - 100;
  if (index < 0 || index >= static_cast<int64_t>(list.size())) return std::nullopt;
  return json(list[static_cast<size_t>(index)]);
}

std::string text(const json& value) { return jsonx::textOrNumber(value); }

std::string priceText(double p) { return jsonx::numberText(p); }

std::string twoDecimals(double p) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", p);
  return buffer;
}

// A channel without a prefix gets an empty text, which leaves its product id as the bare code.
std::string prefixOf(const ChannelPaySettings& s, const std::string& platform) {
  auto it = s.productPrefix.find(platform);
  return it == s.productPrefix.end() ? std::string() : it->second;
}

// `port` brings its own colon (":8090") or is empty, and `path` must begin with a slash, since
// nothing is inserted between the parts.
std::string url(const std::string& host, const char* port, const char* path) {
  return "http://" + host + port + path;
}

}  // namespace

ChannelPaySettings ChannelPaySettings::fromConfig(const json& configTable) {
  ChannelPaySettings s;
  const json& pay = jsonx::objectOrEmpty(configTable, "PaySettings");
  s.hostA = jsonx::textOr(pay, "hostA");
  s.hostB = jsonx::textOr(pay, "hostB");
  s.hostC = jsonx::textOr(pay, "hostC");
  // An entry that is not a string is skipped, so `prefixOf` later treats that channel as having no
  // prefix.
  for (const auto& [channel, prefix] : jsonx::objectOrEmpty(pay, "productPrefix").items())
    if (prefix.is_string()) s.productPrefix[channel] = prefix.get<std::string>();
  return s;
}

std::optional<json> productCode(const std::string& platform, int64_t packId) {
  if (kListF.count(platform)) return fromList(kCodesF, packId);
  if (kListV.count(platform)) return fromList(kCodesV, packId);
  if (platform == "SDK_BRISKO_ANDROID") return fromList(kCodesB, packId);
  if (platform == "SDK_WEIBO_IOS") return fromList(kCodesW, packId);
  // Here the codes are computed: packs 100 to 105 become the numbers 1 to 6, and 999 becomes 7.
  if (platform == "SDK_COOLPAD_ANDROID") {
    if (packId == 999) return json(7);
    if (packId >= 100 && packId <= 105) return json(packId - 99);
  }
  return std::nullopt;
}

std::optional<json> channelBuyRequest(const std::string& platform, const ChannelBuyInputs& in,
                                      const ChannelPaySettings& settings) {
  const bool monthCard = in.packId == 100;
  const std::string name = monthCard ? in.monthCardName : in.currencyName;
  // The month card counts as one piece whatever its pack's cash; other packs count their diamonds.
  const double goods = monthCard ? 1 : in.packCash;
  const std::string p = priceText(in.price);
  const std::string c = jsonx::numberText(in.packCash);
  const std::string u = text(in.uid);
  const std::string o = text(in.orderId);
  const std::string uO = u + "_" + o;
  // Empty also for channels that have no list, so an empty code alone is not a refusal; the
  // branches that depend on a list test it themselves.
  const std::optional<json> code = productCode(platform, in.packId);
  const std::string prefix = prefixOf(settings, platform);
  // Dereferences `code`, so a branch may call this only after it has checked that a code exists.
  auto productId = [&] { return prefix + text(*code); };

  // Key spelling differs between branches (`productname` and `productName`, `notifurl` and
  // `notifyUrl`). JSON keys are case-sensitive, so keep each branch's spelling when moving fields
  // between them.
  json r = json::object();
  if (platform == "SDK_QH_ANDROID") {
    r["islandscape"] = 0;
    // A JSON number, unlike the branches that send the price as the text `p`.
    r["moneyamount"] = in.price * 100;
    // Diamonds per unit of price: 60 diamonds at a price of 6 give 10. A price of zero gives 0
    // instead of a division whose result JSON cannot represent.
    r["exchangerate"] = in.price != 0 ? in.packCash / in.price : 0.0;
    r["quUserId"] = in.openId;
    r["productname"] = name;
    r["productId"] = in.packId;
    r["notifurl"] = url(settings.hostA, "", "/game/qhpaycall");
    r["appusername"] = in.name;
    r["userId"] = in.uid;
    r["appsorderId"] = in.orderId;
    return r;
  }
  if (kListF.count(platform) || kListV.count(platform) || platform == "SDK_BRISKO_ANDROID") {
    if (!code) return std::nullopt;
    const bool fenra = platform == "SDK_FENRA_IOS" || platform == "SDK_FENRA_ANDROID";
    const bool brisko = platform == "SDK_BRISKO_ANDROID";
    const bool vn = kListV.count(platform) > 0;
    const bool th = platform == "SDK_FENRA_TH_IOS" || platform == "SDK_FENRA_TH_ANDROID";
    // The brisko id is wrapped in fixed text and ignores the configured prefix: pack 101 becomes
    // "orr_006000_0". The others join prefix and code.
    r["productId"] = brisko ? "orr_" + text(*code) + "_0" : productId();
    r["buyNum"] = 1;
    r["realPrice"] = p;
    if (fenra || brisko) {
      r["productname"] = monthCard ? std::string("Orrindel月卡") : c + "元寶禮包";
      // Reads back the product id, so `productId` has to be set before this line. The parts are
      // uid, order id, price and product id, joined by underscores.
      r["extInfo"] = uO + "_" + p + "_" + r["productId"].get<std::string>();
    } else if (vn) {
      r["productname"] = monthCard ? std::string("Orrindel thẻ tháng") : "Lễ bao " + c + " nguyên bảo";
      r["extInfo"] = uO;
    } else if (th) {
      r["productname"] = monthCard ? std::string("การ์ดเดือน") : "ก้อนทอง" + c;
      // Only the two XMT platforms can get here, because the outer condition admits nothing else
      // that the tests above have not taken.
      r["extInfo"] = uO;
    } else {  // XMT
      r["productname"] = monthCard ? std::string("月卡") : c + "元宝礼包";
      r["extInfo"] = uO;
    }
    if (brisko) {
      // This channel receives the server id under the key where its siblings receive a callback
      // address.
      r["notifyUrl"] = in.serverId;
    } else if (fenra) {
      r["notifyUrl"] = url(settings.hostB, "", "/game/fenrapaycall");
    } else if (vn) {
      r["notifyUrl"] = url(settings.hostC, "", "/game/fenrapaycall");
    } else if (th) {
      r["notifyUrl"] = url(settings.hostC, ":8090", "/game/fenrapaycall");
    } else {
      r["notifyUrl"] = url(settings.hostB, ":8090", "/game/fenrapaycall");
    }
    return r;
  }
  if (platform == "SDK_WEIBO_IOS") {
    if (!code) return std::nullopt;
    r["productId"] = productId();
    r["extInfo"] = in.orderId;
    return r;
  }
  if (platform == "SDK_HUAWEI_ANDROID") {
    // Always two decimals, so a price of 6 is sent as "6.00".
    r["realPrice"] = twoDecimals(in.price);
    r["productname"] = jsonx::numberText(goods) + name;
    r["appsorderId"] = in.orderId;
    r["productdesc"] = name;
    r["uid"] = in.uid;
    return r;
  }
  if (platform == "SDK_XY_IOS") {
    r["islandscape"] = 0;
    r["moneyamount"] = p;
    r["extra"] = uO;
    r["serverId"] = in.serverId;
    return r;
  }
  if (platform == "SDK_XM_ANDROID") {
    r["productId"] = in.packId;
    r["appsorderId"] = in.orderId;
    r["moneyamount"] = p;
    // One comma-joined text whose meaning lies in the order of its parts: cash, VIP level, level,
    // the fixed word "guild", name, uid and server name.
    r["extrenData"] = text(in.cash) + "," + text(in.vip) + "," + text(in.level) + ",guild," + text(in.name) + "," + u +
                      "," + in.serverName;
    return r;
  }
  if (platform == "SDK_ANZHI_ANDROID") {
    r["appsorderId"] = in.orderId;
    r["moneyamount"] = p;
    r["productName"] = name;
    return r;
  }
  if (platform == "SDK_COOLPAD_ANDROID") {
    if (code) r["productId"] = *code;
    r["orderId"] = in.orderId;
    r["price"] = p;
    r["goodscount"] = goods;
    r["uid"] = in.uid;
    r["openId"] = in.openId;
    r["accessToken"] = in.accessToken;
    return r;
  }
  if (platform == "SDK_BAIDU_ANDROID") {
    r["productId"] = in.packId;
    r["appsorderId"] = in.orderId;
    r["productName"] = jsonx::numberText(goods) + name;
    r["moneyamount"] = in.price * 100;
    r["uid"] = in.uid;
    return r;
  }
  if (platform == "SDK_OPPO_ANDROID") {
    r["productId"] = in.packId;
    r["appsorderId"] = in.orderId;
    r["productName"] = name;
    r["moneyamount"] = in.price * 100;
    r["notifurl"] = url(settings.hostA, "", "/game/oppopaycall");
    r["goodscount"] = goods;
    r["uid"] = in.uid;
    return r;
  }
  if (platform == "SDK_WDJ_ANDROID") {
    // The count follows the name after an asterisk here, whereas the branches that join `goods`
    // and `name` put the count first.
    r["productname"] = monthCard ? in.monthCardName + "*1" : in.currencyName + "*" + c;
    r["appsorderId"] = in.orderId;
    r["moneyamount"] = in.price * 100;
    return r;
  }
  if (platform == "SDK_UC_ANDROID") {
    r["cpid"] = in.orderId;
    r["roleName"] = in.name;
    r["roleId"] = in.uid;
    r["realPrice"] = in.price;
    r["notifurl"] = url(settings.hostA, "", "/game/ucpaycall");
    return r;
  }
  if (platform == "SDK_PELLUX_ANDROID") {
    r["productId"] = in.packId;
    r["buyNum"] = 1;
    r["realPrice"] = p;
    r["extInfo"] = uO;
    return r;
  }
  // The empty object still counts as a value, so a caller that tests the optional goes on with the
  // purchase.
  return r;
}
