#pragma once
// `EquipStrengthen`: the strengthen popup. It raises one item of equipment by one strengthen level per request,
// up to EQUIP_STRENGTHEN_MAX, against strengthen essence and silver, and stays open after each level so the
// player can press again. It shows the bonus of the next level, the essence and silver needed and held, and the
// item's short description.
//
// The popup keeps where its item lies (instance id and holder), never a pointer into the player document: every
// redraw and every reply finds the record afresh, so a record replaced meanwhile is never written through a
// stale address. Built on each opening, removed on closing; an opening while it is open shows the new item.
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"
#include "workshop/common/workshop_common.h"

// What the popup shows for a record of strengthen level s and grade g (the next level's figures).
struct StrengthenFigures {
  int targetLevel = 1;
  double bonus = 0;    // percent
  double essence = 0;  // essence need
  double silver = 0;   // silver need
  bool operator==(const StrengthenFigures&) const = default;
};
StrengthenFigures strengthenFigures(const nlohmann::json& record, const nlohmann::json* staticRow);

// Why a press sends nothing (the note's text key), in the order of the checks; none when it may go on.
std::optional<const char*> strengthenRefusal(const nlohmann::json& record, double essenceNeed, double essenceHeld,
                                             double silverHeld);

// Applies a reply of "equip/strengthen" to the player document and the screens: silver and essence as the
// reply reports them, the named record one level up (its bag cell, grade and score; never past the top level),
// the holder's attributes with a note per changed value, the equipment tab, main task 8. Nothing unless the result
// code is 0. A reply that does not name the record (`idx`, `obj` absent or no numbers) raises the item the request
// named; a charge it does not report is not taken.
void applyStrengthenReply(const WorkshopDeps& deps, const nlohmann::json& reply, const ItemRef& sent);

class EquipStrengthen : public engine::LayoutOwner {
 public:
  EquipStrengthen();
  void configure(WorkshopDeps deps) { deps_ = std::move(deps); }
  WorkshopDeps& deps() { return deps_; }

  void EquipStrengthenEnter(const nlohmann::json& record);
  void RefreshEquipStrengthenInfo();
  void EquipStrengthenExit();
  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }
  // The item shown, while the popup is open.
  const std::optional<ItemRef>& item() const { return item_; }

  void onEquipStrengthen(engine::Node& sender);
  void onEquipStrengthenClose(engine::Node& sender);
  void onEquipStrengthenHelp(engine::Node& sender);

  // The essence need of the last redraw; the button tests it.
  double strengJin = 0;
  BagItem* itemIcon = nullptr;
  engine::Node* itemRichtext = nullptr;

  engine::Label* mTitleEquipStrengthen = nullptr;
  engine::Button* mEquipStrengthenBtn = nullptr;
  engine::Button* mEquipStrengthenClose = nullptr;
  engine::Label* mEquipStrengthenPercent = nullptr;
  engine::Label* mEquipStrengthenDesc1 = nullptr;
  engine::Label* mEquipStrengthenDesc2 = nullptr;
  engine::Node* mEquipStrengthenLayer = nullptr;

 private:
  WorkshopDeps deps_;
  std::optional<ItemRef> item_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
