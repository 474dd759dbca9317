#pragma once
// `RefineLayer`: the refine popup. A refine rerolls every extra attribute of an item for silver; an advanced
// refine keeps the rows the player locked (at most all but two) and rerolls the others for premium currency.
// The server draws the values; the popup shows how each moved. A new popup for each opening, destroyed with its
// root; the popup itself is that root (a layer holding the layout), so nothing of it outlives its node.
//
// The popup keeps where its item lies (instance id and holder) and finds the record afresh at every reply: a
// reply's record replaces the stored one, and another screen may have replaced it meanwhile.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/popup_kit.h"
#include "workshop/common/workshop_common.h"

// One refine row: an extra attribute and its value.
struct RefineRow {
  std::string name;
  double num = 0;
  bool operator==(const RefineRow&) const = default;
};
// The rows of a record's extras, in the order str, int, agi, sta (a null value counts as absent).
std::vector<RefineRow> refineRows(const nlohmann::json& record);
// Silver of a refine: 4500 + 500 x the item's static level.
double refineSilver(double staticLevel);
// Premium currency of an advanced refine with that many locked rows: 10 + 5 x locked.
double advancedRefineCash(int lockedRows);
// Whether row i (0-based) may toggle its lock: a locked row may always open, and a row may lock while more than
// two rows are unlocked.
bool canToggleLock(const std::vector<bool>& locks, std::size_t i);
// The "lockstr" value: the locked rows' names joined by commas in row order.
std::string lockString(const std::vector<RefineRow>& rows, const std::vector<bool>& locks);

class RefineLayer : public PopupRoot, public engine::LayoutOwner {
 public:
  RefineLayer();
  // Builds the popup for the record; the caller adds it to the popup layer.
  static std::unique_ptr<RefineLayer> create(WorkshopDeps deps, const nlohmann::json& record);

  void onClickClose(engine::Node& sender);
  void onClickHelp(engine::Node& sender);
  void onEquipRefine(engine::Node& sender);
  void onEquipHighRefine(engine::Node& sender);
  void onClickChoose1(engine::Node&) { toggle(0); }
  void onClickChoose2(engine::Node&) { toggle(1); }
  void onClickChoose3(engine::Node&) { toggle(2); }
  void onClickChoose4(engine::Node&) { toggle(3); }

  const std::vector<RefineRow>& rows() const { return myextra; }
  const std::vector<bool>& locks() const { return locks_; }
  int extranum() const;

  std::vector<RefineRow> myextra;
  BagItem* itemIcon = nullptr;
  engine::Label* mTitleEquipRefine = nullptr;
  engine::Button* mEquipRefine = nullptr;
  engine::Button* mEquipHighRefine = nullptr;
  engine::Label* mEquipStrengthenPercent = nullptr;
  engine::Label* mEquipStrengthenDesc1 = nullptr;
  engine::Label* mEquipStrengthenDesc2 = nullptr;
  engine::Label* mEquipStrengthenDesc3 = nullptr;
  engine::Label* mEquipStrengthenDesc4 = nullptr;
  engine::Node* sp_board_empty = nullptr;
  engine::Label* lbName = nullptr;
  engine::Label* lbClass = nullptr;
  engine::Label* lbGrade = nullptr;
  engine::Button* btClose = nullptr;
  std::array<engine::Node*, 4> lyBattle{};
  std::array<engine::Label*, 4> lbBattle{};
  std::array<engine::Node*, 4> imChoose{};
  std::array<engine::Node*, 4> iconUp{};
  std::array<engine::Node*, 4> iconDown{};

 private:
  void initUI(const nlohmann::json& record);
  void toggle(std::size_t i);
  void RefreshLbGold();
  void RefreshLbCash();
  void drawRow(std::size_t i);
  void hideArrows();
  // Compares the rows with a new record's extras, sets the arrows and takes the new values.
  void showMoves(const nlohmann::json& extra);
  // Stores the reply's record in its holder's list and recomputes the holder (no notes). Static: a reply applies
  // it whether or not the popup still stands.
  static void storeRecord(const WorkshopDeps& deps, const nlohmann::json& record);
  double staticLevel() const;

  WorkshopDeps deps_;
  ItemRef item_;
  double propId_ = 0;
  std::vector<bool> locks_;
  engine::Lifetime life_;
};
