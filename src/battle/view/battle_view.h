#pragma once
// The battle view of main tab 2: the fight area with the fighter widgets, the battle log beneath it, the name
// of the idle stage, the red next-fight line, the captions of the frame's battle buttons, a chat button and the
// statistics panel. It is set up once per login (`BattleEnter`), lies over the stage map of the same tab and
// starts the idle battle loop, which, with the playback, writes into it through BattleScreen.
//
// The log keeps at most 21 entries; when old entries leave, the others move up by what left, so the running
// position stays within the log's own height however many hours are played.
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "battle/loop/battle_loop.h"
#include "battle/loop/battle_screen.h"
#include "engine/layout/layout_reader.h"

namespace engine {
class Label;
class Layer;
class ScrollView;
class Sprite;
}  // namespace engine

inline constexpr size_t kBattleLogKept = 21;
inline constexpr float kBattleLogWidth = 575;
inline constexpr float kBattleLogContentWidth = 585;
// The lightest tone of the log's parchment board: every colour of the log (the item grades, the sides' names,
// the damage) is drawn in a variant dark enough to read on it, of the same hue.
inline constexpr engine::Color3 kLogParchment{172, 150, 116};

// What the view takes from the main frame and the player document.
struct BattleViewHost {
  engine::Node* battleLayer = nullptr;     // the frame's `mBattleLayer` (CommonBattleLayer)
  engine::Node* fightDataLayer = nullptr;  // the frame's statistics panel `mFightDataLayer`
  engine::Node* mapButton = nullptr;       // `mBattleMapButton`, `mFightBossButton`, `mBattleSetButton`,
  engine::Node* bossButton = nullptr;      // `mBattleFastFightButton`: the captions go under them
  engine::Node* setButton = nullptr;
  engine::Node* quickButton = nullptr;
  nlohmann::json* userSelfInfo = nullptr;    // UserSelfInfo
  nlohmann::json* userActiveInfo = nullptr;  // UserActiveInfo (may be null)
  nlohmann::json* pveInfo = nullptr;         // UserPveInfo
  std::function<void()> onMainTalk;
};

class BattleView : public engine::LayoutOwner, public BattleScreen {
 public:
  BattleView(FightTexts texts, BattleLinks links, engine::LifetimeToken runToken);
  ~BattleView() override;

  // BattleEnter / CommonBattleLayerInit: the one-time set-up; a second call does nothing.
  void CommonBattleLayerInit(const BattleViewHost& host);
  // The chat button on the battle view, which carries the chat's unread mark like the home tab's one.
  engine::Node* talkButton() const { return BattleTalkButton_; }
  bool setUp() const { return setUp_; }

  // ---- BattleScreen
  engine::Node& fightLayer() override { return *mFightLayer; }
  void setFightBackground(const std::string& frame) override;
  void AddDescContent(const LogEntry& entry) override;
  CountLabel addLogCountLabel(const std::string& text, float fontSize) override;
  CountLabel showRestCountdown(int seconds) override;
  void removeRestCountdown() override;
  void SetFightData(const std::optional<FightData>& values) override;
  void hideNextFightLabel() override;
  void setMapTitle(int passId) override;

  // A node appended to the log, taking `height` of it.
  void AddDescContent(std::unique_ptr<engine::Node> content, float height);
  // The next-fight line, shown with a text (a queued boss or arena challenge).
  void showNextFight(const std::string& text);

  int getActivityDay() const;
  // Button handlers of the frame's battle buttons.
  void onBattleCount();
  void onBattleMap();
  // The view shown again over the stage map, without the title strip (the tab's entry, a pass or boss choice).
  void showBattleView();
  // Queues the boss fight of a pass for the loop's next request (named in a note and on the next-fight line),
  // or, with no boss attempt left, offers attempts.
  void onBossChoosed(int passId);

  BattleLoop& loop() { return *loop_; }
  std::optional<double> ExpPerHour;
  float CurrentPosition = 0;
  float logHeight() const { return logHeight_; }
  const std::deque<std::pair<engine::Node*, float>>& ShowedRichTex() const { return shown_; }
  engine::Node* BattleDescLayer() const { return descLayer_; }
  engine::ScrollView* BattleDescScrollView() const { return descView_; }
  engine::Label* BattleMapTitle() const { return mBattleMapName; }
  engine::Label* NextFightLabel() const { return mNextFightLabel; }
  engine::Node* FightDataLayer() const { return fightData_; }
  engine::Label* dataLabel(int row) const { return mFightData[row - 1]; }
  engine::Label* mFightDesc7 = nullptr;
  // Shows or hides the title strip above the stage map (the frame's CommonTitleLayer).
  std::function<void(bool shown)> showTitleStrip;
  // Called whenever the view is shown again over the stage map (which then hides its header note).
  std::function<void()> shownOverMap;

 private:
  std::string text(const std::string& key) const { return texts_.text(key); }
  // The player record and the activity record; null while the player document is not there.
  nlohmann::json* selfRecord() const;
  const nlohmann::json* activityRecord() const;
  void BattleDescInit();
  void nextLevelLine();

  FightTexts texts_;
  engine::LifetimeToken runToken_;
  std::unique_ptr<BattleLoop> loop_;
  BattleLinks links_;
  bool setUp_ = false;
  BattleViewHost host_;

  engine::Node* mFightLayer = nullptr;
  engine::Node* mBattleDescScrollLayer = nullptr;
  engine::Label* mBattleMapName = nullptr;
  engine::Label* mNextFightLabel = nullptr;
  engine::Node* mSpBtnTalkout = nullptr;
  engine::Sprite* fight_map = nullptr;
  engine::Label* mBattleMapLabel = nullptr;
  engine::Label* mFightBossLabel = nullptr;
  engine::Label* mBattleSetLabel = nullptr;
  engine::Label* mBattleQuickLabel = nullptr;
  engine::Node* mFightDataRows = nullptr;
  engine::Label* mFightDesc[6] = {};
  engine::Label* mFightData[6] = {};
  engine::Node* fightData_ = nullptr;
  float logHeight_ = 0;
  engine::Node* descLayer_ = nullptr;
  engine::ScrollView* descView_ = nullptr;
  std::deque<std::pair<engine::Node*, float>> shown_;
  std::optional<double> ShowedFightData_[6];
  engine::WeakHandle<engine::Node> restNumber_;
  engine::WeakHandle<engine::Node> restText_;
  engine::Node* BattleTalkButton_ = nullptr;
};
