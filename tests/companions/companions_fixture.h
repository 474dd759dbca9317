#pragma once
// The companion screens attached to the real main frame over the item screens, on a warrior of level 32 with
// three companions (the second one fighting), a skill list and both skill sets; requests are recorded and
// answered by hand.
#include <gtest/gtest.h>

#include <string>

#include "companions/companions_builders.h"
#include "companions/roster/hero_page.h"
#include "companions/skills/skill_layer.h"
#include "items/screens_fixture.h"
#include "ui/frame/tab_switch.h"

namespace companiontest {

using nlohmann::json;

inline json companionRecord(int id, int status, int stars = 0) {
  return {{"id", id},
          {"status", status},
          {"star_level", stars},
          {"star_exp", 0},
          {"skill", json::array({101, 102})},
          {"attr", {{"str", 0}, {"int", 0}, {"agi", 0}, {"sta", 0}}},
          {"extra", json::object()},
          {"aura", {0, 0, 0}}};
}

class CompanionsTest : public screentest::ItemScreensTest {
 protected:
  void SetUp() override {
    ItemScreensTest::SetUp();
    wireCompanionScreens(companions, *frame, frame->deps(), [] { return nullptr; });
    connectCompanionTabView(*userAttr, companions.hero);
  }
  json document() override {
    json doc = ItemScreensTest::document();
    json& d = doc["data"];
    d["info"]["pve_skill"] = {101, 102};
    d["info"]["pvp_skill"] = {103};
    d["info"]["hero_star"] = {{"hero_11", 2}};
    d["skill"] = json::array({{{"id", 101}, {"level", 3}, {"master", 0}}, {{"id", 102}, {"level", 1}}});
    d["hero"] = json::array({companionRecord(11, 0), companionRecord(12, 1, 3), companionRecord(13, 0)});
    d["equip"]["hero_11"] = json::array();
    d["equip"]["hero_12"] = json::array();
    d["equip"]["hero_13"] = json::array();
    return doc;
  }
  json& self() { return *userInfo->userSelfInfo(); }
  void setLevel(double level) { self()["level"] = level; }
  SkillLayer& skills() { return companions.skills; }
  HeroPage& page() { return companions.hero; }
  void openSkills() {
    frame->ShowNew(kTabSkill);
    frame_();
  }
  void openHeroes() {
    frame->ShowNew(kTabHero);
    frame_();
  }
  std::string lastBody(const std::string& key) const { return lastItem(key); }

  CompanionScreens companions;
};

}  // namespace companiontest
