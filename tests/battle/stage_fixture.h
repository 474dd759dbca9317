/*
 * Joins separately owned screens through lambdas that look up the fixture's pointers when called,
 * so the screens can refer to each other in a circle and be configured in any order. The map, boss
 * and fast screens exist from wire() on, while the battle view is made when BattleEnter first
 * runs. Requests take two ways: those of the battle loop are stored in fights with their
 * callbacks, the others go to the fake transport, where answer() or refuse() replies to the
 * latest. SetUp fills the player's record and wires the seams before the frame is built and the
 * map tab shown.
 */
#pragma once
// The stage screens of the map tab on the real frame layout: the battle view (its loop on a recorded request
// list, so the fights it asks for can be read), the stage map beneath it, the boss attempts and sweep, the fast
// fight and the idle-time report, wired as the battle's builders wire them, with their own requests on the
// frame fixture's fake transport and recorders for what they reach outside.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/boss/boss_attempts.h"
#include "battle/fast/fast_fight.h"
#include "battle/frame_host.h"
#include "battle/map/stage_map.h"
#include "battle/report/outline_popup.h"
#include "battle/view/battle_view.h"
#include "ui/frame/frame_fixture.h"

namespace battletest {

class StageTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    rig.path->SERVER_ADDRESS = "http://game.test/";
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    self()["last_passid"] = 1001;
    self()["boss_num"] = 3;
    self()["buy_boss_num"] = 0;
    self()["fast_fight"] = 0;
    self()["vip"] = 0;
    self()["cash"] = 860;
    // The onFightBoss seam reads this id, so a boss fight started from the frame goes to pass
    // 1005. Without a usable id it would pass 0.
    data()["pve"] = {{"id", 1005}};
    // The callbacks must be in place before wire(), which copies texts into the deps of each
    // screen.
    texts.userInfo = [this] { return userInfo.get(); };
    texts.lan = [this]() -> const MultiLanTables* { return &lan; };
    texts.gameData = [this]() -> const GameData* { return &gameData; };
    texts.playerHead = [](int role, int sex) {
      return "head_icon_" + std::to_string(role) + "_" + std::to_string(sex) + ".png";
    };
    wire();
    build();
    frame->UI_LAYER->setVisible(true);
    frame->ShowNew(kTabMap);
  }
  void TearDown() override {
    // The screens hold lambdas into the frame and into each other, so they go while the frame
    // still stands. The sheets are unloaded after them because the sprite cache is shared and
    // would carry them into the next test.
    fast.reset();
    boss.reset();
    map.reset();
    view.reset();
    for (const char* sheet : {"BattleIcon", "MapIcon", "MonsterIcon", "StageMap"})
      engine::SpriteFrameCache::instance().unloadSheet(sheet);
    FrameTest::TearDown();
  }

  // The view does not exist yet when this runs. The targets lambda answers null until then, but
  // the other lambdas use view unchecked, so they may be called only after enterBattle().
  void wire() {
    map = std::make_unique<StageMap>();
    boss = std::make_unique<BossAttempts>();
    fast = std::make_unique<FastFight>();
    StageMapDeps md;
    md.texts = texts;
    md.mapLayer = [this] { return frame->layers.CommonMapLayer; };
    md.targets = [this]() -> BattleTargets* { return view ? &view->loop().targets : nullptr; };
    md.showBattleView = [this] { view->showBattleView(); };
    md.hideNextFight = [this] { view->hideNextFightLabel(); };
    md.setMapTitle = [this](int pass) { view->setMapTitle(pass); };
    md.onBossChoosed = [this](int pass) { view->onBossChoosed(pass); };
    md.onFarmChoosed = [this](int pass) { boss->onFarmChoosed(pass); };
    md.onMapBuy = [this] { boss->onMapBuy(); };
    map->configure(std::move(md));

    BossDeps bd;
    bd.texts = texts;
    bd.onBossChoosed = [this](int pass) { view->onBossChoosed(pass); };
    bd.showBossNum = [this](double n) { map->showBossNum(n); };
    // Level changes, tasks and cash prompts are recorded and go no further: a test checks the
    // calls, and the player's record keeps its old level.
    bd.SetUserLevelInfo = [this](const json& e) { levelInfos.push_back(e); };
    bd.setMainTaskByIndex = [this](int i) { tasks.push_back("index " + std::to_string(i)); };
    bd.CommonCashNeed = [this] { ++cashNeeds; };
    bd.boxBlessing = [this] { return blessing; };
    boss->configure(std::move(bd));

    FastFightDeps fd;
    fd.texts = texts;
    fd.NextPvepassId = [this] { return view->loop().targets.NextPvepassId; };
    fd.getActivityDay = [this] { return static_cast<int>(day); };
    fd.endFastFightGuide = [this] { ++guideEnds; };
    fd.SetUserLevelInfo = [this](const json& e) { levelInfos.push_back(e); };
    fd.setPreTaskById = [this](int id, int n) { tasks.push_back("pre " + std::to_string(id) + " " + std::to_string(n)); };
    fd.setMainTaskByIndex = [this](int i) { tasks.push_back("index " + std::to_string(i)); };
    fd.CommonCashNeed = [this] { ++cashNeeds; };
    fd.OutlinePopup = [this](const json& d, int pass) {
      reports.push_back({d, pass});
      // What the player holds when the report opens.
      reportCash.push_back(self()["cash"]);
      OutlinePopup(outlineDeps(), "battlefast", d, pass);
    };
    fast->configure(std::move(fd));

    FrameSeams& s = frame->seams;
    s.BattleEnter = [this] { enterBattle(); };
    s.MapEnter = [this] {
      view->showBattleView();
      map->MapEnter();
    };
    s.onBattleMap = [this] {
      view->onBattleMap();
      map->uncover();
    };
    s.onBattleQuick = [this] { fast->onBattleQuick(); };
    s.onFightBoss = [this] { view->onBossChoosed(jsonx::integerOr<int>(data()["pve"], "id", 0)); };
  }

  // The two flags are read when the popup asks for them, so a test can set guideActive or blessing
  // at any time before that.
  OutlineDeps outlineDeps() {
    OutlineDeps d;
    d.texts = texts;
    d.guideActive = [this] { return guideActive; };
    d.boxBlessing = [this] { return blessing; };
    return d;
  }

  // Can run repeatedly: the view and its links are made once and kept, and later calls only give
  // the view a new host. The layer is likewise moved under the map layer only if it is not there
  // already.
  void enterBattle() {
    if (!view) {
      BattleLinks links;
      links.setView(texts);
      // Nothing is sent or answered here. A fight stays pending until a test calls the stored
      // callback, and it does not count in posts(). The time since boot is kept so that the
      // spacing of requests can be checked.
      links.send = [this](const std::string& iface, std::vector<std::string> params, ReplyCallback cb) {
        fights.push_back({iface, std::move(params), std::move(cb), clock.sinceBoot()});
      };
      links.CommonNote = [this](const std::string& t, std::optional<engine::Color3>) { loopNotes.push_back(t); };
      links.BossNumNeed = [this](int type, int pass) { boss->BossNumNeed({type, pass}); };
      view = std::make_unique<BattleView>(texts, links, runLife.token());
      view->shownOverMap = [this] { map->SetMapRichTextNote(false); };
      view->showTitleStrip = [this](bool shown) { frame->layers.CommonTitleLayer->setVisible(shown); };
    }
    // The battle view lies over the stage map in the map tab's layer, as the battle's builders put it.
    if (frame->layers.CommonBattleLayer->getParent() != frame->layers.CommonMapLayer)
      frame->layers.CommonBattleLayer->reparent(frame->layers.CommonMapLayer);
    const BattleViewHost host = frameHost(*frame, *userInfo);
    view->CommonBattleLayerInit(host);
  }

  // The map button of the battle view.
  void openMap() { frame->seams.onBattleMap(); }
  void answer(const json& payload) {
    rig.transport.answerLast(200, json({{"ret", 0}, {"msg", "ok"}, {"data", payload}}).dump());
  }
  // The HTTP status stays 200: the refusal lies in ret alone, and the reply has no data.
  void refuse(int code) { rig.transport.answerLast(200, json({{"ret", code}, {"msg", "no"}}).dump()); }
  // Empty when nothing was posted, so a failed expectation is reported instead of back() being
  // called on an empty list.
  std::string lastUrl() const { return rig.transport.posts.empty() ? "" : rig.transport.posts.back().url; }
  std::string lastBody() const { return rig.transport.posts.empty() ? "" : rig.transport.posts.back().body; }
  size_t posts() const { return rig.transport.posts.size(); }
  bool sentTo(const std::string& iface) const { return lastUrl() == "http://game.test/" + iface; }
  // The text of every label under the popup layer (rich texts lay their runs out as labels), joined.
  std::string popupText() const {
    // The bar after each text keeps neighbouring labels from running together into a false match.
    std::string out;
    if (!popups()) return out;
    uitest::collectNodes(*popups(), [&out](engine::Node& n) {
      if (auto* l = dynamic_cast<engine::Label*>(&n)) out += l->getString() + "|";
    });
    return out;
  }
  engine::Button* popupButton(const std::string& name) const {
    if (!popups()) return nullptr;
    engine::Button* found = nullptr;
    uitest::collectNodes(*popups(), [&](engine::Node& n) {
      if (n.getName() == name) found = dynamic_cast<engine::Button*>(&n);
    });
    return found;
  }
  // A failed ASSERT leaves this helper only; the calling test goes on after it.
  void press(const std::string& popupButtonName) {
    engine::Button* b = popupButton(popupButtonName);
    ASSERT_NE(b, nullptr) << popupButtonName;
    tap(b);
  }
  std::string t(const std::string& key) const { return lan.MultiLan(key); }
  std::string kh(const std::string& key) const { return lan.KHMultiLan(key); }
  json* bagStack(double propId) { return userInfo->getPropByPropid(propId); }
  // One stack of a prop in the bag.
  void giveStack(double id, double propId, double amount) {
    json& bag = data()["bag_prop"];
    bag.push_back({{"id", id}, {"prop_id", propId}, {"amount", amount}});
  }

  FightTexts texts;
  std::unique_ptr<BattleView> view;
  std::unique_ptr<StageMap> map;
  std::unique_ptr<BossAttempts> boss;
  std::unique_ptr<FastFight> fast;
  std::vector<SentRequest> fights;
  std::vector<std::string> loopNotes, tasks;
  std::vector<json> levelInfos;
  std::vector<std::pair<json, int>> reports;
  std::vector<json> reportCash;
  int cashNeeds = 0;
  int guideEnds = 0;
  double day = 3;
  bool guideActive = false;
  bool blessing = false;
};

}  // namespace battletest
