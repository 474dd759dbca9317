#pragma once
// The guild page on the real frame layout: the frame fixture's player (uid 100234, level 32, 860 diamonds), the
// guild's screens wired as the builders wire them, with recorders for the hooks into the rest of the client, a
// countdown registry on the director's scheduler, and record builders for the replies.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite_frames.h"
#include "engine/widgets/edit_box.h"
#include "guild/guild_builders.h"
#include "ui/frame/frame_fixture.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"

namespace guildtest {

using nlohmann::json;

inline constexpr int64_t kMe = 100234;

inline json member(int64_t uid, const std::string& name, int position, double power = 1000, double online = 0,
                   double level = 30) {
  return {{"uid", uid},           {"name", name},     {"level", level},        {"power", power},
          {"position", position}, {"online", online}, {"contribution", 120},   {"total_contribution", 480},
          {"role", 1 + uid % 3},  {"sex", 1},         {"union_battle_team", 0}};
}

inline json boss(int status, int type = 1, double count = 30, double inspire = 0, double num = 0, double hp = 250000) {
  return {{"id", 1},      {"status", status}, {"hp", hp},  {"inspire", inspire},
          {"type", type}, {"count", count},   {"num", num}};
}

// A guild of `level` whose members are the given ones (the player among them, unless left out).
inline json guildRecord(std::vector<json> members, double level = 1, json bossRecord = boss(0), int signin = 0) {
  json info = {{"id", 5001}, {"name", "Iron Wolves"},   {"level", level},
               {"exp", 250}, {"count", members.size()}, {"announcement", "Sign in every day."},
               {"power", 0}};
  return {{"info", info}, {"member", members}, {"boss", bossRecord}, {"signin", signin}};
}

inline json recommend(int n) {
  json list = json::array();
  for (int i = 1; i <= n; ++i)
    list.push_back({{"id", 6000 + i}, {"name", "Guild " + std::to_string(i)}, {"level", 1 + i % 3}, {"count", i}});
  return list;
}

class GuildTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    screens = std::make_unique<GuildScreens>();
    GuildDeps& d = screens->context.deps;
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    // The shipped configuration (its edition "VEX" sizes the war's bracket).
    d.config = [this]() -> const GameConfig* { return &config; };
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    d.ShowNew = [this](int tab) { frame->ShowNew(tab); };
    d.setButtonNote = [this](engine::Node& button, bool show) { marks[button.getName()] = show; };
    d.timeDown = [this] { return &timeDown; };
    d.setMainTaskByIndex = [this](int i) { mainTasks.push_back(i); };
    d.setPreTaskById = [this](int id, int) { preTasks.push_back(id); };
    d.CommonCashNeed = [this] { ++cashNeeds; };
    d.SetHomeUserInfo = [this] { ++homeRedraws; };
    d.onPlayerDetailClick = [this](engine::Node& b) { details.push_back(b.getName()); };
    connectGuildScreens(*screens);
    screens->context.page.CommonCreateShopPopup = [this](int type) { shops.push_back(type); };
    FamilyLayer* tab = &screens->tab;
    frame->seams.FamilyInfo = [tab](std::function<void()> open) { tab->fetchFamilyInfo(std::move(open)); };
    frame->seams.FamilyEnter = [tab] { tab->FamilyEnter(); };
    frame->seams.FamilyExit = [tab] { tab->FamilyExit(); };
    build();
    frame->UI_LAYER->setVisible(true);
    timeDown.InitTimeDownSchedule({{"server_time", 1798316104}, {"server_time_zone", "2026-12-26 20:15:04"}},
                                  engine::director().scheduler());
  }
  void TearDown() override {
    screens.reset();
    engine::SpriteFrameCache::instance().unloadSheet("Guild");
    FrameTest::TearDown();
  }

  void answer(const json& reply) { rig.transport.answerLast(200, reply.dump()); }
  void ok(const json& data) { answer({{"ret", 0}, {"msg", "ok"}, {"data", data}}); }
  std::string lastUrl() const { return rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.back().body; }
  size_t posts() const { return rig.transport.posts.size(); }
  bool lastIs(const std::string& iface) const { return posts() && lastUrl() == "http://game.test/" + iface; }
  // The guild button, then the "union/info" reply with the record.
  void openGuild(const json& record) {
    frame->nav.onFamilyClick();
    ASSERT_TRUE(lastIs("union/info"));
    ok(record);
    ASSERT_TRUE(shown(kTabFamily));
  }
  // A node of the frame layout or of the guild's own page layouts.
  engine::Node* node(const std::string& name) const {
    if (engine::Node* n = frame->node(name)) return n;
    for (const engine::NodeTable* owner :
         {static_cast<const engine::NodeTable*>(&screens->tab), static_cast<const engine::NodeTable*>(&screens->find),
          static_cast<const engine::NodeTable*>(&screens->boss)})
      if (engine::Node* n = owner->node(name)) return n;
    return nullptr;
  }
  // The first node of the running scene with that name (list rows, their buttons).
  engine::Node* named(const std::string& name) const {
    engine::Node* found = nullptr;
    uitest::collectNodes(*scene, [&](engine::Node& n) {
      if (!found && n.getName() == name) found = &n;
    });
    return found;
  }
  GuildContext& ctx() { return screens->context; }
  json& record() { return ctx().record.UserFamilyInfo; }
  std::string text(const std::string& key) const { return lan.MultiLan(key); }
  // Whether a floating note with the key's text is on screen (notes start on the next frame).
  bool noted(const std::string& key) {
    run(0.05);
    return uitest::labelWithText(*scene, text(key)) != nullptr;
  }
  engine::Label* label(const std::string& name) const { return dynamic_cast<engine::Label*>(node(name)); }
  // The texts of the labels under a node (a rich text's runs among them), joined.
  static std::string shownText(engine::Node& root) {
    std::string out;
    uitest::collectNodes(root, [&](engine::Node& n) {
      if (auto* l = dynamic_cast<engine::Label*>(&n)) out += l->getString();
    });
    return out;
  }
  bool popupsShow(const std::string& text) const {
    return popups() && shownText(*popups()).find(text) != std::string::npos;
  }
  std::string labelText(const std::string& name) const {
    engine::Label* l = label(name);
    return l ? l->getString() : "<none>";
  }
  engine::Button* popupButton(const std::string& caption) const {
    return popups() ? uitest::buttonTitled(*popups(), caption) : nullptr;
  }
  engine::Node* popupNamed(const std::string& name) const {
    engine::Node* found = nullptr;
    if (popups())
      uitest::collectNodes(*popups(), [&](engine::Node& n) {
        if (!found && n.getName() == name) found = &n;
      });
    return found;
  }
  // Every popup away (error popups of refused requests included), so taps reach the page again.
  void closePopups() {
    if (popups()) popups()->removeAllChildren();
  }
  void type(const std::string& text) {
    auto* box = dynamic_cast<engine::EditBox*>(popupNamed("guild_input"));
    ASSERT_NE(box, nullptr);
    box->setText(text);
  }
  size_t openPopups() const { return popups() ? popups()->getChildrenCount() : 0; }

  TimeDown timeDown;
  std::unique_ptr<GuildScreens> screens;
  std::map<std::string, bool> marks;
  std::vector<int> mainTasks, preTasks, shops;
  std::vector<std::string> details;
  int cashNeeds = 0;
  int homeRedraws = 0;
};

}  // namespace guildtest
