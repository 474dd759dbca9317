#pragma once
// The ranking tribute, kind 9 (`ACT_TYPE_LIST`, present while the activity block carries a `rank` record): four
// rankings, each with the rewards of six place rows (rows 1 to 3 name the holders of places 1 to 3, rows 4 to 6
// are the brackets their texts name) and the player's own place. Nothing is claimed here: the panel shows what the
// last accepted "activity/rankInfo" sent, and asks again at every opening.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "events/tab/event_panel.h"

// The four tabs: button, caption key, reward table of the reply, ranking list (1-based entry of `rankList`).
struct PlaceAwardTab {
  const char* button;
  const char* caption;
  const char* table;
  int list;
};
extern const std::array<PlaceAwardTab, 4> kPlaceAwardTabs;
inline constexpr int kPlaceAwardRows = 6;
inline constexpr int kPlaceAwardIcons = 5;
inline constexpr float kPlaceAwardCellWidth = 580;
inline constexpr float kPlaceAwardCellHeight = 150;

// The player's place in a ranking list: the position (from 1) of the first entry with the player's name; 0 when
// none has it.
int placeAwardOwnPlace(const nlohmann::json& list, const std::string& name);
// The rewards of a place row: the table's entry for the row as {prop_id, amount} items (numbers), at most five.
nlohmann::json placeAwardRowItems(const nlohmann::json& table, int row);

// One place row (layout events/tribute/PlaceAwardCell, 580 x 150).
class PlaceAwardCell final : public engine::LayoutOwner {
 public:
  static engine::Size getCellSize() { return {kPlaceAwardCellWidth, kPlaceAwardCellHeight}; }
  // The row `tag` (1 to 6) of a tab's reward table and ranking list.
  std::unique_ptr<engine::Node> create(const nlohmann::json& awardInfo, const nlohmann::json& listInfo, int tag,
                                       const engine::Rect& viewRect);
};

class PlaceAwardLayer final : public EventPanel {
 public:
  PlaceAwardLayer();
  static ActivityPanel make(const ActivityPanelContext& context, EventPanelDeps deps);
  void initUI();

  // `setListAct`: shows the panel on tab 1 and asks for the rankings.
  void setListAct();
  // Shows the own place and the six rows of a tab (1 to 4); before any ranking reply it does nothing.
  void setScrollLayer(int tab);
  // Moves the tab marker to a tab.
  void setEffect(int tab);

  void onClickBtRankJingji(engine::Node&) { showTab(1); }
  void onClickBtRankZhanshi(engine::Node&) { showTab(2); }
  void onClickBtRankFashi(engine::Node&) { showTab(3); }
  void onClickBtRankLieren(engine::Node&) { showTab(4); }
  void onActPayBack(engine::Node&) { back(); }

  // The data of the last ranking reply accepted (result 0, "ok"); empty until then.
  nlohmann::json Activity_List = nlohmann::json::object();
  bool listStored = false;

  engine::Node* scrollLayer = nullptr;

 private:
  void showTab(int tab);
  std::vector<std::unique_ptr<PlaceAwardCell>> cells_;
};
