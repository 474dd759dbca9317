#pragma once
// The wing ranking's row (`WingRankcell`) and the ranking page's list: one row per entry of "wing/rank", in the
// server's order, the place being the position in the list; places 1 to 3 wear a medal; a tap on the portrait
// opens that player's detail. The list builds at most `kWingRankMaxRows` rows.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/types.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

inline constexpr float kWingRankCellWidth = 550;
inline constexpr float kWingRankCellHeight = 140;

// One entry as the row shows it.
struct WingRankEntry {
  std::string uid;
  std::string UName;
  int role = 0;
  int sex = 0;
  std::string wing_lv;
};
// The entries of a reply's `rank` list that are records, in order, at most kWingRankMaxRows of them; none for
// anything that is not a list.
std::vector<WingRankEntry> wingRankEntriesOf(const nlohmann::json& list);

class WingRankcell : public engine::LayoutOwner {
 public:
  using DetailOpener = std::function<void(engine::Node& button)>;
  WingRankcell();
  static engine::Size getCellSize() { return {kWingRankCellWidth, kWingRankCellHeight}; }
  // `new` + `create`: the row's root, which owns the row. `scrolViewrect` limits the portrait's touches.
  static std::unique_ptr<engine::Node> create(const WingRankEntry& info, int rank,
                                              std::optional<engine::Rect> scrolViewrect, DetailOpener onDetail);
  static WingRankcell* of(engine::Node& root);
  void initUI(const WingRankEntry& info, int rank, std::optional<engine::Rect> scrolViewrect);
  void onClickHend(engine::Node& sender);

  engine::Sprite* im_rank = nullptr;
  engine::Button* btHead = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lb_rank = nullptr;
  engine::Label* lbWingLevel = nullptr;

 private:
  DetailOpener onDetail_;
};

// Fills the list host with the rows of `entries` (first at the top) under a vertical scroll view; the rows' roots
// in order.
std::vector<WingRankcell*> fillWingRank(engine::Node& host, const std::vector<WingRankEntry>& entries,
                                        const WingRankcell::DetailOpener& onDetail);
