#pragma once
// The home tab's quest-gift popup: the gift list made from the login quests (one row per quest gift, done ones
// first), the activity banner carousel above it and the gift-code exchange. The popup's state and handlers are
// the home tab's (HomeLayer, home_layer.h); this file holds the gift entries, the row and the rules they follow.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/layout/layout_reader.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class GameData;
class MultiLanTables;

// Quest kinds of the quest table that only the quest gifts know (the task model names 3 to 7).
inline constexpr int QUEST_TYPE_MARK = 1;  // login days
inline constexpr int QUEST_TYPE_OPEN = 2;  // login days

// One entry of the gift list, made from one quest record of the player document.
struct QuestGift {
  nlohmann::json dynamicData;                  // the quest record as the document holds it; its id is claimed
  const nlohmann::json* staticData = nullptr;  // its row of the static quest table; the game data outlives it
  double num = 0;
  double numMax = 0;
  bool bDone = false;
  double id() const;
};

// Computes one entry: looks its static row up once, then target and progress by the quest kind, read from the
// player document's payload `data` (its player record, stage progress and wings).
void computeQuestGift(QuestGift& gift, const GameData& gameData, const nlohmann::json& documentData);
// Done entries first, otherwise by ascending static id.
bool SortQuest(const QuestGift& a, const QuestGift& b);

// The banner position after a step of -1, 0 or +1 through `count` registry entries (positions count from 1).
int stepBannerPosition(int position, int step, int count);
// What the end of a touch that began inside the banner means.
enum class BannerGesture { None, Previous, Next, Tap };
BannerGesture bannerGesture(engine::Vec2 start, engine::Vec2 end, const engine::Rect& banner);

// The gift code as it is sent: every space removed; none when a byte other than an ASCII letter, a digit or "|"
// remains. An entry of spaces only passes, empty.
std::optional<std::string> filterGiftCode(std::string_view entry);

// One entry of the activity registry as the banner shows it.
struct ActivityBanner {
  std::string back;       // the banner picture
  std::string pic_title;  // the title picture
  // Fills and shows the activity's panel in the activity tab; empty: the entry cannot be opened from here.
  std::function<void()> callback;
};

// `GiftCell`: one row of the gift list (layout "GiftCell", 580x150).
class GiftCell : public engine::LayoutOwner {
 public:
  struct Data {
    const QuestGift* info = nullptr;
    std::function<void(engine::Button& button)> onGiftReward;
    int i = 0;  // position in the sorted list, from 1
  };
  GiftCell();
  // The row's node; it owns the cell.
  static std::unique_ptr<engine::Node> create(Data data, const MultiLanTables* lan);

  engine::Label* lb_main_gift_name = nullptr;
  engine::Label* lb_mian_gift_desc = nullptr;
  engine::Button* bt_gift_re = nullptr;
  engine::Label* lb_gift_desc1 = nullptr;
  engine::Label* lb_gift_desc2 = nullptr;

  void onGiftRewardClick(engine::Node& sender);

 private:
  Data data_;
};
