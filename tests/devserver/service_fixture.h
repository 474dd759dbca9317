/*
 * Builds a fresh GameService for each test and talks to it in process. The helpers stack up: enter
 * logs in and creates a character through request, request adds the session's number and token,
 * call signs the items and parses the answer, and raw hands the body to the service. Tests steer
 * the service through the fixture's fields, which its configuration reads through callbacks.
 */
#pragma once
// The game service without HTTP, on a clock the test moves: signed calls, logins, entering the game with a new
// character, fights, and the accounts' documents.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "devserver/game_service.h"
#include "devserver/pay_service.h"
#include "devserver/reply_fixtures.h"
#include "devserver/signed_form.h"
#include "devserver_paths.h"

namespace devserver {

using nlohmann::json;

inline constexpr const char* kKey = "test-key";

class ServiceTest : public ::testing::Test {
 protected:
  // What a client keeps between calls. Pass it by reference: a copy would go on with numbers the
  // original also uses.
  struct Session {
    std::string token;
    int64_t next = 2;  // the login was request 1
  };

  void SetUp() override {
    ReplyFixtures fixtures(testing::fixturesDir());
    auto player = fixtures.load("player/new_player");
    ASSERT_TRUE(player) << "player fixture missing under " << fixtures.directory();
    std::string error;
    data_ = GameDataIndex::fromResources(testing::resourcesDir(), &error);
    ASSERT_TRUE(data_.loaded()) << error;
    ServiceConfig config;
    config.signKey = kKey;
    // The callbacks read the fields at each call, so a test can move the clock or switch a refusal
    // on after the service is built.
    config.now = [this] { return clock_; };
    config.arenaRefusal = [this] { return refuseArena_; };
    config.payCreditAfterPolls = [this] { return payPolls_; };
    config.activityRefusal = [this] { return refuseActivity_; };
    // Comes after the defaults, so an override wins, and before the service is built from the
    // configuration.
    configure(config);
    service_ = std::make_unique<GameService>(config, state_, fixtures, data_, *player);
    service_->setAddresses(4001, 4002);
  }

  // A fixture's own settings of the service, over the ones above.
  virtual void configure(ServiceConfig&) {}

  HttpAnswer raw(ServerRole server, const std::string& iface, const std::string& body) {
    return service_->handle(server, iface, body, clientClock_);
  }

  // Expects status 200 even for a refusal, which is told by ret in the body. Pass another key to
  // sign the body with one the service does not hold.
  json call(ServerRole server, const std::string& iface, std::vector<std::string> items,
            const std::string& key = kKey) {
    HttpAnswer answer = raw(server, iface, buildSignedBody(key, iface, std::move(items)));
    EXPECT_EQ(answer.status, 200) << iface << ": " << answer.body;
    // Parsing without exceptions turns bad text into a discarded value, which fails the object
    // check below and shows the body.
    json reply = json::parse(answer.body, nullptr, false);
    EXPECT_TRUE(reply.is_object()) << answer.body;
    return reply;
  }

  json loginReply(const std::string& account, int64_t number = 1) {
    return call(ServerRole::Login, "game/login",
                {"game=tavul", "token=" + account, "platform=SDK_NONE", "request_num=" + std::to_string(number)});
  }

  Session login(const std::string& account) {
    json reply = loginReply(account);
    EXPECT_EQ(reply["ret"], 0);
    return {reply["data"]["token"].get<std::string>(), 2};
  }

  // The number goes up with each call, whether the reply is a success or a refusal.
  json request(Session& s, const std::string& iface, std::vector<std::string> items = {}) {
    items.push_back("request_num=" + std::to_string(s.next++));
    items.push_back("token=" + s.token);
    return call(ServerRole::Game, iface, std::move(items));
  }

  // Follows the order of a client's start: login, main, the user's record, then the choice of
  // role. The name is built from the account unless one is given, so two accounts do not share a
  // name.
  Session enter(const std::string& account, int role = 1, const std::string& name = "") {
    Session s = login(account);
    EXPECT_EQ(request(s, "game/main", {"sid=1", "device_info=desk top"})["ret"], 0);
    EXPECT_EQ(request(s, "user/info")["ret"], 0);
    json made = request(s, "user/rolesex",
                        {"role=" + std::to_string(role), "sex=2", "name=" + (name.empty() ? "Hero_" + account : name)});
    EXPECT_EQ(made["ret"], 0) << made.dump();
    return s;
  }

  json fight(Session& s, int pass = 1001, bool boss = false) {
    clock_ += 31;  // one fight cycle later, as the client asks
    return request(s, "pve/fight", {"id=" + std::to_string(pass), std::string("boss=") + (boss ? "1" : "0")});
  }

  // Returns a copy: changes to it do not reach the account. Use state_.with to write.
  json document(const std::string& account) {
    return state_.with([&](DevState& st) { return st.byLoginId(account)->document; });
  }

  double clock_ = 1700000000;
  std::optional<double> clientClock_;  // the client's game clock each request carries; none as without a time scale
  bool refuseArena_ = false;
  int payPolls_ = kPayCreditAtOnce;
  bool refuseActivity_ = false;
  SharedState state_;
  GameDataIndex data_;
  // Declared last, so it is destroyed first, while the state and game data it was built on still
  // exist.
  std::unique_ptr<GameService> service_;
};

}  // namespace devserver
