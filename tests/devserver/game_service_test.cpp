#include "devserver/game_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>

#include "devserver/activity_service.h"
#include "devserver/arena_ladder.h"
#include "devserver/pay_service.h"
#include "devserver/player_document.h"
#include "devserver/pvp_service.h"
#include "devserver/stage_rewards.h"
#include "devserver_paths.h"
#include "service_fixture.h"

namespace devserver {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST_F(ServiceTest, LoginHandsOutATokenAndTheLocalServers) {
  json reply = loginReply("device-1");
  ASSERT_EQ(reply["ret"], 0);
  const json& data = reply["data"];
  // The form of the token is checked and not its value: 32 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(data["token"].get<std::string>(), std::regex("[0-9a-f]{32}")));
  ASSERT_EQ(data["server_list"].size(), 1u);
  const json& entry = data["server_list"][0];
  EXPECT_EQ(entry["id"], 1);
  EXPECT_EQ(entry["state"], 0);
  EXPECT_TRUE(entry["name"].is_string());
  EXPECT_EQ(entry["game_server1"], "127.0.0.1:4001");
  EXPECT_EQ(entry["game_server2"], "127.0.0.1:4002");
}

// A run that must answer one input the same way twice hands out session tokens of its own.
class CountedTokens : public ServiceTest {
 protected:
  // The service takes its tokens from this function, which counts in the fixture itself, so the
  // count runs on across devices and logins.
  void configure(ServiceConfig& config) override {
    config.newToken = [this] { return "session-" + std::to_string(++handedOut); };
  }
  int handedOut = 0;
};

TEST_F(CountedTokens, EveryLoginGetsTheTokenTheRunHandsOut) {
  EXPECT_EQ(login("device-1").token, "session-1");
  EXPECT_EQ(login("device-2").token, "session-2");
  // A later login of the same device (its next login number; a resent one keeps its token).
  json later = loginReply("device-1", 2);
  ASSERT_EQ(later["ret"], 0);
  // The login used number 2, so the session's first request carries 3.
  Session again{later["data"]["token"].get<std::string>(), 3};
  EXPECT_EQ(again.token, "session-3");
  EXPECT_EQ(request(again, "game/main", {"sid=1", "device_info=desk top"})["ret"], 0) << "the token opens the session";
}

TEST_F(ServiceTest, LoginRefusalsUseTheLoginCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> items;
    std::string key;
    int ret;
  };
  // Each row spoils one thing. An empty token counts as no account, and the wrong-key row is well
  // formed apart from the key it is signed with.
  const Case cases[] = {
      {"no account", {"game=tavul", "platform=SDK_NONE", "request_num=1"}, kKey, codes::kLoginNoAccount},
      {"empty account", {"game=tavul", "token=", "request_num=1"}, kKey, codes::kLoginNoAccount},
      {"other game", {"game=other", "token=a", "request_num=1"}, kKey, codes::kLoginUnknownGame},
      {"wrong key", {"game=tavul", "token=a", "request_num=1"}, "wrong", codes::kLoginBadSignature},
      {"no number", {"game=tavul", "token=a"}, kKey, codes::kLoginBadRequestNum},
      {"bad number", {"game=tavul", "token=a", "request_num=-3"}, kKey, codes::kLoginBadRequestNum},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(ServerRole::Login, "game/login", c.items, c.key)["ret"], c.ret) << c.what;
  }
}

TEST_F(ServiceTest, ResentLoginKeepsItsTokenAndANewLoginEndsTheOld) {
  json first = loginReply("device-2");
  // Both logins have the same body and number, so the second is taken as a repeat, as after a lost
  // reply, and must not end the session that the first one opened.
  json resent = loginReply("device-2");
  EXPECT_EQ(first, resent);
  Session old{first["data"]["token"].get<std::string>(), 2};

  // A restarted client numbers from 1 again; its login is new and replaces the session.
  json again = loginReply("device-2", 1);
  EXPECT_EQ(again, first);  // same body, same number: still the resend
  // A number not used before makes this a new login: the token changes, and requests with the old
  // one are refused from then on.
  json other = loginReply("device-2", 5);
  ASSERT_EQ(other["ret"], 0);
  EXPECT_NE(other["data"]["token"], first["data"]["token"]);
  EXPECT_EQ(request(old, "user/info")["ret"], codes::kBadToken);
  // The session goes on from the login's number: after 5 comes 6.
  Session fresh{other["data"]["token"].get<std::string>(), 6};
  EXPECT_EQ(request(fresh, "user/info")["ret"], 0);
}

TEST_F(ServiceTest, GameRequestsAreCheckedForSignatureTokenAndNumber) {
  Session s = login("device-3");
  // Bodies are built by hand here because request() fills in the right number and token by itself.
  auto body = [&](const std::vector<std::string>& items, const std::string& key = kKey) {
    return buildSignedBody(key, "user/info", items);
  };
  std::string t = "token=" + s.token;
  struct Case {
    const char* what;
    std::string body;
    int ret;
  };
  // The last row is 1 with leading zeros. It reads as a valid number, but the login has used 1
  // already, so the session waits for 2.
  const Case cases[] = {
      {"wrong key", body({"request_num=2", t}, "wrong"), codes::kBadSignature},
      {"no token", body({"request_num=2"}), codes::kBadToken},
      {"unknown token", body({"request_num=2", "token=feed"}), codes::kBadToken},
      {"no number", body({t}), codes::kBadRequestNum},
      {"zero", body({"request_num=0", t}), codes::kBadRequestNum},
      {"not a number", body({"request_num=2x", t}), codes::kBadRequestNum},
      {"below the login's", body({"request_num=0001", t}), codes::kBadRequestNum},
  };
  for (const Case& c : cases) {
    // The game's refusals come as ret inside a normal 200 answer; HTTP errors are kept for
    // requests that cannot be read or routed.
    HttpAnswer answer = raw(ServerRole::Game, "user/info", c.body);
    ASSERT_EQ(answer.status, 200) << c.what;
    EXPECT_EQ(json::parse(answer.body)["ret"], c.ret) << c.what;
  }
  // None of the refused requests used up a number.
  EXPECT_EQ(request(s, "user/info")["ret"], 0);
}

TEST_F(ServiceTest, AResendOfTheSameBodyGetsTheSameReplyOnce) {
  Session s = enter("device-4");
  // Signed once and sent twice, so both requests are equal byte for byte, number included.
  std::string body = buildSignedBody(
      kKey, "pve/fight", {"id=1001", "boss=0", "request_num=" + std::to_string(s.next), "token=" + s.token});
  clock_ += 31;
  HttpAnswer first = raw(ServerRole::Game, "pve/fight", body);
  double goldAfterFirst = document("device-4")["info"]["gold"].get<double>();
  // More than a fight cycle passes, so a second fight would be allowed and paid. The unchanged
  // gold shows that the first reply was simply given again.
  clock_ += 31;
  HttpAnswer resent = raw(ServerRole::Game, "pve/fight", body);
  EXPECT_EQ(first.body, resent.body);
  EXPECT_EQ(document("device-4")["info"]["gold"].get<double>(), goldAfterFirst);  // not paid twice

  // The same number with other contents is no resend and is refused, or one number could pay for
  // two actions.
  std::string otherBody = buildSignedBody(
      kKey, "pve/fight", {"id=1001", "boss=1", "request_num=" + std::to_string(s.next), "token=" + s.token});
  EXPECT_EQ(json::parse(raw(ServerRole::Game, "pve/fight", otherBody).body)["ret"], codes::kBadRequestNum);
  // raw() leaves the session's counter alone, so it is moved past the number that the first body
  // used.
  s.next++;
  EXPECT_EQ(fight(s)["ret"], 0);
}

TEST_F(ServiceTest, GuideReportCarriesNoNumberAndOnlyAddsBits) {
  Session s = enter("device-5");
  // 4 is sent twice: plain addition would end at 1048584, while joining bits stays at 1048580.
  for (const char* bit : {"4", "1048576", "4"}) {
    json reply = call(ServerRole::Game, "user/guide", {std::string("guide=") + bit, "token=" + s.token});
    EXPECT_EQ(reply["ret"], 0);
  }
  EXPECT_EQ(document("device-5")["info"]["guide"], 4 + 1048576);
  EXPECT_EQ(call(ServerRole::Game, "user/guide", {"guide=x", "token=" + s.token})["ret"], codes::kBadParameter);
  EXPECT_EQ(call(ServerRole::Game, "user/err", {"err=1.0  oops", "token=" + s.token})["ret"], 0);
  // Other interfaces need their number.
  EXPECT_EQ(call(ServerRole::Game, "user/info", {"token=" + s.token})["ret"], codes::kBadRequestNum);
  EXPECT_EQ(request(s, "user/info")["ret"], 0);
}

TEST_F(ServiceTest, RefusedHttpRequests) {
  Session s = login("device-6");
  std::string good = buildSignedBody(kKey, "user/info", {"request_num=2", "token=" + s.token});
  EXPECT_EQ(raw(ServerRole::Game, "user/info", "request_num=2&token=x").status, 400);  // no signature
  EXPECT_EQ(raw(ServerRole::Game, "user/info", "garbage").status, 400);
  // The tail is cut off and a percent sign without two hex digits is put in its place, which
  // cannot be decoded.
  EXPECT_EQ(raw(ServerRole::Game, "user/info", good.substr(0, good.size() - 70) + "%G").status, 400);
  EXPECT_EQ(raw(ServerRole::Game, "../secret", good).status, 404);
  // An interface name has two parts, and the login belongs to the login role, so the game role
  // answers both this path and the next with 404 whatever the body says.
  EXPECT_EQ(raw(ServerRole::Game, "user/info/x", good).status, 404);
  EXPECT_EQ(raw(ServerRole::Game, "game/login", good).status, 404);
  // The body sent with the 404s is itself acceptable, so the paths were what failed.
  EXPECT_EQ(raw(ServerRole::Game, "user/info", good).status, 200);
}

TEST_F(ServiceTest, NewAccountDocumentMatchesTheGameData) {
  Session s = login("device-7");
  // The game is entered without a character being made, so the record read next shows an account
  // that still has role 0.
  request(s, "game/main", {"sid=1", "device_info=x"});
  json reply = request(s, "user/info");
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(reply["msg"], "ok");
  const json& d = reply["data"];
  const json& info = d["info"];
  EXPECT_EQ(info["role"], 0);
  EXPECT_GT(info["uid"].get<int64_t>(), 0);
  // Presence is checked here and not value: a key that has nothing to say yet must still be sent.
  for (const char* key : {"uid",
                          "name",
                          "role",
                          "sex",
                          "level",
                          "exp",
                          "vip",
                          "pay_cash_count",
                          "vipcard_days",
                          "firstpay",
                          "firstpay_extra",
                          "conpay_days",
                          "actconpay_days",
                          "conpay_reward",
                          "actconpay_reward",
                          "vip_gift",
                          "vip_benefit",
                          "free_card",
                          "regdays",
                          "logon_days",
                          "cash",
                          "gold",
                          "honor",
                          "fusion",
                          "prestige",
                          "coupon",
                          "bagslots",
                          "boss_num",
                          "buy_boss_num",
                          "fast_fight",
                          "skill_refresh",
                          "free_book",
                          "skill_book",
                          "hero_star",
                          "stone_luck",
                          "last_passid",
                          "group",
                          "guide",
                          "setting",
                          "pve_skill",
                          "pvp_skill",
                          "title",
                          "title_list",
                          "sign_msg",
                          "union"}) {
    EXPECT_TRUE(info.contains(key)) << key;
  }
  for (const char* key : {"activity", "task", "pve", "bag_equip", "bag_prop", "equip", "hero", "quest", "wing", "skill",
                          "sign_day", "needIndemnity", "isFBBinded", "server_time", "server_time_zone", "open_days"}) {
    EXPECT_TRUE(d.contains(key)) << key;
  }

  // One companion record per companion row, and a worn list for every holder.
  std::vector<int> companionIds;
  for (const json* row : data_.companions()) companionIds.push_back(inum(*row, "id"));
  // Fixing the three ids keeps an empty companion table from letting the loop below pass without
  // checking anything.
  ASSERT_EQ(companionIds, (std::vector<int>{11, 12, 13}));
  ASSERT_EQ(d["hero"].size(), companionIds.size());
  for (size_t i = 0; i < companionIds.size(); ++i) {
    const json& hero = d["hero"][i];
    EXPECT_EQ(hero["id"], companionIds[i]);
    for (const char* key : {"status", "star_level", "star_exp", "skill", "attr", "extra", "aura"}) {
      EXPECT_TRUE(hero.contains(key)) << key;
    }
    EXPECT_EQ(hero["aura"].size(), 3u);
    EXPECT_TRUE(d["equip"].contains("hero_" + std::to_string(companionIds[i])));
    EXPECT_EQ(info["hero_star"]["hero_" + std::to_string(companionIds[i])], 0);
  }
  EXPECT_TRUE(d["equip"]["hero_1"].is_array());

  EXPECT_EQ(d["pve"]["id"], data_.firstPassId());
  // The stage noted as the last one must exist in the game data even though this account has
  // fought none.
  EXPECT_TRUE(data_.pass(info["last_passid"].get<int>()));
  for (const json& stack : d["bag_prop"]) {
    EXPECT_TRUE(data_.prop(stack["prop_id"].get<int>())) << stack.dump();
    EXPECT_TRUE(stack.contains("id") && stack.contains("amount"));
  }
  // Quest records name rows of the quest table, or of the main-task table for the prefixes 3, 4 and 7.
  auto hasRow = [&](const char* table, int id) {
    for (const json& row : data_.table(table)) {
      if (inum(row, "id") == id) return true;
    }
    return false;
  };
  for (const json& quest : d["quest"]) {
    int id = quest["id"].get<int>();
    // The leading digit of a five-digit id picks the table: 30012 / 10000 is 3, a main task, while
    // 1 or 2 in front means the quest table.
    int prefix = id / 10000;
    bool mainTask = prefix == 3 || prefix == 4 || prefix == 7;
    EXPECT_TRUE(hasRow(mainTask ? "main_task" : "quest", id)) << id;
  }
  const json& daily = d["task"]["pre_task"];
  EXPECT_EQ(daily["task_type"], 1);
  EXPECT_EQ(daily["is_get_gift"].size(), 5u);
  // A set, so that a repeated id would bring the count below 14; the 35 indexes of the main tasks
  // are counted the same way.
  std::set<int> dailyIds;
  for (const json& t : daily["task_info"]) {
    dailyIds.insert(t["id"].get<int>());
    for (const char* key : {"end_nums", "need_num", "integral", "is_rewarded"}) EXPECT_TRUE(t.contains(key));
  }
  EXPECT_EQ(dailyIds.size(), 14u);
  std::set<int> mainIndexes;
  for (const json& t : d["task"]["main_task"]) {
    mainIndexes.insert(t["index"].get<int>());
    EXPECT_EQ(t["ptype"], 1);
    EXPECT_TRUE(t["is_rewarded"].is_boolean());
    for (const json& item : t["item"]) EXPECT_TRUE(data_.prop(item["prop_id"].get<int>()));
  }
  EXPECT_EQ(mainIndexes.size(), 35u);
  EXPECT_EQ(d["wing"]["lv"], 0);
  EXPECT_EQ(d["sign_day"]["days"], 0);
  EXPECT_EQ(d["sign_day"]["is_sign"], false);
  EXPECT_EQ(d["server_time"], static_cast<int64_t>(clock_));
  EXPECT_EQ(d["server_time_zone"], "2023-11-14 22:13:20");
}

// The client sorts its bag (prop id, then instance id, both descending) and spends and gains from its first stack
// of a prop on; the stand-in keeps to that order so both documents lose and gain the same stacks.
TEST(PropStacks, SpendsAndGainsFollowTheClientsOrder) {
  json doc = {{"bag_prop", json::array({{{"id", 10}, {"prop_id", 7}, {"amount", 5}},
                                        {{"id", 30}, {"prop_id", 8}, {"amount", 1}},
                                        {{"id", 20}, {"prop_id", 7}, {"amount", 2}}})}};
  // The next free item id. It must still be 100 at the end, because a gain that finds a stack of
  // its prop joins it and takes no new id.
  int64_t next = 100;
  EXPECT_EQ(propAmount(doc, 7), 7);
  EXPECT_EQ(gainProp(doc, 7, 4, next)["obj"]["id"], 20) << "the gain goes to the newest stack";
  ASSERT_TRUE(spendProp(doc, 7, 8));
  EXPECT_EQ(doc["bag_prop"],
            (json::array({{{"id", 10}, {"prop_id", 7}, {"amount", 3}}, {{"id", 30}, {"prop_id", 8}, {"amount", 1}}})))
      << "6 from the newest stack, which leaves, and 2 from the next";
  EXPECT_FALSE(spendProp(doc, 9, 1));
  EXPECT_EQ(next, 100);
}

TEST_F(ServiceTest, ThePlayerDocumentListsStacksInTheClientsOrder) {
  Session s = enter("sorter");
  state_.with([](DevState& st) {
    // Written out of order on purpose: prop 9 has to come first, and then, of the two stacks of
    // prop 5, the one with id 2 before id 1.
    st.byLoginId("sorter")->document["bag_prop"] = json::array({{{"id", 1}, {"prop_id", 5}, {"amount", 1}},
                                                                {{"id", 3}, {"prop_id", 9}, {"amount", 1}},
                                                                {{"id", 2}, {"prop_id", 5}, {"amount", 1}}});
  });
  json ids = json::array();
  const json reply = request(s, "user/info");
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  for (const json& stack : reply["data"]["bag_prop"]) ids.push_back(stack["id"]);
  EXPECT_EQ(ids, json::array({3, 2, 1}));
}

// "dev/document", the stand-in's own: the account's document as it stands, to a request signed with the shared key
// that carries the account's session token; nothing to anyone else.
TEST_F(ServiceTest, TheDocumentIsAnsweredOnlyToTheSignedSessionOfItsAccount) {
  Session s = enter("device-doc");
  json mine = request(s, "dev/document");
  ASSERT_EQ(mine["ret"], 0) << mine.dump();
  EXPECT_EQ(mine["data"]["document"], document("device-doc"));
  // High numbers that the session has not used, so that the number is not what refuses these
  // three; it is the key, an unknown token and a missing token.
  EXPECT_EQ(call(ServerRole::Game, "dev/document", {"request_num=90", "token=" + s.token}, "another key")["ret"],
            codes::kBadSignature);
  EXPECT_EQ(call(ServerRole::Game, "dev/document", {"request_num=91", "token=guessed"})["ret"], codes::kBadToken);
  EXPECT_EQ(call(ServerRole::Game, "dev/document", {"request_num=92"})["ret"], codes::kBadToken);
}

TEST_F(ServiceTest, CharacterCreation) {
  Session s = login("device-8");
  // The ampersand, the spaces and the plus sign mean something in a form body, so the name comes
  // back whole only if it is escaped and decoded with care.
  json made = request(s, "user/rolesex", {"role=3", "sex=1", "name=Ann & Bob+"});
  ASSERT_EQ(made["ret"], 0);
  EXPECT_EQ(made["data"], (json{{"role", 3}, {"sex", 1}, {"name", "Ann & Bob+"}}));
  // The reply tells role, sex and name alone, and that is all the account holds until the next player record
  // gives the sect's skills: the client's document and the server's agree all the while.
  const json before = document("device-8");
  EXPECT_TRUE(before["skill"].empty());
  EXPECT_TRUE(before["info"]["pve_skill"].empty());
  json info = request(s, "user/info")["data"];
  EXPECT_EQ(info["info"]["role"], 3);
  EXPECT_EQ(info["info"]["name"], "Ann & Bob+");
  ASSERT_FALSE(info["skill"].empty());
  for (const json& skill : info["skill"]) {
    bool found = false;
    for (const json& row : data_.table("skill")) {
      // Role 3 was chosen above, so a skill of another role, or one above level 1, would mean that
      // the wrong rows were picked.
      if (inum(row, "id") == skill["id"].get<int>()) found = inum(row, "role") == 3 && inum(row, "level") <= 1;
    }
    EXPECT_TRUE(found) << skill.dump();
  }
  EXPECT_FALSE(info["info"]["pve_skill"].empty());
  // The wing level of the new character has its row in the wings table.
  bool wingRow = false;
  for (const json& row : data_.table("wings")) {
    wingRow |= inum(row, "role") == 3 && inum(row, "lv") == info["wing"]["lv"].get<int>();
  }
  EXPECT_TRUE(wingRow);
  EXPECT_EQ(request(s, "user/rolesex", {"role=1", "sex=1", "name=Other"})["ret"], codes::kRoleChosen);

  // A second account, since the first has its role and would be refused for that; its name is
  // still there for the last row to collide with.
  Session t = login("device-9");
  struct Case {
    std::vector<std::string> items;
    int ret;
  };
  // One value at a time leaves its range: role 4 and role 0, sex 3, an empty name and one of 36
  // characters. The last row is valid but for the name being in use.
  const Case cases[] = {
      {{"role=4", "sex=1", "name=Zed"}, codes::kBadParameter},
      {{"role=0", "sex=1", "name=Zed"}, codes::kBadParameter},
      {{"role=1", "sex=3", "name=Zed"}, codes::kBadParameter},
      {{"role=1", "sex=1", "name="}, codes::kBadParameter},
      {{"role=1", "sex=1", "name=" + std::string(36, 'x')}, codes::kBadParameter},
      {{"role=1", "sex=1", "name=Ann & Bob+"}, codes::kNameTaken},
  };
  for (const Case& c : cases) EXPECT_EQ(request(t, "user/rolesex", c.items)["ret"], c.ret) << c.items[0];
  // None of the refused creations left half a character behind, so a fight is still turned away.
  EXPECT_EQ(request(t, "pve/fight", {"id=1001", "boss=0"})["ret"], codes::kNoCharacter);
}

// The client reads a new account's document before the character is made (and not again until the next login),
// so the bag holds, for whichever sect is chosen, an item of every place the player wears that a level-1
// character can wear; the records the bag held before keep their ids, and the bag has room to spare.
TEST_F(ServiceTest, ANewAccountsBagHoldsLevelOneGearOfEveryPlaceForEverySect) {
  Session s = login("device-starter");
  const json d = request(s, "user/info")["data"];
  ASSERT_EQ(d["info"]["level"], 1);
  std::set<int64_t> ids;
  for (const json& record : d["bag_equip"]) ids.insert(record["id"].get<int64_t>());
  for (int sect = 1; sect <= 3; ++sect) {
    for (int place = 1; place <= 10; ++place) {
      bool wearable = false;
      for (const json& record : d["bag_equip"]) {
        const json* row = data_.prop(record["prop_id"].get<int>());
        ASSERT_NE(row, nullptr) << record.dump();
        // Role 0 on a row means gear for any sect; other rows count for their own sect alone.
        if (inum(*row, "place") != place || (inum(*row, "role") != 0 && inum(*row, "role") != sect)) continue;
        // An item may be up to ten levels above its wearer: at level 1 that admits items of level
        // 11 and below.
        wearable |= inum(*row, "level") - 1 <= 10;
      }
      EXPECT_TRUE(wearable) << "sect " << sect << ", place " << place;
    }
  }
  // What the bag held before the starter sets: 50 items of every place and quality and a second ring, their
  // ids the same as before (plays name them), and the stacks and books after them.
  for (int64_t id = 3; id <= 52; ++id) EXPECT_TRUE(ids.count(id)) << id;
  EXPECT_TRUE(ids.count(80));
  EXPECT_LT(static_cast<double>(d["bag_equip"].size()), d["info"]["bagslots"].get<double>());
}

TEST_F(ServiceTest, FightReplyCarriesARecordAndAnAppliedReward) {
  Session s = enter("device-10", 2, "Mira");
  // Read before the fight, so that the gold named in the reply can be compared with what the
  // account really gained.
  double goldBefore = document("device-10")["info"]["gold"].get<double>();
  json reply = fight(s);
  ASSERT_EQ(reply["ret"], 0);
  const json& d = reply["data"];
  EXPECT_EQ(d["wait"], 0);
  EXPECT_EQ(d["newToken"], 0);
  EXPECT_EQ(d["sync"]["feed"]["mail"], 0);
  EXPECT_EQ(d["status"]["num"], 120);
  for (const char* key : {"wrate", "erate", "exp", "gold"}) EXPECT_TRUE(d["status"][key].is_number()) << key;

  const json& log = d["log"];
  ASSERT_EQ(log["a"].size(), 2u);
  const json& player = log["a"][0][0];
  EXPECT_EQ(player["t"], 1);
  EXPECT_EQ(player["i"], 2);
  EXPECT_EQ(player["n"], "Mira");
  // How many enemies appear is left open, but each has to be one of the stage's own monsters.
  std::vector<int> stageMonsters = data_.monstersOfPass(1001);
  ASSERT_FALSE(log["a"][1].empty());
  for (const json& monster : log["a"][1]) {
    EXPECT_EQ(monster["t"], 4);
    EXPECT_NE(std::find(stageMonsters.begin(), stageMonsters.end(), monster["i"].get<int>()), stageMonsters.end());
    for (const char* key : {"h", "m", "l", "n"}) EXPECT_TRUE(monster.contains(key)) << key;
  }
  ASSERT_FALSE(log["b"].empty());
  for (const json& round : log["b"]) {
    // k picks a team and i a member of it counted from 1, so i may equal the team's size. n and o
    // are checked as such a pair too, though o may be 0.
    for (const json& step : round) {
      ASSERT_TRUE(step.contains("k") && step.contains("i"));
      size_t team = step["k"].get<size_t>();
      size_t member = step["i"].get<size_t>();
      ASSERT_LT(team, 2u);
      EXPECT_GE(member, 1u);
      EXPECT_LE(member, log["a"][team].size());
      EXPECT_LE(step["o"].get<size_t>(), log["a"][step["n"].get<size_t>()].size());
      if (step.contains("s")) {
        EXPECT_TRUE(step.contains("e") && step.contains("p"));
      }
    }
  }
  EXPECT_TRUE(log["s"].is_number());

  ASSERT_TRUE(d["win"].is_number());
  // Either outcome is accepted, so the reward part is checked on a win, and a lost fight passes
  // without it.
  if (d["win"] == 1) {
    const json& expinfo = d["expinfo"];
    for (const char* key : {"exp", "level", "levelup", "upLevelItems"}) EXPECT_TRUE(expinfo.contains(key)) << key;
    ASSERT_FALSE(d["items"].empty());
    EXPECT_EQ(d["items"][0]["prop_id"], 100002);
    for (const char* key : {"box_num", "open_box_num", "box_item", "box_item_boxBlessing"}) {
      EXPECT_EQ(d[key].size(), 3u) << key;
    }
    EXPECT_EQ(d["sell"].size(), 5u);
    // The first item line is the gold, and the number it names must be exactly what the account
    // gained.
    EXPECT_EQ(document("device-10")["info"]["gold"].get<double>(), goldBefore + d["items"][0]["num"].get<double>());
    for (const json& item : d["items"]) {
      if (item.contains("obj") && item["obj"].contains("attr")) {
        EXPECT_TRUE(data_.prop(item["prop_id"].get<int>()));
        EXPECT_EQ(item["obj"]["obj"], 0);
      }
    }
  }
}

TEST_F(ServiceTest, FightsArePacedByTheFightCycle) {
  Session s = enter("device-11");
  ASSERT_TRUE(fight(s)["data"].contains("log"));
  // Five seconds into a cycle of 30, so 25 are left. The answer holds the wait and no log, which
  // shows that nothing was fought.
  clock_ += 5;
  json early = request(s, "pve/fight", {"id=1001", "boss=0"});
  EXPECT_EQ(early["data"]["wait"], 25);
  EXPECT_FALSE(early["data"].contains("log"));
  // The fight helper moves the clock on by itself, past the rest of the cycle, so no waiting is
  // written out here.
  EXPECT_TRUE(fight(s)["data"].contains("log"));
}

TEST_F(ServiceTest, WinsOnTheNewestStageOpenTheNextOne) {
  Session s = enter("device-12");
  // A new account has stage 1001 open: the one after it is locked, and a number before it is
  // refused with the same code.
  EXPECT_EQ(request(s, "pve/fight", {"id=1002", "boss=0"})["ret"], codes::kStageLocked);
  EXPECT_EQ(request(s, "pve/fight", {"id=1000", "boss=0"})["ret"], codes::kStageLocked);
  int wins = 0;
  json opened;
  // Ends at the first reply that opens a stage; the limit of 40 stops a run in which nothing
  // opens. Losses are not counted, so the wins must come to exactly three.
  for (int i = 0; i < 40 && opened.is_null(); ++i) {
    json d = fight(s)["data"];
    if (d["win"] == 1) ++wins;
    if (d.contains("new_pass")) opened = d["new_pass"];
  }
  ASSERT_FALSE(opened.is_null());
  EXPECT_EQ(opened["id"], 1002);
  EXPECT_EQ(wins, 3);
  EXPECT_EQ(request(s, "user/info")["data"]["pve"]["id"], 1002);
  EXPECT_EQ(fight(s, 1002)["ret"], 0);
  // Two records that may differ: pve id is the newest open stage, last_passid the one fought last.
  // After this fight both are 1002.
  EXPECT_EQ(document("device-12")["info"]["last_passid"], 1002);
}

// The frontier stays within a level of the player's: idle wins open the next stage only while it is at most one
// level above the player.
TEST_F(ServiceTest, IdleWinsOpenOnlyAStageAtMostOneLevelAboveThePlayer) {
  struct Case {
    const char* device;
    int newest;  // the newest open stage; stage 10NN is of level NN
    bool opens;
  };
  // At level 20, winning on 1020 opens 1021, one level above the player. Winning on 1021 would
  // open 1022, two levels above, so that stays shut.
  for (const Case& c : {Case{"device-14", 1020, true}, Case{"device-15", 1021, false}}) {
    SCOPED_TRACE(c.device);
    Session s = enter(c.device);
    state_.with([&](DevState& st) {
      json& doc = st.byLoginId(c.device)->document;
      // Written straight into the document, as playing up to level 20 would take a great many
      // fights.
      doc["info"]["level"] = 20;
      doc["pve"]["id"] = c.newest;
    });
    bool opened = false;
    int wins = 0;
    for (int i = 0; i < 12 && !opened; ++i) {
      json d = fight(s, c.newest)["data"];
      if (d["win"] == 1) ++wins;
      opened = d.contains("new_pass");
    }
    // With fewer than three wins nothing would open in either case, and a stage that stayed shut
    // would prove nothing.
    ASSERT_GE(wins, 3);
    // A level gained during the fights would shift the limit and could open the stage in the
    // second case.
    EXPECT_EQ(document(c.device)["info"]["level"], 20);
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(document(c.device)["pve"]["id"], c.opens ? c.newest + 1 : c.newest);
  }
}

TEST_F(ServiceTest, BossFightsSpendAttemptsOnAWin) {
  Session s = enter("device-13");
  double attempts = document("device-13")["info"]["boss_num"].get<double>();
  json d = fight(s, 1001, true)["data"];
  ASSERT_TRUE(d.contains("log"));
  EXPECT_EQ(d["log"]["a"][1].size(), 1u);
  EXPECT_EQ(d["log"]["a"][1][0]["i"], inum(*data_.pass(1001), "boss"));
  // A lost boss fight costs no attempt, so the expected count follows from the outcome in the
  // reply.
  double expected = d["win"] == 1 ? attempts - 1 : attempts;
  EXPECT_EQ(document("device-13")["info"]["boss_num"].get<double>(), expected);

  state_.with([](DevState& st) { st.byLoginId("device-13")->document["info"]["boss_num"] = 0; });
  // With no attempts left the reply holds a wait and a mark of its own instead of a log.
  json none = fight(s, 1001, true)["data"];
  EXPECT_GT(none["wait"].get<int>(), 0);
  EXPECT_TRUE(none.contains("no_boss_num"));
  EXPECT_FALSE(none.contains("log"));
}

TEST_F(ServiceTest, ArenaFightsAreCheckedCountedAndRefusable) {
  Session s = enter("device-30", 1, "Challenger");
  // A second real account, so that the opponent can be built from its record: role 3 and its own
  // name.
  Session rival = enter("device-31", 3, "Keeper");
  int64_t rivalUid = state_.with([](DevState& st) { return st.byLoginId("device-31")->uid; });
  int64_t ownUid = state_.with([](DevState& st) { return st.byLoginId("device-30")->uid; });

  struct Case {
    std::vector<std::string> items;
    int ret;
  };
  // In order: the opponent missing, the rank missing, an id that is no number, and the player's
  // own id.
  const Case refused[] = {
      {{"rank=3"}, codes::kBadParameter},
      {{"fuid=" + std::to_string(rivalUid)}, codes::kBadParameter},
      {{"fuid=x", "rank=3"}, codes::kBadParameter},
      {{"fuid=" + std::to_string(ownUid), "rank=3"}, codes::kBadParameter},
  };
  for (const Case& c : refused) EXPECT_EQ(request(s, "arena/fight", c.items)["ret"], c.ret) << c.items[0];

  const std::vector<std::string> challenge = {"fuid=" + std::to_string(rivalUid), "rank=3"};
  refuseArena_ = true;
  json no = request(s, "arena/fight", challenge);
  // This refusal is told by status 1 inside a reply whose ret is 0, so a client that looks at ret
  // alone would miss it.
  EXPECT_EQ(no["ret"], 0);
  EXPECT_EQ(no["data"]["status"], 1);
  EXPECT_FALSE(no["data"].contains("log"));
  refuseArena_ = false;

  // The opponent with an account fights with its own team, shown as an enemy player.
  json d = request(s, "arena/fight", challenge)["data"];
  EXPECT_EQ(d["status"], 0);
  EXPECT_EQ(d["num"], kDailyArenaChallenges - 1);  // the refusal cost nothing
  ASSERT_FALSE(d["log"]["a"][1].empty());
  EXPECT_EQ(d["log"]["a"][1][0]["t"], 2);
  EXPECT_EQ(d["log"]["a"][1][0]["n"], "Keeper");
  EXPECT_EQ(d["log"]["a"][1][0]["i"], 3);
  // On a win the player gets the rank it named in the challenge; a loss brings no items.
  if (d["win"] == 1) {
    EXPECT_EQ(d["rank"], 3);
    EXPECT_EQ(d["items"][0]["prop_id"], 110001);
  } else {
    EXPECT_TRUE(d["items"].empty());
  }

  // An opponent without an account is a stand-in player.
  json standIn = request(s, "arena/fight", {"fuid=999999", "rank=7"})["data"];
  EXPECT_EQ(standIn["log"]["a"][1][0]["n"], "Rival 7");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(request(s, "arena/fight", challenge)["ret"], 0);
  EXPECT_EQ(request(s, "arena/fight", challenge)["ret"], codes::kNoArenaChallenges);
  clock_ += 86400;
  EXPECT_EQ(request(s, "arena/fight", challenge)["ret"], 0);
}

// Idle fights that find no treasure box (--no-idle-boxes): a play that counts the bag's props keeps them to what it
// does, however many fights the machine lets in.
class NoIdleBoxes : public ServiceTest {
 protected:
  // The flag is copied into the configuration when the service is set up, so a test that changes
  // it has to run SetUp again.
  void configure(ServiceConfig& config) override { config.idleBoxes = idleBoxes; }
  bool idleBoxes = false;
};

TEST_F(NoIdleBoxes, IdleFightsFindNoBoxOnlyWhenSoConfigured) {
  auto boxesFound = [this](const std::string& account) {
    Session s = enter(account, 1, "");
    int found = 0, won = 0;
    for (int i = 0; i < 60; ++i) {
      const json d = fight(s)["data"];
      // Box counts are read as part of a won fight's rewards, so a loss is passed over.
      if (d["win"] != 1) continue;
      ++won;
      for (const json& n : d["box_num"]) found += n.get<int>();
    }
    // No boxes in a handful of wins could be chance, so more than 20 wins are required for the
    // zero to mean something.
    EXPECT_GT(won, 20) << account;
    return found;
  };
  EXPECT_EQ(boxesFound("device-50"), 0);
  idleBoxes = true;
  // The account is wiped as well: the seeded fights then run again from the same start, and the
  // boxes are the one thing changed.
  state_.with([](DevState& st) { st = DevState(); });
  SetUp();
  EXPECT_GT(boxesFound("device-50"), 0) << "the same fights with boxes on";
}

TEST_F(ServiceTest, TheSameSeedFightsTheSameFights) {
  // Account, role and name are the same both times, so a difference would come from chance that
  // the seed does not govern.
  auto play = [this](const std::string& account) {
    Session s = enter(account, 2, "Twin");
    json logs = json::array();
    for (int i = 0; i < 3; ++i) logs.push_back(fight(s)["data"]["log"]["b"]);
    return logs;
  };
  json first = play("device-40");
  state_.with([](DevState& st) { st = DevState(); });
  SetUp();  // a fresh service on an empty state with the same seed
  EXPECT_EQ(play("device-40"), first);
}

TEST_F(ServiceTest, TheFirstFightAfterAnAbsenceReportsTheTimeAway) {
  Session s = enter("device-14");
  fight(s);
  // The helper's own step of 31 seconds is an ordinary pause and is not reported as time away.
  EXPECT_FALSE(fight(s)["data"].contains("offline"));
  clock_ += 3600;
  json relogin = loginReply("device-14", 9);
  // The new login took number 9, so the session's first request carries 10.
  Session back{relogin["data"]["token"].get<std::string>(), 10};
  json d = fight(back)["data"];
  ASSERT_TRUE(d.contains("offline"));
  const json& off = d["offline"];
  // An hour was added here and 31 seconds by the helper, 3631 in all. At 30 seconds a fight that
  // gives 3631 / 30 = 121 whole fights, won and lost together.
  EXPECT_EQ(off["time"], 3600 + 31);
  EXPECT_EQ(off["wnum"].get<int>() + off["lnum"].get<int>(), (3600 + 31) / 30);
  for (const char* key : {"exp", "gold", "expinfo", "items", "sell", "equip_num", "box_num", "open_box_num", "box_item",
                          "box_item_boxBlessing"}) {
    EXPECT_TRUE(off.contains(key)) << key;
  }
  EXPECT_EQ(off["equip_num"].size(), 5u);
  // The report goes out once, or the gains of the same hours would be told twice.
  EXPECT_FALSE(fight(back)["data"].contains("offline"));
}

TEST_F(ServiceTest, ANewDayResetsTheDailyCounters) {
  Session s = enter("device-15");
  state_.with([](DevState& st) {
    json& info = st.byLoginId("device-15")->document["info"];
    // Spent counters, so that a reset shows in both directions: attempts go back up to 5 and fast
    // fights down to 0.
    info["boss_num"] = 0;
    info["fast_fight"] = 3;
  });
  json sameDay = fight(s)["data"]["sync"];
  // Within the same day the field reads as null, which tells a client that there is nothing to
  // reset.
  EXPECT_TRUE(sameDay["reset"].is_null());
  clock_ += 86400;
  // The first fight of the new day carries the reset, and the document has to change along with
  // what the reply says.
  json nextDay = fight(s)["data"]["sync"]["reset"];
  ASSERT_TRUE(nextDay.is_object());
  EXPECT_EQ(nextDay["boss_num"], 5);
  EXPECT_EQ(nextDay["fast_fight"], 0);
  EXPECT_EQ(nextDay["regdays"], 2);
  EXPECT_EQ(document("device-15")["info"]["boss_num"], 5);
}

TEST_F(ServiceTest, OtherInterfacesAnswerFromFixtures) {
  Session s = login("device-16");
  // An interface without an answer of its own gets a plain success with an empty map.
  EXPECT_EQ(request(s, "mail/list"), (json{{"ret", 0}, {"msg", "ok"}, {"data", json::object()}}));
  json sign = request(s, "sign/signreward");
  EXPECT_EQ(sign["ret"], 0);
  EXPECT_EQ(sign["data"]["items"][0]["prop_id"], 100002);
}

// The mailbox is the account's own: a claimed or deleted mail stays gone, and every refusal leaves it as it was.
TEST_F(ServiceTest, MailClaimsAndDeletionsLast) {
  Session s = enter("device-20");
  // Asks the server each time, so the list shows what was stored and not what an earlier reply
  // claimed.
  auto ids = [&] {
    std::vector<int> out;
    json reply = request(s, "mail/info");
    EXPECT_EQ(reply["ret"], 0) << reply.dump();
    for (const json& m : reply["data"]) out.push_back(m["id"].get<int>());
    return out;
  };
  ASSERT_EQ(ids(), (std::vector<int>{501, 502, 503, 504}));
  const double gold = document("device-20")["info"]["gold"].get<double>();

  struct Case {
    const char* what;
    const char* iface;
    const char* item;
    int ret;
    std::vector<int> left;
  };
  // Each row ends with the ids that must be left after it. Mail 501 can be claimed once; 503 has
  // nothing to claim but can still be deleted, once; an unknown or empty id changes nothing.
  const Case cases[] = {
      {"claim the attachments", "mail/item", "id=501", 0, {502, 503, 504}},
      {"claim them twice", "mail/item", "id=501", codes::kBadParameter, {502, 503, 504}},
      {"claim a mail without attachments", "mail/item", "id=503", codes::kBadParameter, {502, 503, 504}},
      {"delete a mail", "mail/del", "ids=503", 0, {502, 504}},
      {"delete it twice", "mail/del", "ids=503", codes::kBadParameter, {502, 504}},
      {"delete an unknown id", "mail/del", "ids=9", codes::kBadParameter, {502, 504}},
      {"delete without an id", "mail/del", "ids=", codes::kBadParameter, {502, 504}},
  };
  for (const Case& c : cases) {
    json reply = request(s, c.iface, {c.item});
    EXPECT_EQ(reply["ret"], c.ret) << c.what << ": " << reply.dump();
    EXPECT_EQ(ids(), c.left) << c.what;
  }
  // The claim gave the attachments to the player, and the reply said which.
  EXPECT_EQ(document("device-20")["info"]["gold"].get<double>(), gold + 20000);
  // A new login keeps the mailbox.
  Session again = login("device-20");
  EXPECT_EQ(request(again, "mail/info")["data"].size(), 2u);
}

// Claims change the account's task state: a daily task adds its own points once, a chest opens once at its
// points, a main task leaves the list.
TEST_F(ServiceTest, TaskClaimsChangeTheAccountsTaskState) {
  Session s = enter("device-21");
  // Prepares a claimable daily task and a claimable main task, and 15 points: ten more make 25,
  // enough for the first chest but not for the 40 of the second.
  state_.with([](DevState& st) {
    json& task = st.byLoginId("device-21")->document["task"];
    json& daily = task["pre_task"];
    daily["activitys"] = 15;
    daily["task_info"][0]["end_nums"] = daily["task_info"][0]["need_num"];
    daily["task_info"][0]["is_rewarded"] = 1;
    task["main_task"][0]["is_rewarded"] = true;
  });
  const double integral = document("device-21")["task"]["pre_task"]["task_info"][0]["integral"].get<double>();
  ASSERT_EQ(integral, 10);

  json claimed = request(s, "task/completepretask", {"id=1"});
  ASSERT_EQ(claimed["ret"], 0) << claimed.dump();
  EXPECT_EQ(claimed["data"]["activitys"], 25);
  // The task goes from 1, claimable, to 2, claimed, which is what refuses a second claim further
  // down.
  EXPECT_EQ(claimed["data"]["task_info"][0]["is_rewarded"], 2);
  // The claim's reply and a later query must agree, or a client would show a state that the
  // account does not have.
  EXPECT_EQ(request(s, "task/taskinfo")["data"]["pre_task"], claimed["data"]);

  struct Case {
    const char* what;
    const char* iface;
    const char* item;
    int ret;
  };
  // The chest rows rely on the 25 points from the claim above. There are five chests, so number 6
  // is out of range.
  const Case cases[] = {
      {"a daily task twice", "task/completepretask", "id=1", codes::kBadParameter},
      {"a daily task not done", "task/completepretask", "id=2", codes::kBadParameter},
      {"a daily task that does not exist", "task/completepretask", "id=99", codes::kBadParameter},
      {"chest 1 at 25 points", "task/acreward", "id=1", 0},
      {"chest 1 twice", "task/acreward", "id=1", codes::kBadParameter},
      {"chest 2 below 40 points", "task/acreward", "id=2", codes::kBadParameter},
      {"chest 6", "task/acreward", "id=6", codes::kBadParameter},
      {"a claimable main task", "task/maintaskreward", "index=1", 0},
      {"the same main task again", "task/maintaskreward", "index=1", codes::kBadParameter},
      {"a main task not claimable", "task/maintaskreward", "index=2", codes::kBadParameter},
  };
  for (const Case& c : cases) EXPECT_EQ(request(s, c.iface, {c.item})["ret"], c.ret) << c.what;

  json state = request(s, "task/taskinfo")["data"];
  EXPECT_EQ(state["pre_task"]["activitys"], 25);
  // Opening a chest sets its own flag and takes no points away, as the 25 above still shows.
  EXPECT_EQ(state["pre_task"]["is_get_gift"], (json{1, 0, 0, 0, 0}));
  EXPECT_NE(state["main_task"][0]["index"], 1);
}

TEST(ReplyFixtures, DefaultsBrokenFilesAndSafeNames) {
  // The process id in the name keeps test programs that run at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("devserver_fixtures_" + std::to_string(::getpid()));
  fs::create_directories(dir / "shop");
  // Holds data alone: ret and msg are filled in with the values of a success.
  std::ofstream(dir / "shop" / "list.json") << R"({"data": {"goods": [1, 2]}})";
  std::ofstream(dir / "shop" / "broken.json") << "{not json";
  // This file really exists, so the two loads below fail because of the name and not for want of a
  // file.
  std::ofstream(dir / "secret.json") << R"({"ret": 0})";
  ReplyFixtures fixtures(dir.string());
  EXPECT_EQ(fixtures.reply("shop/list"), (json{{"ret", 0}, {"msg", "ok"}, {"data", {{"goods", {1, 2}}}}}));
  // A fixture that cannot be parsed gets a code of its own; an empty success would hide the
  // mistake.
  EXPECT_EQ(fixtures.reply("shop/broken")["ret"], ReplyFixtures::kBrokenFixture);
  EXPECT_EQ(fixtures.reply("shop/none")["data"], json::object());
  EXPECT_FALSE(fixtures.load("shop/../secret"));
  EXPECT_FALSE(fixtures.load("secret"));
  EXPECT_FALSE(isInterfaceName("a/b/c"));
  EXPECT_FALSE(isInterfaceName("/b"));
  EXPECT_TRUE(isInterfaceName("equip/strengthen"));
  fs::remove_all(dir);
}

TEST_F(ServiceTest, StateSavesAndLoadsWhole) {
  Session s = enter("device-17");
  fight(s);
  fs::path file = fs::temp_directory_path() / ("devserver_state_" + std::to_string(::getpid()) + ".json");
  std::string error;
  ASSERT_TRUE(state_.with([&](DevState& st) { return st.save(file.string(), &error); })) << error;
  DevState loaded;
  ASSERT_TRUE(loaded.load(file.string(), &error)) << error;
  // Comparing the JSON of both states covers the saved fields without naming them. The lookups
  // after it show that accounts can again be found by token and by uid.
  json original = state_.with([](DevState& st) { return st.toJson(); });
  EXPECT_EQ(loaded.toJson(), original);
  ASSERT_TRUE(loaded.byToken(s.token));
  EXPECT_EQ(loaded.byToken(s.token)->loginId, "device-17");
  EXPECT_TRUE(loaded.byUid(loaded.byToken(s.token)->uid));

  // An account with nothing but its login id is too little to load, and the message must say that
  // something went wrong.
  std::ofstream(file) << R"({"nextUid": 5, "accounts": [{"loginId": "a"}]})";
  EXPECT_FALSE(loaded.load(file.string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(loaded.byToken(s.token));  // a failed load leaves the state as it was
  fs::remove(file);
}

// The arena tab's requests on the ladder: the player's own rank, three opponents above it that a refresh draws
// anew, challenges that run out and are bought with premium currency, and a won fight that moves the player up.
TEST_F(ServiceTest, TheArenaLadderDrawsOpponentsSellsChallengesAndMovesTheWinner) {
  Session s = enter("device-40", 1, "Climber");
  // Returns a copy of the account, so each call shows the state at that moment and later requests
  // do not change what was read.
  auto own = [this] { return state_.with([](DevState& st) { return *st.byLoginId("device-40"); }); };
  json info = request(s, "arena/info");
  ASSERT_EQ(info["ret"], 0);
  EXPECT_EQ(info["data"]["self"]["idx"], kArenaLadderSize + 1) << "a player who never won stands below the ladder";
  EXPECT_EQ(info["data"]["num"], kDailyArenaChallenges);
  const json first = info["data"]["player"];
  ASSERT_EQ(first.size(), 3u);
  for (size_t i = 0; i < first.size(); ++i) {
    const int idx = first[i]["idx"];
    EXPECT_LT(idx, kArenaLadderSize + 1);
    // The opponents come from the tenth of the ladder just above the player: from place size + 1 -
    // size / 10 to the last place, size.
    EXPECT_GE(idx, kArenaLadderSize + 1 - kArenaLadderSize / 10);
    if (i > 0) {
      EXPECT_GT(idx, first[i - 1]["idx"].get<int>()) << "best first, no twice";
    }
    EXPECT_EQ(first[i]["name"], "Rival " + std::to_string(idx));
    EXPECT_EQ(first[i]["uid"], kLadderUidBase + idx);
    for (const char* key : {"power", "role", "sex", "level", "union_name"}) EXPECT_TRUE(first[i].contains(key)) << key;
  }
  EXPECT_EQ(request(s, "arena/info")["data"]["player"], first) << "the same opponents until a refresh";
  json fresh = request(s, "arena/refresh");
  ASSERT_EQ(fresh["ret"], 0);
  EXPECT_NE(fresh["data"], first);
  EXPECT_EQ(request(s, "arena/info")["data"]["player"], fresh["data"]);
  EXPECT_EQ(own().arenaRefresh, 1);

  // Buying: refused while five are held and without 50 diamonds; a purchase costs 50 and adds one.
  EXPECT_EQ(request(s, "arena/buy")["ret"], codes::kArenaChallengesFull);
  // The middle one of the three; its uid and place are sent back in the challenge just as they
  // were listed.
  const json target = fresh["data"][1];
  json fight = request(s, "arena/fight", {"fuid=" + target["uid"].dump(), "rank=" + target["idx"].dump()});
  ASSERT_EQ(fight["ret"], 0);
  EXPECT_EQ(fight["data"]["num"], kDailyArenaChallenges - 1);
  // One below the price of 50, then 120, of which 70 are left after paying. A challenge had to be
  // used first, or the refusal would be for holding five.
  state_.with([](DevState& st) { st.byLoginId("device-40")->document["info"]["cash"] = 49; });
  EXPECT_EQ(request(s, "arena/buy")["ret"], codes::kNotEnoughCash);
  state_.with([](DevState& st) { st.byLoginId("device-40")->document["info"]["cash"] = 120; });
  json bought = request(s, "arena/buy");
  ASSERT_EQ(bought["ret"], 0);
  EXPECT_EQ(bought["data"]["count"], kDailyArenaChallenges);
  EXPECT_EQ(own().document["info"]["cash"], 70);

  // A won fight takes the opponent's place: the own line, the ladder and the next opponents follow.
  if (fight["data"]["win"] == 1) {
    EXPECT_EQ(request(s, "arena/info")["data"]["self"]["idx"], target["idx"]);
    for (const json& p : request(s, "arena/info")["data"]["player"]) EXPECT_LT(p["idx"], target["idx"]);
  }
  // Set by hand, so that the checks near the top of the ladder do not hang on the outcome of the
  // fight.
  state_.with([](DevState& st) { st.byLoginId("device-40")->arenaRank = 3; });
  json top = request(s, "arena/rank")["data"];
  ASSERT_EQ(top.size(), kRankListLength);
  EXPECT_EQ(top[2]["name"], "Climber") << "an account holds the place it won";
  EXPECT_EQ(top[0]["idx"], 1);
  json near = request(s, "arena/info")["data"]["player"];
  ASSERT_EQ(near.size(), 3u);
  // Place 3 has just two places above it, so the third opponent has to come from below.
  EXPECT_EQ(near[0]["idx"], 1);
  EXPECT_EQ(near[2]["idx"], 4) << "near the top the opponents are the places around";
}

TEST_F(ServiceTest, TheRankingsListEachKindInOrder) {
  Session s = enter("device-41", 2, "Watcher");
  json home = request(s, "rank/list");
  ASSERT_EQ(home["ret"], 0);
  EXPECT_EQ(home["data"]["arena"]["name"], "Rival 1");
  ASSERT_EQ(home["data"]["power"].size(), 4u);
  EXPECT_FALSE(home["data"].contains("kh_union_battle")) << "no guild war on this server";
  // Kinds 1 to 3 list one role each; for the fourth no role is required.
  for (int kind = 1; kind <= 4; ++kind) {
    json list = request(s, "rank/info", {"id=" + std::to_string(kind)});
    ASSERT_EQ(list["ret"], 0) << kind;
    ASSERT_EQ(list["data"].size(), kRankListLength) << kind;
    // The home's array counts from 0 and the kinds from 1, hence the step of one.
    EXPECT_EQ(home["data"]["power"][kind - 1]["uid"], list["data"][0]["uid"]) << "the home names each list's first";
    for (size_t i = 0; i < list["data"].size(); ++i) {
      const json& e = list["data"][i];
      EXPECT_EQ(e["idx"], i + 1) << kind;
      if (kind <= 3) {
        EXPECT_EQ(e["role"], kind);
      }
      if (i > 0) {
        // Equal powers may stand side by side, but power must not rise further down the list.
        EXPECT_LE(e["power"].get<double>(), list["data"][i - 1]["power"].get<double>()) << kind;
      }
    }
  }
  for (const char* bad : {"id=5", "id=0", "id=x"})
    EXPECT_EQ(request(s, "rank/info", {bad})["ret"], codes::kBadParameter) << bad;
}

TEST_F(ServiceTest, BattleSettingsAreKeptPerAccount) {
  Session s = enter("device-42", 3, "Quiet");
  struct Case {
    std::vector<std::string> items;
    int ret;
    json saved;
  };
  // A repeated id is kept once, at its first place. An empty value clears the list, while a
  // missing item or a bad number is refused and leaves the saved list, empty by then, as it is.
  const Case cases[] = {
      {{"ids=101,201"}, codes::kOk, json::array({101, 201})},
      {{"ids=201,201,103"}, codes::kOk, json::array({201, 103})},
      {{"ids="}, codes::kOk, json::array()},
      {{"ids=101,x"}, codes::kBadParameter, json::array()},
      {{"ids=101,"}, codes::kBadParameter, json::array()},
      {{}, codes::kBadParameter, json::array()},
  };
  for (const Case& c : cases) {
    json reply = request(s, "user/setting", c.items);
    EXPECT_EQ(reply["ret"], c.ret) << (c.items.empty() ? "none" : c.items[0]);
    if (c.ret == codes::kOk) {
      EXPECT_EQ(reply["data"]["setting"], c.saved);
    }
    EXPECT_EQ(request(s, "user/info")["data"]["info"]["setting"], c.saved) << "what the next login reads";
  }
  Session other = enter("device-43", 1, "Loud");
  request(s, "user/setting", {"ids=104"});
  EXPECT_EQ(request(other, "user/info")["data"]["info"]["setting"], json::array()) << "each account its own";
}

// The group raid from the account's state: a sign-up window from the first look, a team made by its leader with
// generated raiders, kicks at the counter's price, the raid fought at its start into a log that a mail names, and
// a new window after the rounds.
TEST_F(ServiceTest, TheGroupRaidRunsFromSignUpToItsReportMail) {
  Session s = enter("device-51", 1, "Raider");
  json info = request(s, "group/info");
  ASSERT_EQ(info["ret"], 0) << info.dump();
  EXPECT_EQ(info["data"]["info"]["fight_status"], 0);
  EXPECT_EQ(info["data"]["info"]["user_status"], 0);
  EXPECT_EQ(info["data"]["info"]["countdown"], kRaidSignUpSeconds);
  // Read before the team is made, so that the price is checked against the purse as well as the
  // reply.
  const double cash = document("device-51")["info"]["cash"];
  json made = request(s, "group/create");
  ASSERT_EQ(made["ret"], 0);
  EXPECT_EQ(made["data"]["cash"], kRaidCreatePrice);
  EXPECT_EQ(made["data"]["info"]["user_status"], 3);
  const json members = made["data"]["info"]["member"];
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0]["lead"], 1);
  EXPECT_EQ(document("device-51")["info"]["cash"], cash - kRaidCreatePrice);
  // The device is behind: a second create gets the fresh record.
  json again = request(s, "group/create");
  // Status 1 inside a successful reply says that the action no longer fits, and the record sent
  // with it brings the client up to date.
  EXPECT_EQ(again["data"]["status"], 1);
  EXPECT_EQ(again["data"]["info"]["user_status"], 3);
  // Kicks cost 10 x (counter + 1); the leader cannot be kicked.
  for (int k = 0; k < 2; ++k) {
    // The counter starts at 0, so the two kicks cost 10 x 1 and 10 x 2, that is 10 and then 20.
    json kick = request(s, "group/kick", {"del=" + std::to_string(members[1 + k]["uid"].get<int64_t>())});
    ASSERT_EQ(kick["ret"], 0) << kick.dump();
    EXPECT_EQ(kick["data"]["cash"], 10 * (k + 1));
    EXPECT_EQ(kick["data"]["limit"], k + 1);
  }
  EXPECT_EQ(request(s, "group/kick", {"del=" + std::to_string(members[0]["uid"].get<int64_t>())})["ret"],
            codes::kBadParameter);
  // Four members less two kicks; the refused kick of the leader removed nobody.
  EXPECT_EQ(request(s, "group/info")["data"]["info"]["member"].size(), 2u);
  // The start: the raid is fought and its log mailed.
  clock_ += kRaidSignUpSeconds;
  // No request ran while the clock moved, so the raid has to be worked out by the time this one is
  // answered: the report is already in the list it returns.
  json mail = request(s, "mail/info");
  ASSERT_EQ(mail["ret"], 0);
  ASSERT_FALSE(mail["data"].empty());
  // The report stands first in the mailbox and carries the two ids that are needed to fetch the
  // log.
  const json report = mail["data"][0];
  EXPECT_EQ(report["msg"], "server_mail_group4");
  ASSERT_GT(report["logid"].get<int64_t>(), 0);
  json log = request(s, "group/log",
                     {"logid=" + std::to_string(report["logid"].get<int64_t>()),
                      "match=" + std::to_string(report["match"].get<int64_t>())});
  ASSERT_EQ(log["ret"], 0);
  EXPECT_EQ(log["data"]["log"]["log_list"].size(), static_cast<size_t>(kRaidRounds));
  EXPECT_EQ(request(s, "group/log", {"logid=999", "match=1"})["ret"], pvpcodes::kUnknownLog);
  json running = request(s, "group/info");
  // Just past the start the raid is shown as running its first round, although the log already
  // holds the full number of rounds.
  EXPECT_EQ(running["data"]["info"]["fight_status"], 1);
  EXPECT_EQ(running["data"]["info"]["round"], 1);
  EXPECT_EQ(request(s, "group/join")["data"]["status"], 1) << "no sign-up while the raid runs";
  EXPECT_EQ(request(s, "mail/info")["data"].size(), mail["data"].size()) << "one mail a raid";
  // After its rounds a new sign-up opens.
  clock_ += kRaidRounds * kRaidRoundSeconds;
  json next = request(s, "group/info");
  EXPECT_EQ(next["data"]["info"]["fight_status"], 0);
  EXPECT_EQ(next["data"]["info"]["user_status"], 0);
}

// At a time scale the client's game clock runs on its frames and a request reaches the server some real time
// after it was made, which the scale multiplies: the spans a player waits out count the client's clock that each
// request carries, so neither a late request nor a held-up client decides them.
TEST_F(ServiceTest, AtATimeScaleTheTokenTaskAndTheRaidStartCountTheClientsGameClock) {
  // With a value here the requests carry the client's own clock; the other tests in this suite
  // leave it unset and move the server's clock alone.
  clientClock_ = 5000;
  Session s = enter("device-53", 1, "Waiter");
  state_.with([](DevState& st) {
    // The item that the next request uses up to start the timed task.
    st.byLoginId("device-53")->document["bag_prop"].push_back({{"id", 900}, {"prop_id", 100701}, {"amount", 1}});
  });
  ASSERT_EQ(request(s, "wing/tokenuse", {"propId=100701"})["ret"], 0);
  // 211 seconds on the client's clock, only 150 on the server's: the request that accepted it came late.
  *clientClock_ += 211;
  clock_ += 150;
  const json tasks = request(s, "wing/info")["data"]["token_infos"];
  ASSERT_EQ(tasks.size(), 1u);
  // Progress is full although the server saw just 150 seconds pass: the 211 on the client's clock
  // decide.
  EXPECT_EQ(tasks[0]["num"], tasks[0]["total"]) << tasks.dump();

  request(s, "group/info");
  const json made = request(s, "group/create");
  ASSERT_EQ(made["data"]["info"]["user_status"], 3) << made.dump();
  const double countdown = made["data"]["info"]["countdown"];
  // The client's countdown runs out on its clock while the server's still has half a minute to go.
  *clientClock_ += countdown;
  clock_ += countdown - 30;
  const json mail = request(s, "mail/info");
  ASSERT_FALSE(mail["data"].empty()) << mail.dump();
  EXPECT_EQ(mail["data"][0]["msg"], "server_mail_group4");
}

TEST_F(ServiceTest, AJoinerIsMatchedIntoATeamAndMayCancelBefore) {
  Session s = enter("device-52");
  request(s, "group/info");
  // user_status 1 means waiting for a team. After the first cancel nothing is waiting, so the
  // second one answers with a status of 1 instead.
  EXPECT_EQ(request(s, "group/join")["data"]["user_status"], 1);
  EXPECT_EQ(request(s, "group/cancel")["ret"], 0);
  EXPECT_EQ(request(s, "group/cancel")["data"]["status"], 1);
  request(s, "group/join");
  // Enough time for the match: the player is now a member (2) and not a leader (3), in a team of
  // three.
  clock_ += kRaidMatchSeconds;
  json matched = request(s, "group/info");
  EXPECT_EQ(matched["data"]["info"]["user_status"], 2);
  EXPECT_EQ(matched["data"]["info"]["member"].size(), 3u);
  EXPECT_EQ(request(s, "group/kick", {"del=1"})["data"]["status"], 1) << "only a leader kicks";
}

// The companion clash: twelve teams a day, a cooldown after each fight, boxes at 3 x i beaten, resets by VIP
// level, inspiration for diamonds, all kept per account and new the next day.
TEST_F(ServiceTest, TheCompanionClashKeepsTeamsCooldownsBoxesAndResets) {
  Session s = enter("device-53");
  json info = request(s, "herogroup/info");
  ASSERT_EQ(info["ret"], 0);
  ASSERT_EQ(info["data"]["list"].size(), static_cast<size_t>(kClashTeams));
  EXPECT_EQ(info["data"]["countdown"], 0);
  // Nothing is beaten yet, so the first box is refused.
  EXPECT_EQ(request(s, "herogroup/award", {"idx=1"})["ret"], pvpcodes::kBoxNotReady);
  int beaten = 0;
  // Fights on until three teams are beaten, which is what the first box asks for. Lost fights mean
  // that more teams are needed, up to the twelve there are.
  for (int n = 1; n <= kClashTeams && beaten < 3; ++n) {
    json fought = request(s, "herogroup/fight", {"idx=" + std::to_string(n)});
    ASSERT_EQ(fought["ret"], 0) << fought.dump();
    EXPECT_EQ(fought["data"]["countdown"], kClashCooldownSeconds);
    // Another team tried at once is refused as well, so the cooldown belongs to the player and not
    // to the team. After team 12 the formula wraps round to team 1.
    EXPECT_EQ(request(s, "herogroup/fight", {"idx=" + std::to_string(n % kClashTeams + 1)})["ret"],
              pvpcodes::kCoolingDown);
    beaten += fought["data"]["log"]["status"] == 1;
    clock_ += kClashCooldownSeconds;
  }
  ASSERT_EQ(beaten, 3) << "the stand-in wins most fights";
  json box = request(s, "herogroup/award", {"idx=1"});
  ASSERT_EQ(box["ret"], 0);
  // One flag for each of the four boxes; the first is now set, and a second claim is refused.
  EXPECT_EQ(box["data"]["award"], json::array({1, 0, 0, 0}));
  EXPECT_EQ(box["data"]["item"].size(), 3u);
  EXPECT_EQ(request(s, "herogroup/award", {"idx=1"})["ret"], pvpcodes::kBoxNotReady);
  state_.with([](DevState& st) {
    // Just enough for ten inspirations, which bring the bonus to 100 and the purse to 0.
    st.byLoginId("device-53")->document["info"]["cash"] = 200;
    return 0;
  });
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(request(s, "herogroup/inspire")["data"]["inspire"], 10 * i);
  EXPECT_EQ(document("device-53")["info"]["cash"], 0);
  // The purse is empty too, yet the answer names the limit, so the limit is looked at before the
  // price.
  EXPECT_EQ(request(s, "herogroup/inspire")["ret"], pvpcodes::kInspireFull);
  json reset = request(s, "herogroup/reset");
  ASSERT_EQ(reset["ret"], 0);
  EXPECT_EQ(reset["data"]["reset"], 1);
  // A reset clears the box flags along with counting itself.
  EXPECT_EQ(reset["data"]["award"], json::array({0, 0, 0, 0}));
  EXPECT_EQ(request(s, "herogroup/reset")["ret"], pvpcodes::kNoResetLeft) << "VIP 0: one reset a day";
  clock_ += 86400;
  json tomorrow = request(s, "herogroup/info");
  EXPECT_EQ(tomorrow["data"]["reset"], 0);
  EXPECT_EQ(tomorrow["data"]["inspire"], 0);
  // Kept over a save and a load.
  json saved = state_.with([](DevState& st) { return st.toJson(); });
  DevState loaded;
  std::string error;
  ASSERT_TRUE(loaded.fromJson(saved, &error)) << error;
  EXPECT_EQ(loaded.toJson(), saved);
}

// ---- the stage purchases and rewards (devserver/stage_rewards.h)

class StageRewardTest : public ServiceTest {
 protected:
  json& info(const std::string& account) {
    return *state_.with([&](DevState& st) { return &st.byLoginId(account)->document["info"]; });
  }
  // Writes one value of info directly, to bring about a purse, a VIP level or a count without
  // playing to it.
  void set(const std::string& account, const char* key, json value) {
    state_.with([&](DevState& st) {
      st.byLoginId(account)->document["info"][key] = value;
      return 0;
    });
  }
  // Sets the newest open pass; the ones below it count as open too, as the sweep of 1002 under
  // 1004 shows.
  void openPasses(const std::string& account, int highest) {
    state_.with([&](DevState& st) {
      st.byLoginId(account)->document["pve"]["id"] = highest;
      return 0;
    });
  }
  // Adds a stack of its own even when the bag has one of the same prop, so a test can tell two
  // stacks apart by id.
  void giveTicket(const std::string& account, int64_t id, double amount) {
    state_.with([&](DevState& st) {
      st.byLoginId(account)->document["bag_prop"].push_back({{"id", id}, {"prop_id", 100012}, {"amount", amount}});
      return 0;
    });
  }
};

TEST_F(StageRewardTest, AFastFightCostsTheDaysPriceUpToTheVipLimit) {
  Session s = enter("device-60");
  set("device-60", "cash", 200);
  // The three together cost 130 of the 200, so at least 70 is left and the fourth is refused for
  // the count and not for the purse.
  const double prices[] = {30, 50, 50};  // VIP 0 allows three a day
  for (double price : prices) {
    const double cash = document("device-60")["info"]["cash"];
    json reply = request(s, "pve/fast", {"id=1001"});
    ASSERT_EQ(reply["ret"], 0) << reply.dump();
    EXPECT_EQ(reply["data"]["cash"], price);
    // A level gained on the way may bring premium currency of its own.
    double gained = 0;
    // upLevelItems need not be a list, so anything else is read as an empty one.
    for (const json* list : {&reply["data"]["items"], &reply["data"]["expinfo"]["upLevelItems"]}) {
      for (const json& item : list->is_array() ? *list : json::array())
        if (item.value("prop_id", 0) == kPropCash) gained += item.value("num", 0.0);
    }
    EXPECT_EQ(document("device-60")["info"]["cash"], cash - price + gained);
    EXPECT_EQ(reply["data"]["time"], kFastFightSeconds);
    for (const char* key : {"expinfo", "items", "wnum", "lnum", "equip_num", "sell", "box_num"})
      EXPECT_TRUE(reply["data"].contains(key)) << key;
  }
  EXPECT_EQ(document("device-60")["info"]["fast_fight"], 3);
  // Taken after the third fight, so that the whole info can be compared with its state after the
  // refused one.
  const json before = document("device-60");
  EXPECT_EQ(request(s, "pve/fast", {"id=1001"})["ret"], codes::kFastFightsUsed);
  EXPECT_EQ(document("device-60")["info"], before["info"]) << "a refusal changes nothing";
}

TEST_F(StageRewardTest, FastFightRefusals) {
  Session s = enter("device-61");
  set("device-61", "cash", 29);
  // 29 is one short of the day's first price of 30.
  EXPECT_EQ(request(s, "pve/fast", {"id=1001"})["ret"], codes::kNotEnoughCash);
  set("device-61", "cash", 100);
  EXPECT_EQ(request(s, "pve/fast", {"id=1002"})["ret"], codes::kStageLocked) << "a pass not opened";
  // An id that is no number is treated like a pass that is not open, and neither refusal touches
  // the 100 in the purse.
  EXPECT_EQ(request(s, "pve/fast", {"id=x"})["ret"], codes::kStageLocked);
  EXPECT_EQ(document("device-61")["info"]["cash"], 100);
}

TEST_F(StageRewardTest, TheSweepSpendsAnAttemptOnAnOlderPassAtVipOne) {
  Session s = enter("device-62");
  // With 1004 as the newest pass, 1002 is an older one that can be swept and 1005 is not open yet.
  openPasses("device-62", 1004);
  EXPECT_EQ(request(s, "pve/fastboss", {"id=1002"})["ret"], codes::kSweepClosed) << "VIP 0";
  set("device-62", "vip", 1);
  // VIP 1 opens the sweep, but the newest pass still has to be fought and not swept.
  EXPECT_EQ(request(s, "pve/fastboss", {"id=1004"})["ret"], codes::kSweepClosed) << "the newest pass";
  EXPECT_EQ(request(s, "pve/fastboss", {"id=1005"})["ret"], codes::kSweepClosed) << "a pass not opened";
  const double attempts = document("device-62")["info"]["boss_num"];
  json reply = request(s, "pve/fastboss", {"id=1002"});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(document("device-62")["info"]["boss_num"], attempts - 1);
  for (const char* key : {"exp", "gold", "expinfo", "items", "box_num", "open_box_num", "box_item"})
    EXPECT_TRUE(reply["data"].contains(key)) << key;
  set("device-62", "boss_num", 0);
  // VIP level and pass were accepted a moment ago, so the missing attempt is the one reason left.
  EXPECT_EQ(request(s, "pve/fastboss", {"id=1002"})["ret"], codes::kNoBossAttempts);
}

TEST_F(StageRewardTest, AttemptPurchasesFollowTheConsumeTableAndTheVipLimit) {
  Session s = enter("device-63");
  set("device-63", "cash", 1000);
  set("device-63", "boss_num", 0);
  // From 1000 these two leave 850, so the third purchase is refused for the VIP limit and not for
  // the purse.
  const double prices[] = {50, 100};  // VIP 0 allows two a day
  for (double price : prices) {
    const double cash = document("device-63")["info"]["cash"];
    json reply = request(s, "shop/buybossnum");
    ASSERT_EQ(reply["ret"], 0) << reply.dump();
    EXPECT_EQ(document("device-63")["info"]["cash"], cash - price);
    EXPECT_EQ(reply["data"]["boss_num"], document("device-63")["info"]["boss_num"]);
    EXPECT_EQ(reply["data"]["buy_boss_num"], document("device-63")["info"]["buy_boss_num"]);
  }
  // Starting from 0, each of the two purchases gave one attempt.
  EXPECT_EQ(document("device-63")["info"]["boss_num"], 2);
  EXPECT_EQ(request(s, "shop/buybossnum")["ret"], codes::kBossPurchasesUsed);
  set("device-63", "vip", 3);
  set("device-63", "cash", 99);
  // VIP 3 allows more purchases, so now the price is reached: 99 is one short of 100, and the
  // count of purchases stays at 2.
  EXPECT_EQ(request(s, "shop/buybossnum")["ret"], codes::kNotEnoughCash) << "the third at 100";
  EXPECT_EQ(document("device-63")["info"]["buy_boss_num"], 2);
}

TEST_F(StageRewardTest, ABossTicketOfTheNamedStackAddsAnAttempt) {
  Session s = enter("device-64");
  giveTicket("device-64", 9001, 1);
  // The ticket is asked from this second stack, so a service that spent from the first stack it
  // found would be caught.
  giveTicket("device-64", 9002, 2);
  const double attempts = document("device-64")["info"]["boss_num"];
  json reply = request(s, "item/use", {"id=9002", "n=1"});
  ASSERT_EQ(reply["ret"], 0) << reply.dump();
  EXPECT_EQ(reply["data"], json({{"id", 9002}, {"n", 1}, {"t", 4}})) << "the item type of a boss ticket";
  bool ticketTask = false;
  const json tasks = document("device-64")["task"]["main_task"];
  // Looked up by index and not by position, because a claimed main task leaves the list and moves
  // the others up.
  for (const json& task : tasks)
    if (task["index"] == 3) ticketTask = task["is_rewarded"] == true;
  EXPECT_TRUE(ticketTask) << "main task 3: a boss ticket used";
  EXPECT_EQ(document("device-64")["info"]["boss_num"], attempts + 1);
  json bag = document("device-64")["bag_prop"];
  // Holds bag by reference, so it follows when bag is fetched again below. A stack that is gone
  // gives -1, which cannot be mistaken for an amount.
  auto amountOf = [&bag](int64_t id) {
    for (const json& stack : bag)
      if (stack["id"] == id) return stack["amount"].get<double>();
    return -1.0;
  };
  EXPECT_EQ(amountOf(9001), 1) << "the named stack, not the first";
  EXPECT_EQ(amountOf(9002), 1);
  EXPECT_EQ(request(s, "item/use", {"id=9001", "n=2"})["ret"], codes::kNoTicket) << "more than the stack holds";
  EXPECT_EQ(request(s, "item/use", {"id=9001", "n=1"})["ret"], 0);
  bag = document("device-64")["bag_prop"];
  EXPECT_EQ(amountOf(9001), -1) << "the empty stack leaves the bag";
}

// ---- the recharge store ----

TEST_F(ServiceTest, AnOrderIsCreditedOnceWithItsFirstChargeBonus) {
  Session s = enter("payer");
  const json packs = request(s, "pay/items")["data"];
  ASSERT_EQ(packs.size(), 6u);
  EXPECT_EQ(request(s, "pay/order", {"item_id=101", "price=599", "sid=1", "platform=SDK_NONE"})["ret"],
            codes::kBadParameter)
      << "only at the pack's own price";
  EXPECT_EQ(request(s, "pay/order", {"item_id=109", "price=6", "sid=1", "platform=SDK_NONE"})["ret"],
            codes::kBadParameter);
  // An order on SDK_NONE waits for no store, so the next poll of the payment credits it.
  const json order = request(s, "pay/order", {"item_id=104", "price=60", "sid=1", "platform=SDK_NONE"});
  ASSERT_EQ(order["ret"], 0);
  EXPECT_EQ(order["data"]["item_id"], 104);
  const double cash = num(document("payer")["info"], "cash");
  json info = request(s, "user/payinfo")["data"];
  EXPECT_EQ(info["cash"], cash + 1200) << "twice the diamonds on the first buy";
  // The pack holds 600. The first buy credits twice that, but the total that counts as paid stays
  // at 600.
  EXPECT_EQ(info["pay_cash_count"], 600);
  EXPECT_EQ(info["vip"], 3);
  EXPECT_EQ(info["firstpay"], 8);
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash + 1200) << "credited once";
  request(s, "pay/order", {"item_id=104", "price=60", "sid=1", "platform=SDK_NONE"});
  // 1200 from the first buy and 600 from this one make 1800.
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash + 1800) << "no bonus the second time";
  EXPECT_EQ(document("payer")["info"]["cash"], cash + 1800);
}

TEST_F(ServiceTest, PaymentFaultModesHoldTheCreditBack) {
  Session s = enter("late");
  const double cash = num(document("late")["info"], "cash");
  // The pack gives 360, doubled to 720 on its first buy. Two polls still see the old purse, and
  // the third sees the credit.
  payPolls_ = kPayCreditLate;
  request(s, "pay/order", {"item_id=105", "price=36", "sid=1", "platform=SDK_NONE"});
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash);
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash);
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash + 720) << "seen from the third poll on";
  payPolls_ = kPayCreditNever;
  request(s, "pay/order", {"item_id=105", "price=36", "sid=1", "platform=SDK_NONE"});
  // The order stays open however often it is asked for; it is held back and not lost.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash + 720);
  payPolls_ = kPayCreditAtOnce;
  // 720 from before plus 360, as this is the pack's second buy and carries no bonus.
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash + 1080) << "the held order is paid in the end";
}

TEST_F(ServiceTest, AStoreReceiptPaysItsOrderOnce) {
  Session s = enter("store");
  const double cash = num(document("store")["info"], "cash");
  const json order = request(s, "pay/order", {"item_id=100", "price=30", "sid=1", "platform=SDK_WEIBO_IOS"});
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash) << "a channel's order waits for its payment";
  // The receipt carries the order's id, and the answer names the pack of that order, here 100.
  const std::string receipt = "receipt-data=order:" + order["data"]["order_id"].get<std::string>();
  const json taken = request(s, "game/appstorepaycall", {receipt, "order_id=A1"});
  EXPECT_EQ(taken["ret"], 0);
  // In this reply itemid stands beside ret and not inside data.
  EXPECT_EQ(taken["itemid"], 100);
  EXPECT_EQ(request(s, "game/appstorepaycall", {receipt, "order_id=A1"})["itemid"], 100) << "a resend, answered alike";
  json info = request(s, "user/payinfo")["data"];
  // 300 once, although the receipt was sent twice.
  EXPECT_EQ(info["cash"], cash + 300);
  EXPECT_EQ(info["vipcard_days"], 30);
  EXPECT_EQ(request(s, "game/googleplaypaycall", {"inapp_purchase_data=nonsense", "inapp_data_signature=x"})["ret"],
            codes::kBadParameter);
  // This purchase names a pack and no order. It is credited all the same, with 720 as the first
  // buy of pack 105.
  EXPECT_EQ(request(s, "game/googleplaypaycall", {"inapp_purchase_data=pack:105", "inapp_data_signature=x"})["itemid"],
            105);
  EXPECT_EQ(request(s, "user/payinfo")["data"]["cash"], cash + 300 + 720);
}

// ---- the activities (devserver/activity_service.h)

TEST_F(ServiceTest, TheWorldLevelBonusWaitsAnHourAfterEachClaimAndChargesByTheClaim) {
  Session s = enter("device-50", 1, "Laggard");
  state_.with([](DevState& st) {
    json& info = st.byLoginId("device-50")->document["info"];
    // Enough of both currencies for the paid claims, so that a refusal further down is not about
    // the purse.
    info["gold"] = 100000;
    info["cash"] = 100;
  });
  json first = request(s, "activity/exp");
  ASSERT_EQ(first["ret"], 0);
  EXPECT_EQ(first["data"]["world_level"], kStandInWorldLevel);
  // A new account's last claim is set some hours back, so there is something to claim at the first
  // look.
  EXPECT_EQ(first["data"]["get_time"], clock_ - kWorldLevelFirstHours * 3600);
  EXPECT_EQ(request(s, "activity/getexp", {"etype=4"})["ret"], codes::kBadParameter);

  const double silver = document("device-50")["info"]["gold"].get<double>();
  json paid = request(s, "activity/getexp", {"etype=2"});
  ASSERT_EQ(paid["ret"], 0) << paid.dump();
  EXPECT_EQ(paid["data"]["use_type"], "gold");
  // The price grows with the waiting time: the silver for one hour times the hours gathered so
  // far.
  EXPECT_EQ(paid["data"]["use_num"], kWorldLevelSilverPerHour * kWorldLevelFirstHours);
  EXPECT_GT(paid["data"]["exp"].get<double>(), 0);
  EXPECT_EQ(document("device-50")["info"]["gold"], silver - kWorldLevelSilverPerHour * kWorldLevelFirstHours);
  // The claim sets the time to now, which is why the next one has to wait for a full hour.
  EXPECT_EQ(request(s, "activity/exp")["data"]["get_time"], clock_);
  // No full hour since: nothing to claim, whatever the purse.
  EXPECT_EQ(request(s, "activity/getexp", {"etype=1"})["ret"], codes::kActivityNothing);
  clock_ += 3600;
  EXPECT_EQ(request(s, "activity/getexp", {"etype=3"})["ret"], 0);
  clock_ += 3600;
  refuseActivity_ = true;
  // The refusal leaves the waiting hour untouched, so the same claim goes through once the mode is
  // off.
  EXPECT_EQ(request(s, "activity/getexp", {"etype=1"})["ret"], codes::kActivityRefused);
  refuseActivity_ = false;
  EXPECT_EQ(request(s, "activity/getexp", {"etype=1"})["ret"], 0);
}

TEST_F(ServiceTest, AnExchangeTakesItsNeedsAcrossStacksAndGivesItsAwardsOnce) {
  Session s = enter("device-51", 2, "Collector");
  // The exchange's id is read from the account itself, so the test follows the record and not a
  // fixed number.
  const json record = document("device-51")["activity"]["exchange"];
  ASSERT_TRUE(record.is_object());
  const std::string id = "id=" + std::to_string(record["id"].get<int>());
  // In order: an unknown exchange, a line below the first, a line past the last, and a line whose
  // needs the bag does not cover.
  struct Case {
    std::vector<std::string> items;
    int ret;
  } refused[] = {{{"id=99", "idx=1"}, codes::kBadParameter},
                 {{id, "idx=0"}, codes::kBadParameter},
                 {{id, "idx=9"}, codes::kBadParameter},
                 {{id, "idx=3"}, codes::kNotEnoughProps}};
  for (const Case& c : refused) EXPECT_EQ(request(s, "activity/exchange", c.items)["ret"], c.ret) << c.items[1];

  // Sums over the stacks, since the pieces taken may come from more than one. The document is
  // fetched again on each call, so it shows the bag as it is then.
  auto amount = [this](int propId) {
    double sum = 0;
    const json doc = document("device-51");
    for (const json& stack : doc["bag_prop"])
      if (stack["prop_id"] == propId) sum += stack["amount"].get<double>();
    return sum;
  };
  const double before = amount(100700);
  json d = request(s, "activity/exchange", {id, "idx=2"})["data"];
  EXPECT_EQ(d["use"], json::array({{{"prop_id", 100301}, {"num", 2}}, {{"prop_id", 100700}, {"num", 4}}}));
  // Four taken, one given: the new stack record in the gains is the whole stack after both.
  EXPECT_EQ(amount(100700), before - 4 + 1);
  bool stackSent = false;
  for (const json& gain : d["items"])
    if (gain["prop_id"] == 100700) stackSent = gain["obj"]["amount"] == before - 4 + 1;
  EXPECT_TRUE(stackSent) << d.dump();
  refuseActivity_ = true;
  EXPECT_EQ(request(s, "activity/exchange", {id, "idx=1"})["ret"], codes::kActivityRefused);
  refuseActivity_ = false;
  // The gift-code exchange still answers from its own place.
  EXPECT_NE(request(s, "activity/cdkey", {"cdkey=abc"})["ret"], codes::kActivityRefused);
}

}  // namespace
}  // namespace devserver
