#pragma once
// The stage map of main tab 2, beneath the battle view: the header (passes opened and still closed, the boss
// attempts left and their buy button) and the list of the opened passes, pass 1001 at the top and the newest at
// the bottom. The battle view's map button uncovers it; from a row the player makes a pass the idle pass, fights
// its boss or sweeps it. The list and the header note are built anew each time the map is uncovered.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "battle/loop/battle_loop.h"
#include "battle/map/map_cell.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"

namespace engine {
class Button;
class Label;
class RichText;
class ScrollView;
}  // namespace engine

inline constexpr float kMapRowStep = 136;
inline constexpr float kMapFooterHeight = 60;
inline constexpr float kMapListWidth = 600;

struct StageMapDeps {
  FightTexts texts;
  // The frame's map tab layer (CommonMapLayer), which the map's page joins beneath the battle view.
  std::function<engine::Node*()> mapLayer;
  // The battle loop's targets; null before the battle view is set up.
  std::function<BattleTargets*()> targets;
  // The battle view shown again over the map (and the title strip hidden).
  std::function<void()> showBattleView;
  std::function<void()> hideNextFight;
  std::function<void(int passId)> setMapTitle;
  std::function<void(int passId)> onBossChoosed;
  std::function<void(int passId)> onFarmChoosed;
  std::function<void()> onMapBuy;
};

class StageMap : public engine::LayoutOwner {
 public:
  StageMap();
  StageMap(const StageMap&) = delete;
  StageMap& operator=(const StageMap&) = delete;

  void configure(StageMapDeps deps) { deps_ = std::move(deps); }
  StageMapDeps& deps() { return deps_; }

  // The map part of the tab's entry: the one-time set-up, then the header note hidden (the battle view shows).
  void MapEnter();
  // The battle view's map button: the header note built anew and shown, the list built anew.
  void uncover();
  void SetMapRichTextNote(bool show);
  void UpdateMapInfo();
  // The attempts in the header (mMapDesc3), drawn green.
  void showBossNum(double bossNum);
  // The pass picture of a row: the confirmation of the idle pass change.
  void onClickChangeMap(int passId);
  // Its OK: the pass becomes the idle pass, a queued boss fight and arena challenge are dropped.
  void changeMap(int passId);
  void onMapBuy(engine::Node& sender);

  bool setUp() const { return setUp_; }
  engine::ScrollView* list() const { return list_; }
  engine::RichText* note() const { return note_.get(); }
  // The rows of the last list build, in pass order.
  std::vector<MapCell*> rows() const;

  engine::Node* mMapBackScrollLayer = nullptr;
  engine::Label* mMapDesc1 = nullptr;
  engine::Label* mMapDesc2 = nullptr;
  engine::Label* mMapDesc3 = nullptr;
  engine::Label* mMapBuyLabel = nullptr;
  engine::Button* mMapBuyButton = nullptr;

 private:
  void ensureSetUp();
  int highestPass() const;
  double selfNumber(const char* field) const;
  std::string text(const std::string& key) const { return deps_.texts.text(key); }
  MapCellLinks cellLinks();

  StageMapDeps deps_;
  bool setUp_ = false;
  engine::WeakHandle<engine::Node> page_;
  engine::WeakHandle<engine::RichText> note_;
  engine::ScrollView* list_ = nullptr;
  engine::Lifetime life_;
};
