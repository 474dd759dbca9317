#pragma once
// `EquipBatchFilterLayer`: batch melt. One line per grade, white to orange, with the number of meltable bag items
// of that grade and a button that melts all of them with one request (no cap of six, no confirmation). Made anew
// by each press of the smelting popup's batch button, above that popup; its groups are recounted after each
// successful melt.
#include <array>
#include <memory>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "workshop/smelt/equip_melt_layer.h"

class EquipBatchFilterLayer : public engine::LayoutOwner {
 public:
  // Loads the layout and puts the popup on the popup layer; null when there is none.
  static std::shared_ptr<EquipBatchFilterLayer> create(const SmeltDeps& deps, EquipMeltLayer* melt);
  EquipBatchFilterLayer();

  // Recounts the groups from the bag and rewrites the count labels.
  void Refresh();
  // Melts the group of that grade (1..5); an empty group notes and sends nothing.
  void onClickBtn(int grade);
  void close();
  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  const std::array<std::vector<double>, kBatchGrades>& groups() const { return equipTable; }

  void onWhiteBtn(engine::Node&) { onClickBtn(1); }
  void onGreenBtn(engine::Node&) { onClickBtn(2); }
  void onBlueBtn(engine::Node&) { onClickBtn(3); }
  void onPurpeBtn(engine::Node&) { onClickBtn(4); }
  void onOrangeBtn(engine::Node&) { onClickBtn(5); }
  void onCloseEquipMeltBtnClick(engine::Node&) { close(); }
  void onCloseEquipMeltBtnClick1(engine::Node&) { close(); }

  engine::Label* mTitleAutoSell = nullptr;
  engine::Button* btClose = nullptr;
  engine::Button* btClose1 = nullptr;
  engine::Node* swallowLayerSmall = nullptr;
  std::array<engine::Label*, kBatchGrades> countLabels{};
  std::array<engine::Button*, kBatchGrades> groupButtons{};

 private:
  SmeltDeps deps_;
  EquipMeltLayer* melt_ = nullptr;
  std::array<std::vector<double>, kBatchGrades> equipTable;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
