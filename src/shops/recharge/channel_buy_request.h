#pragma once
// The purchase request of each payment channel (`ChannelBuyRequest`): after the login server has made an order,
// the build's channel (`SDK_PLATFORM`) decides the request's fields, value forms, product id and callback address.
// One table, one function: the channel selects the row, and the store hands the result whole to the native part.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What one purchase is made of: the order, its pack and the player.
struct ChannelBuyInputs {
  nlohmann::json orderId;   // o: `order_id` of the order, passed on as it came (text or number)
  int64_t packId = 0;       // i: the pack ordered
  double price = 0;         // p
  double packCash = 0;      // c: the diamonds of the pack
  nlohmann::json uid;       // u, as the player record holds it
  nlohmann::json name;      // the player's name, cash, VIP level and level, as held
  nlohmann::json cash;
  nlohmann::json vip;
  nlohmann::json level;
  std::string serverId;     // LOGIN_SERVER_ID
  std::string serverName;   // LOGIN_SERVER_NAME
  std::string openId;       // QH_360_USERID
  std::string accessToken;  // ACCESS_TOKEN
  std::string monthCardName;  // the text of "lan_monthCard"
  std::string currencyName;   // the text of "prop_name_100001"
};

// The settings of the channel builds: the three callback hosts and each channel's store product prefix.
struct ChannelPaySettings {
  std::string hostA;  // the QH, OPPO and UC callbacks
  std::string hostB;  // the FENRA iOS and Android editions (XMT on port 8090)
  std::string hostC;  // the VN edition (TH on port 8090)
  std::map<std::string, std::string> productPrefix;  // by SDK_PLATFORM
  // From the build configuration's `PaySettings` object ({hostA, hostB, hostC, productPrefix {channel: prefix}});
  // a missing part stays empty.
  static ChannelPaySettings fromConfig(const nlohmann::json& configTable);
};

// The request for `platform`; none when nothing may be handed over (a pack outside the channel's product list).
// A channel that the table does not know gets an empty request.
std::optional<nlohmann::json> channelBuyRequest(const std::string& platform, const ChannelBuyInputs& in,
                                                const ChannelPaySettings& settings);

// The product code of a pack in a channel's list (F, V, B, W or K); none outside it. List K's codes are numbers,
// the others' texts as the channel writes them.
std::optional<nlohmann::json> productCode(const std::string& platform, int64_t packId);
