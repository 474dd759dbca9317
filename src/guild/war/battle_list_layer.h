#pragma once
// `BattleListLayer`: one guild war bracket (this season's or the last), drawn from its match map on layout
// `BattleListLayer`: the 32 slot buttons of the first round (an empty place blank and disabled, the player's own
// guild, by id, under a glow), the winner line of every place that won its match in rounds 1 to 4, and the
// champion once the final is decided. A slot opens that guild's history in this war. It makes no request.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "guild/war/war_list_popup.h"

class GuildContext;

class BattleListLayer : public engine::LayoutOwner {
 public:
  BattleListLayer(GuildContext& ctx, OpenMatchReport openReport);

  // `getCellSize`: 554 x 624 in the "VEX" edition, else 580 x 660.
  static engine::Size getCellSize(const GuildContext& ctx);
  // Loads the layout and draws `MatrixPre`; buttons take touches only inside `scrolViewrect` and pass them on to
  // the scroll view beneath. The root is scaled to fit `getCellSize` (the layout is the larger edition's); the
  // caller places it.
  std::unique_ptr<engine::Node> create(const nlohmann::json& MatrixPre, engine::Rect scrolViewrect);
  // The slots take touches only inside `visible` (the scroll view's rectangle where the bracket now stands).
  void setVisibleRect(engine::Rect visible);
  // The history popup of the slot's guild.
  void onClickBattleReport(engine::Node& sender);

  const std::vector<std::string>& slotNames() const { return slotNames_; }
  std::array<engine::Button*, 32> btBattleReport{};
  std::array<engine::Node*, 32> imline32{};
  std::array<engine::Node*, 16> imline16{};
  std::array<engine::Node*, 8> imline8{};
  std::array<engine::Node*, 4> imline4{};
  engine::Label* lbChampion = nullptr;

 private:
  void draw(engine::Rect visible);

  GuildContext& ctx_;
  OpenMatchReport openReport_;
  nlohmann::json matrix_;
  std::vector<std::string> slotNames_;
};
