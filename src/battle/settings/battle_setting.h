#pragma once
// The battle settings popup: six switches saved on the server with "user/setting". The player record's
// `setting` list holds the ids of the switches that are on; the client itself acts only on 201, which switches
// the chat off (the chat's `getCanTalk` reads the same list, so a save takes effect at once). The popup is built on its first
// opening and afterwards shown and hidden; its marks are its only state between opening and saving, and the saved
// truth is the player's list, replaced by the server's list on each successful save.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

inline constexpr int ICON_MAX = 6;
// Toggle i (1-based) has the id ICON_TABLE[i - 1].
inline constexpr std::array<int, ICON_MAX> ICON_TABLE = {101, 102, 103, 104, 105, 201};

using SettingMarks = std::array<bool, ICON_MAX>;

// The marks of a setting list: toggle i on when its id occurs (absent, null or no list: all off; other ids
// ignored).
SettingMarks settingMarksOf(const nlohmann::json& settingList);
// The one parameter of "user/setting": "ids=" and the ids of the marked toggles in toggle order, joined by ",".
std::string settingIdsParameter(const SettingMarks& marks);
// The same ids as a setting list, as the player record keeps it.
nlohmann::json settingListOf(const SettingMarks& marks);

struct BattleSettingDeps {
  // `UserSelfInfo`: the player record whose `setting` list is read and replaced.
  std::function<nlohmann::json*()> userSelfInfo;
};

class BattleSetting : public engine::LayoutOwner {
 public:
  BattleSetting();
  void configure(BattleSettingDeps deps) { deps_ = std::move(deps); }

  // `BattleSettingEnter`: the first call builds the popup, every call shows it with the saved list's marks.
  void BattleSettingEnter();
  void BattleSettingExit();
  void mBattleSettingIconClick(engine::Node& sender);
  void onBattleSettingSave(engine::Node& sender);
  void onBattleSettingCancel(engine::Node& sender);

  bool built() const { return built_; }
  bool shown() const;
  SettingMarks marks() const;
  engine::Node* popupRoot() const { return root_.get(); }

  std::array<engine::Node*, ICON_MAX> mBattleSettingChoose{};
  std::array<engine::Button*, ICON_MAX> mBattleSettingIcon{};
  engine::Label* mTitleGameSetting = nullptr;
  engine::Label* mDesc = nullptr;
  engine::Label* mDesc2 = nullptr;
  engine::Label* mDesc3 = nullptr;
  engine::Label* mDesc4 = nullptr;
  engine::Button* mDesc5 = nullptr;
  engine::Button* mDesc6 = nullptr;
  std::array<engine::Label*, 4> mColor{};

 private:
  void saved(const nlohmann::json& reply, const SettingMarks& sent);

  BattleSettingDeps deps_;
  bool built_ = false;
  engine::WeakHandle<engine::Node> root_;
  engine::Lifetime life_;
};
