/*
 * Drives guild membership, the guild boss and the exchange shops through requests, then checks the
 * replies and the stored account documents. Sessions in one test share one state, so what the
 * leader does shows up in the member's replies. Each test enters its accounts first, writes
 * balances straight into the state where a price matters, and reaches a later day or boss phase by
 * adding to clock_ instead of waiting. The steps build on each other, so their order matters.
 */
#include "devserver/guild_service.h"

#include <gtest/gtest.h>

#include "devserver/exchange_shops.h"
#include "service_fixture.h"

namespace devserver {
namespace {

class GuildServiceTest : public ServiceTest {
 protected:
  // Writes into the account's document without going through a request. The account must have been
  // entered before, because the lookup result is dereferenced unchecked.
  void setInfo(const std::string& account, const char* key, double value) {
    state_.with([&](DevState& st) {
      st.byLoginId(account)->document["info"][key] = value;
      return 0;
    });
  }
  int64_t uidOf(const std::string& account) {
    return state_.with([&](DevState& st) { return st.byLoginId(account)->uid; });
  }
  // Pass only a successful reply: on a const json, operator[] neither inserts nor reports a
  // missing key.
  static int64_t guildId(const json& reply) { return reply["data"]["info"]["id"].get<int64_t>(); }
};

TEST_F(GuildServiceTest, TwoAccountsFoundJoinAndRunOneGuild) {
  Session a = enter("leader-device");
  Session b = enter("member-device");
  json none = request(a, "union/info", {"id=3"});
  ASSERT_EQ(none["ret"], 0);
  EXPECT_FALSE(none["data"].contains("info"));
  EXPECT_FALSE(none["data"]["recommend"].empty()) << "stand-in guilds to find";

  // A valid name with no cash yet isolates the price check; the same request succeeds below once
  // cash is set.
  EXPECT_EQ(request(a, "union/create", {"name=Wolves"})["ret"], codes::kNotEnoughCash);
  setInfo("leader-device", "cash", 1000);
  EXPECT_EQ(request(a, "union/create", {"name=abc"})["ret"], codes::kBadParameter);
  json made = request(a, "union/create", {"name=Wolves"});
  ASSERT_EQ(made["ret"], 0) << made.dump();
  const int64_t id = guildId(made);
  // Founding costs 300, so 1000 becomes 700. This also shows that the refused name "abc" was not
  // charged.
  EXPECT_EQ(document("leader-device")["info"]["cash"], 700);
  EXPECT_EQ(document("leader-device")["info"]["union"], id);
  // The member has no cash in either request, yet the taken name is reported first: the name is
  // checked before the price.
  EXPECT_EQ(request(b, "union/create", {"name=Wolves"})["ret"], codes::kNameTaken);
  EXPECT_EQ(request(b, "union/create", {"name=Others"})["ret"], codes::kNotEnoughCash);

  json found = request(b, "union/search", {"id=" + std::to_string(id)});
  EXPECT_EQ(found["data"]["name"], "Wolves");
  // An unknown guild id yields null data, not an empty object.
  EXPECT_TRUE(request(b, "union/search", {"id=1"})["data"].is_null());
  json joined = request(b, "union/request", {"id=" + std::to_string(id)});
  ASSERT_EQ(joined["ret"], 0);
  EXPECT_EQ(joined["data"]["info"]["count"], 2);
  EXPECT_EQ(request(a, "union/info", {"id=3"})["data"]["member"].size(), 2u) << "the guild is shared";

  const std::string bUid = std::to_string(uidOf("member-device"));
  EXPECT_EQ(request(b, "union/assign", {"touid=" + std::to_string(uidOf("leader-device")), "pos=10"})["ret"],
            codes::kGuildRefused)
      << "a member appoints nobody";
  json vice = request(a, "union/assign", {"touid=" + bUid, "pos=10"});
  EXPECT_EQ(vice["data"]["position"], 10);
  EXPECT_EQ(request(a, "union/quit")["ret"], codes::kGuildRefused) << "the leader has a member";

  json signin = request(b, "union/signin");
  ASSERT_EQ(signin["ret"], 0);
  EXPECT_EQ(signin["data"]["contribution"], kGuildSigninContribution);
  EXPECT_EQ(request(b, "union/signin")["ret"], codes::kGuildRefused) << "once a day";
  EXPECT_EQ(request(b, "union/info", {"id=3"})["data"]["signin"], 1);
  // Moves exactly one day on, so the time of day stays the same and only the day changes.
  clock_ += 86400;
  EXPECT_EQ(request(b, "union/info", {"id=3"})["data"]["signin"], 0) << "open again the next day";
}

TEST_F(GuildServiceTest, TheBossRunsOnItsOwnTimerThroughStartAndRetreat) {
  clock_ = 19676.0 * 86400 + 100;  // early in a day, so the openings of the day count on to the end
  Session a = enter("leader-device");
  Session b = enter("member-device");
  setInfo("leader-device", "cash", 1000);
  const int64_t id = guildId(request(a, "union/create", {"name=Wolves"}));
  request(b, "union/request", {"id=" + std::to_string(id)});
  EXPECT_EQ(request(b, "union/openboss")["ret"], codes::kGuildRefused) << "a member opens no boss";
  json opened = request(a, "union/openboss");
  ASSERT_EQ(opened["ret"], 0) << opened.dump();
  // This is the price charged, not the balance: the leader still holds 700 after founding the
  // guild.
  EXPECT_EQ(opened["data"]["cash"], 0) << "the first opening is free";
  EXPECT_EQ(opened["data"]["boss"]["status"], 1);
  EXPECT_EQ(opened["data"]["boss"]["type"], 1);
  EXPECT_EQ(opened["data"]["boss"]["count"], kBossStartDelay);
  EXPECT_EQ(request(a, "union/openboss")["ret"], codes::kGuildRefused) << "open already";
  json joined = request(b, "union/joinboss");
  EXPECT_EQ(joined["data"]["status"], 2);
  // Joining twice is answered with a join_status instead of a refusal.
  EXPECT_EQ(request(b, "union/joinboss")["data"]["join_status"], 1);
  // 20 and 21 sit on either side of the price: one short is refused, the exact amount is enough.
  setInfo("member-device", "cash", 20);
  EXPECT_EQ(request(b, "union/inspire")["ret"], codes::kNotEnoughCash);
  setInfo("member-device", "cash", 21);
  EXPECT_EQ(request(b, "union/inspire")["data"]["add"], kGuildInspireAdd);
  // Goes 100 seconds past the start delay, so the fight is under way and has had time to cost the
  // boss health.
  clock_ += kBossStartDelay + 100;
  json fighting = request(b, "union/info", {"id=3"})["data"]["boss"];
  EXPECT_EQ(fighting["type"], 2);
  // No request has dealt damage; the health fell through elapsed time alone.
  EXPECT_LT(fighting["hp"].get<double>(), 500000);
  json damage = request(b, "union/damage")["data"];
  // The guild has two members but only one joined the fight, so there is one entry.
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_GT(damage[0]["damage"].get<double>(), 0);
  // Added on top of the 100 seconds already fought, so the retreat time has passed. The next info
  // request shows the boss gone without anyone closing it.
  clock_ += kBossRetreat;
  EXPECT_EQ(request(a, "union/info", {"id=3"})["data"]["boss"]["status"], 0) << "retreated";
  // One short of the price. The clock is still in the day of the free opening, so this counts as
  // the second.
  setInfo("leader-device", "cash", 499);
  EXPECT_EQ(request(a, "union/openboss")["ret"], codes::kNotEnoughCash) << "the second opening costs 500";
}

TEST_F(GuildServiceTest, TheExchangeShopsSellForHonourAndForContributionWithAStock) {
  Session a = enter("leader-device");
  setInfo("leader-device", "honor", 100);
  json arena = request(a, "shop/info", {"id=2"});
  ASSERT_EQ(arena["ret"], 0);
  // A copy, so the id and cost remain available after the purchase removes the entry from the
  // shop.
  const json first = arena["data"]["info"]["list"][0];
  json bought = request(a, "shop/buy", {"id=2", "itemid=" + std::to_string(first["id"].get<int64_t>())});
  ASSERT_EQ(bought["ret"], 0) << bought.dump();
  EXPECT_EQ(bought["data"]["use"][0]["use_type"], "honor");
  EXPECT_EQ(document("leader-device")["info"]["honor"], 100 - first["cost"].get<double>());
  EXPECT_EQ(request(a, "shop/info", {"id=2"})["data"]["info"]["list"].size(), 5u) << "the bought entry left";
  EXPECT_EQ(request(a, "shop/info", {"id=4"})["ret"], codes::kGuildRefused) << "no guild, no guild shop";

  setInfo("leader-device", "cash", 1000);
  const int64_t id = guildId(request(a, "union/create", {"name=Wolves"}));
  (void)id;
  request(a, "union/signin");
  // Refused on the same day, so the contribution comes from a single sign-in: enough for one
  // purchase at 20, not for two.
  request(a, "union/signin");
  // Held as a snapshot, so cheap keeps the stock from before the purchase and the reply can be
  // compared with it, 5 against 4.
  json shop = request(a, "shop/info", {"id=4"})["data"]["info"]["list"];
  const json& cheap = shop[0];  // 20 contribution, a stock of 5
  json buy = request(a, "shop/buy", {"id=4", "itemid=1"});
  ASSERT_EQ(buy["ret"], 0) << buy.dump();
  EXPECT_EQ(buy["data"]["left"][0]["left"], cheap["left"].get<double>() - 1);
  EXPECT_EQ(request(a, "shop/buy", {"id=4", "itemid=1"})["ret"], codes::kBadParameter) << "contribution spent";
}

}  // namespace
}  // namespace devserver
