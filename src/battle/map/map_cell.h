#pragma once
// One row of the stage map: a pass of the stage table with its picture (a tap offers that pass as the idle
// pass), its name and level, the tag of the idle or the newest pass, and the sweep or boss button.
#include <functional>
#include <memory>
#include <optional>

#include "battle/view/fight_playback.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/types.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

inline constexpr float kMapCellWidth = 544;
inline constexpr float kMapCellHeight = 140;

// What a row reads and calls: the texts, the idle pass and the VIP level at the moment of use, and the row's two
// actions with the pass id.
struct MapCellLinks {
  FightTexts texts;
  std::function<int()> NextPvepassId;
  std::function<double()> vipLevel;
  std::function<void(int passId)> onChangeMap;  // the pass picture
  std::function<void(int passId)> onFarmChoosed;
  std::function<void(int passId)> onBossChoosed;
};

class MapCell : public engine::LayoutOwner {
 public:
  MapCell();
  // `MapCell:create` with {i, count}: the row's root, which owns the row; touches on its buttons count only
  // inside clip (the list's visible area).
  static std::unique_ptr<engine::Node> create(int i, int count, const MapCellLinks& links,
                                              std::optional<engine::Rect> clip = std::nullopt);
  static engine::Size getCellSize() { return {kMapCellWidth, kMapCellHeight}; }
  // The row's owner behind a root that create made; null for any other node.
  static MapCell* of(engine::Node& root);

  void onClickSaodang(engine::Node& sender);
  void onClickChangeMap(engine::Node& sender);
  // True when the row offers a sweep (VIP above 0 and not the newest pass), judged now.
  bool sweeps() const;
  int passId() const { return 1000 + i_; }

  engine::Button* bt_map_change = nullptr;
  engine::Button* bt_saodan = nullptr;
  engine::Label* lb_map_name = nullptr;
  engine::Label* lb_map_lv = nullptr;
  engine::Label* lb_map_desc = nullptr;
  engine::Label* lb_map_button = nullptr;

 private:
  void fill();
  int i_ = 0;
  int count_ = 0;
  MapCellLinks links_;
};
