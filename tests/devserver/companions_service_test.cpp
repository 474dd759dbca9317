// The stand-in game server's skill sets, skill level-up and companion switch: what each changes in the account's
// document, and the refusals a client that skipped its own checks would meet.
#include "devserver/companions_service.h"

#include <gtest/gtest.h>

#include "devserver/game_service.h"
#include "devserver_paths.h"

namespace {

using namespace devserver;
using nlohmann::json;

// Calls the skill and companion requests directly on an account built anew for each test. At level
// 16 the player has two skill slots open, and the books lie in two stacks, 2 and 4, which together
// pay for exactly three level-ups of skill 101 at 1, 2 and 3 books.
class CompanionsService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    data = GameDataIndex::fromResources(devserver::testing::resourcesDir(), &error);
    ASSERT_TRUE(data.loaded()) << error;
    // state owns the account and a merely points into it, so a must not be used beyond state's
    // life.
    a = &state.create("player", 7);
    a->document = {{"info", {{"uid", a->uid}, {"role", 1}, {"level", 16}, {"pve_skill", {101}}, {"pvp_skill", {101}}}},
                   {"skill", json::array({{{"id", 101}, {"level", 1}, {"master", 0}}})},
                   {"bag_prop", json::array({{{"id", 5}, {"prop_id", kSkillBookId}, {"amount", 2}},
                                             {{"id", 6}, {"prop_id", kSkillBookId}, {"amount", 4}}})},
                   {"hero", json::array({{{"id", 11}, {"status", 1}}, {{"id", 12}, {"status", 0}}, {{"id", 13}, {"status", 0}}})}};
  }
  json call(const std::string& iface, std::vector<std::pair<std::string, std::string>> items) {
    SignedForm form;
    for (auto& [k, v] : items) form.items.push_back({k, v});
    return companionRequest(*a, data, iface, form);
  }
  json& self() { return a->document["info"]; }

  DevState state;
  GameDataIndex data;
  Account* a = nullptr;
};

TEST_F(CompanionsService, ASetIsCheckedAgainstTheClassTheLevelAndTheOpenSlots) {
  // The rows run in order on one account. Only the first two succeed, so what they stored is what
  // the checks after the loop find. A repeated id is refused with the code for too many skills,
  // even though two ids would fit the two slots.
  struct Case {
    const char* set;
    const char* ids;
    int ret;
  } cases[] = {
      {"1", "102,101", 0},
      {"2", "", 0},
      {"1", "101,102,103", companion_codes::kTooManySkills},  // two slots open at level 16
      {"1", "101,101", companion_codes::kTooManySkills},
      {"1", "201", companion_codes::kNotYourSkill},
      {"1", "105", companion_codes::kSkillLocked},  // level 20
      {"1", "999", companion_codes::kNotYourSkill},
      {"3", "101", codes::kBadParameter},
      {"1", "101,", codes::kBadParameter},
  };
  for (const Case& c : cases) {
    json before = self();
    json reply = call("hero/skill", {{"t", c.set}, {"s", c.ids}});
    EXPECT_EQ(reply["ret"], c.ret) << c.set << " " << c.ids;
    // Successful rows are meant to change the info, so only refusals are compared with the copy.
    if (c.ret != 0) {
      EXPECT_EQ(self(), before) << c.ids;
    }
  }
  // The ids are kept in the order sent, 102 before 101. An empty list is valid and clears the set,
  // unlike a list with a trailing comma.
  EXPECT_EQ(self()["pve_skill"], json({102, 101}));
  EXPECT_EQ(self()["pvp_skill"], json::array());
  // Skill 103 is accepted alone at this level, so the three-skill row above failed on the number
  // of slots and not on a locked skill.
  EXPECT_EQ(call("hero/skill", {{"t", "1"}, {"s", "103"}})["data"], json({{"t", 1}, {"s", {103}}}));
}

TEST_F(CompanionsService, ALevelUpTakesTheBooksAcrossStacksAndStopsAtThePlayersLevel) {
  json reply = call("skill/levelup", {{"id", "101"}});
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(reply["data"]["use_num"], 1);
  EXPECT_EQ(reply["data"]["skill"]["level"], 2);
  // Level 2 to 3 costs 2: the first stack's last book and one of the second.
  reply = call("skill/levelup", {{"id", "101"}});
  ASSERT_EQ(reply["ret"], 0);
  // The first stack went 2, 1, 0 and was removed, so index 0 is now the second stack, down from 4
  // to 3.
  ASSERT_EQ(a->document["bag_prop"].size(), 1u);
  EXPECT_EQ(a->document["bag_prop"][0]["amount"], 3);
  EXPECT_EQ(call("skill/levelup", {{"id", "101"}})["ret"], 0);  // costs 3
  // Skill 101 is now at level 4, well below the player's 16, so the empty bag is the only
  // obstacle.
  EXPECT_EQ(call("skill/levelup", {{"id", "101"}})["ret"], companion_codes::kNoBooks);

  // A skill without a record starts at 1 and gets one.
  EXPECT_TRUE(a->document["bag_prop"].empty()) << "the emptied stacks left the bag";
  // Plenty of books, so that none of the refusals below can come from a lack of them.
  a->document["bag_prop"].push_back({{"id", 7}, {"prop_id", kSkillBookId}, {"amount", 100}});
  reply = call("skill/levelup", {{"id", "102"}});
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(a->document["skill"].size(), 2u);
  // Skill 102 has reached level 2 as well, so the player's level would also stop it; the answer
  // shows that the unlock level is checked first.
  self()["level"] = 2;
  EXPECT_EQ(call("skill/levelup", {{"id", "102"}})["ret"], companion_codes::kSkillLocked);
  // Equal levels are enough to refuse: skill 101 stands at 4 and may not pass the player's 4.
  self()["level"] = 4;
  EXPECT_EQ(call("skill/levelup", {{"id", "101"}})["ret"], companion_codes::kSkillAtLevel);
  // With level 50 and books to spare, what remains is that skill 110 itself cannot be levelled.
  self()["level"] = 50;
  EXPECT_EQ(call("skill/levelup", {{"id", "110"}})["ret"], companion_codes::kCannotLevel);
}

TEST_F(CompanionsService, OneCompanionFightsAndALockedOneCannot) {
  json reply = call("hire/status", {{"hero", "12"}, {"status", "1"}});
  EXPECT_EQ(reply["ret"], companion_codes::kCompanionLocked) << "companion 2 opens at level 20";
  self()["level"] = 20;
  reply = call("hire/status", {{"hero", "12"}, {"status", "1"}});
  ASSERT_EQ(reply["ret"], 0);
  EXPECT_EQ(reply["data"], json({{"hero", 12}, {"status", 1}}));
  // A reference into the account's document, so the checks below see each later request's changes
  // without fetching it again.
  const json& heroes = a->document["hero"];
  // Sending companion 12 to fight also withdrew 11, which had status 1 at the start.
  EXPECT_EQ(heroes[0]["status"], 0);
  EXPECT_EQ(heroes[1]["status"], 1);
  // A fighting companion can be withdrawn without naming another in its place.
  EXPECT_EQ(call("hire/status", {{"hero", "12"}, {"status", "0"}})["ret"], 0);
  EXPECT_EQ(heroes[1]["status"], 0);
  EXPECT_EQ(call("hire/status", {{"hero", "14"}, {"status", "1"}})["ret"], companion_codes::kNoSuchCompanion);
  EXPECT_EQ(call("hire/status", {{"hero", "11"}, {"status", "2"}})["ret"], codes::kBadParameter);
}

}  // namespace
