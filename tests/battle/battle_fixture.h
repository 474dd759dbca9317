/*
 * Lets a test step the battle loop by hand and look at everything it did. BattleTest owns the
 * player documents, the screen and the loop; start() builds the loop from them, tick() moves the
 * clock and runs one update, and answer() hands a reply to the newest request. Whatever the loop
 * draws ends up in RecordingScreen, and whatever it sends or calls elsewhere ends up in the
 * fixture's vectors and counters. SentRequest, recordOfRounds and the screen also serve fixtures
 * outside this one.
 */
#pragma once
// The battle loop on the fake clock: a recording battle view, a fake request path whose replies the test
// hands back, and recorders for every slot the loop reaches outside the battle.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "battle/loop/battle_loop.h"
#include "engine/scene/log.h"
#include "ui/ui_fixture.h"

namespace battletest {

using nlohmann::json;

class RecordingScreen : public BattleScreen {
 public:
  explicit RecordingScreen(engine::Node& area) : area_(area) {}
  engine::Node& fightLayer() override { return area_; }
  void setFightBackground(const std::string& frame) override { background = frame; }
  void AddDescContent(const LogEntry& entry) override { log.push_back(entry.plain()); }
  // The returned setter rewrites its line in place. It keeps the index rather than a reference,
  // because later lines can make the vector move its strings; it also holds this, so the screen
  // must outlive the setter.
  CountLabel addLogCountLabel(const std::string& text, float) override {
    log.push_back(text);
    size_t at = log.size() - 1;
    return [this, at](const std::string& t) { log[at] = t; };
  }
  CountLabel showRestCountdown(int seconds) override {
    rest = std::to_string(seconds);
    restShown = true;
    return [this](const std::string& t) { rest = t; };
  }
  // Only the flag is cleared; rest keeps the last text, so a test can still read where the
  // countdown ended.
  void removeRestCountdown() override { restShown = false; }
  void SetFightData(const std::optional<FightData>& values) override { fightData.push_back(values); }
  void hideNextFightLabel() override { ++nextFightHidden; }
  void setMapTitle(int passId) override { titles.push_back(passId); }

  std::vector<std::string> log;
  std::string rest;
  bool restShown = false;
  std::string background;
  std::vector<std::optional<FightData>> fightData;
  int nextFightHidden = 0;
  std::vector<int> titles;

 private:
  engine::Node& area_;
};

struct SentRequest {
  std::string iface;
  std::vector<std::string> params;
  ReplyCallback callback;
  double at = 0;  // boot-clock second it went out
};

// A record of `rounds` rounds with one plain hit each: the playback takes 2 ticks a round, one more to end.
inline json recordOfRounds(int rounds) {
  // Starts as an explicit array, so zero rounds give an empty list rather than a JSON null.
  json b = json::array();
  for (int i = 0; i < rounds; ++i) b.push_back(json::array({{{"k", 0}, {"i", 1}, {"n", 1}, {"o", 1}, {"t", 1}, {"v", -5}}}));
  return {{"a", json::array({json::array({{{"t", 1}, {"i", 1}, {"s", 1}, {"h", 100}, {"m", 50}, {"l", 3}, {"n", "Me"}}}),
                             json::array({{{"t", 4}, {"i", 11}, {"h", 80}, {"m", 0}, {"l", 1}, {"n", "mon"}}})})},
          {"b", b},
          {"s", 1}};
}

// win changes only the field in the data; the record inside is the same for either result and
// depends on rounds alone. With rounds = 3 the playback takes 3 * 2 + 1 = 7 ticks.
inline json fightReply(double num, int rounds, double win = 1) {
  return {{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"wait", 0},
            {"win", win},
            {"status", {{"num", num}, {"wrate", 90}, {"erate", 25}, {"exp", 600}, {"gold", 1200}}},
            {"exp", 10},
            {"gold", 20},
            {"log", recordOfRounds(rounds)}}}};
}

class BattleTest : public uitest::UiTest {
 protected:
  // The loop is not created here, so a test can still change self, pve or lock before it calls
  // start().
  void SetUp() override {
    UiTest::SetUp();
    area = scene->addChild(std::make_unique<engine::Node>());
    screen = std::make_unique<RecordingScreen>(*area);
    self = {{"last_passid", 1001}, {"level", 3}, {"exp", 0}, {"boss_num", 5}, {"regdays", 2}, {"gold", 0}};
    pve = {{"id", 1001}};
    engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
  }
  // The loop is destroyed while the screen and scene it refers to still exist. The log sink
  // captures this fixture, so it must be removed before the fixture goes away.
  void TearDown() override {
    loop.reset();
    engine::setLogSink({});
    UiTest::TearDown();
  }

  BattleLinks links() {
    BattleLinks l;
    l.send = [this](const std::string& iface, std::vector<std::string> params, ReplyCallback cb) {
      sent.push_back({iface, std::move(params), std::move(cb), clock.sinceBoot()});
    };
    // Reads the member at each call, so a test can set or release the lock while the loop is
    // running.
    l.NetWorkLock = [this] { return lock; };
    l.setSDKEvent = [this](const std::string& e) { events.push_back(e); };
    l.CommonNote = [this](const std::string& t, std::optional<engine::Color3> c) { notes.push_back({t, c}); };
    // Adding the bool counts only the calls that switch the note on; switching it off leaves the
    // number as it is.
    l.setHeroTNote = [this](bool on) { heroNote += on; };
    l.setMailNote = [this](bool on) { mailNote += on; };
    l.HeroLayerInit = [this] { ++heroInit; };
    l.newTaskDay = [this] { ++taskDays; };
    l.SetUserLevelInfo = [this](const json& e) { levelInfos.push_back(e); };
    l.addProp = [this](const json& items) {
      gains.push_back(items);
      return false;
    };
    l.setMainTaskByType = [this](int t) { calls.push_back("type " + std::to_string(t)); };
    l.setMainTaskByIndex = [this](int i) { calls.push_back("index " + std::to_string(i)); };
    l.setPreTaskById = [this](int id, int n) { calls.push_back("pre " + std::to_string(id) + " " + std::to_string(n)); };
    l.OutlinePopup = [this](const json& off, int pass) { offline.push_back({off, pass}); };
    l.showSuspendSpinner = [this] { ++spinners; };
    l.logoutAndRestart = [this] { ++logouts; };
    return l;
  }

  BattleLoop& start() {
    FightTexts texts;
    texts.lan = [this] { return &lan; };
    texts.gameData = [this] { return &gameData; };
    loop = std::make_unique<BattleLoop>(*screen, texts, links(), lifetime.token());
    // The loop receives pointers to the fixture's own documents, so both must stay in place for as
    // long as it runs.
    loop->start(&self, &pve);
    return *loop;
  }

  // One second on the clocks, then one tick (the loop's own timer is not stepped here).
  void tick(double seconds = 1) {
    clock.advance(seconds);
    loop->UpdateBattleTime();
  }
  // Answers the newest request.
  void answer(const json& reply) {
    ASSERT_FALSE(sent.empty());
    // The callback is copied out first because it may send another request, which grows the vector
    // and would move the stored one during its own call.
    ReplyCallback cb = sent.back().callback;
    cb(reply);
  }
  // Ticks until a request goes out (at most `limit` ticks); the number of ticks taken.
  int ticksToRequest(int limit = 200) {
    // Counts from one: a request sent during the third tick returns 3. If none goes out within the
    // limit the result is -1, which no successful run can give.
    size_t before = sent.size();
    for (int i = 1; i <= limit; ++i) {
      tick();
      if (sent.size() > before) return i;
    }
    return -1;
  }
  bool logHas(const std::string& text) const {
    for (const auto& line : screen->log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  engine::Node* area = nullptr;
  std::unique_ptr<RecordingScreen> screen;
  engine::Lifetime lifetime;
  std::unique_ptr<BattleLoop> loop;
  json self, pve;
  bool lock = false;
  std::vector<SentRequest> sent;
  std::vector<std::string> events, calls, logLines;
  std::vector<std::pair<std::string, std::optional<engine::Color3>>> notes;
  int heroNote = 0, mailNote = 0, heroInit = 0, taskDays = 0, spinners = 0, logouts = 0;
  std::vector<json> levelInfos, gains;
  std::vector<std::pair<json, int>> offline;
};

}  // namespace battletest
