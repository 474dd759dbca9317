#pragma once
// `ItemDetail`: the equipment detail popup. It shows one item of equipment (icon, place, full description, gem
// row) and offers what can be done with it: take it off, change it for another, sell it, lock or unlock it, and
// the doors into the workshop (inlay, devour, inherit, strengthen, refine), which go through the item seams
// until the workshop is built. A modal popup, built on each opening and destroyed on each closing; a second
// opening while it is open does nothing.
//
// The popup keeps a copy of the record it shows; the handlers find the player document's record by id and
// holder when a reply comes, so a record that moved or went meanwhile is never written through a stale pointer.
// A successful reply that leaves out the id or holder it confirms is read as confirming the ones the request
// named; a lock reply's record changes only the members it carries with a value of the kind the record holds.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "items/icon/bag_item.h"

struct ItemsSeams;
class UserInfo;

// Which buttons the popup shows for a record (view-only, bag item or worn item).
struct ItemDetailButtons {
  bool takeoff = false, change = false, sell = false, devour = false, inherit = false, refine = false,
       inlay = false, strengthen = false, lock = false;
  bool operator==(const ItemDetailButtons&) const = default;
};
// Refine needs a static level of 10 or more and a grade above 2.
ItemDetailButtons itemDetailButtons(const nlohmann::json& record, const nlohmann::json* staticRow, bool bOnlyShow);

// Why a sale is refused before any request (the note's text key), in the order of the checks; none when it may
// go on (grade 5 and above still asks for a confirmation).
std::optional<const char*> sellRefusal(const nlohmann::json& record);

// A sale's gains (a RewardItem list or JSON null): added with the silver note, and one yellow note for each
// return of strengthen material. The single sale and the batch sell share it.
void applySaleGains(const RunView& view, UserInfo& info, const nlohmann::json& gains);

struct ItemDetailDeps : RunView {
  std::function<void()> RefreshBagScrollLayer;
  std::function<ItemsSeams*()> seams;
  // The change picker for a worn item.
  std::function<void(const nlohmann::json& worn)> EquipFilterChangeEnter;
};

class ItemDetail : public engine::LayoutOwner {
 public:
  ItemDetail();
  ItemDetail(const ItemDetail&) = delete;
  ItemDetail& operator=(const ItemDetail&) = delete;
  void configure(ItemDetailDeps deps) { deps_ = std::move(deps); }
  ItemDetailDeps& deps() { return deps_; }

  // Opens the popup for the record unless one is open. bOnlyShow: no buttons; bShowOthers: the description
  // leaves out the wearer line (another player's item).
  void ItemDetailEnter(const nlohmann::json& record, bool bOnlyShow = false, bool bShowOthers = false);
  void ItemDetailExit();
  bool isOpen() const { return topNode_.alive(); }
  engine::Node* topNode() const { return topNode_.get(); }

  void onItemDetailXiangqian(engine::Node& sender);
  void onItemDetailTunshi(engine::Node& sender);
  void onItemDetailChuancheng(engine::Node& sender);
  void onItemDetailQianghua(engine::Node& sender);
  void onItemDetailXilian(engine::Node& sender);
  void onItemDetailTakeoff(engine::Node& sender);
  void onItemDetailChange(engine::Node& sender);
  void onItemDetailSell(engine::Node& sender);
  void onItemDetailSuoding(engine::Node& sender);
  void onItemDetailClose(engine::Node& sender);

  // The record shown (a copy), and whether a sale waits for its reply.
  nlohmann::json itemInfo;
  bool sellPending = false;
  BagItem* icon = nullptr;

  engine::Node* mItemDetailBgLayer = nullptr;
  engine::Node* sp_board_empty = nullptr;
  engine::Label* mItemDetailName = nullptr;
  engine::Label* mTitleItemDetail = nullptr;
  engine::Node* mItemDetailDesc = nullptr;
  engine::Button* mItemDetailXiangqian = nullptr;
  engine::Button* mItemDetailTunshi = nullptr;
  engine::Button* mItemDetailChuancheng = nullptr;
  engine::Button* mItemDetailQianghua = nullptr;
  engine::Button* mItemDetailXilian = nullptr;
  engine::Button* mItemDetailTakeoff = nullptr;
  engine::Button* mItemDetailChange = nullptr;
  engine::Button* mItemDetailSell = nullptr;
  engine::Button* mItemDetailSuoding = nullptr;
  engine::Button* mItemDetailClose = nullptr;
  engine::ScrollView* descScroll = nullptr;

 private:
  void setItemDetail(const nlohmann::json& record, bool bOnlyShow);
  void buildDescription(bool bShowOthers);
  void sendSell();
  // Each reply is read against the request that asked for it: the id and holder sent, the lock state asked for.
  void sold(const nlohmann::json& reply, std::optional<double> soldId);
  static void unloaded(const ItemDetailDeps& deps, const nlohmann::json& reply, double id, int holder);
  static void lockChanged(const ItemDetailDeps& deps, const nlohmann::json& reply, double id, int holder, bool lock);
  ItemsSeams* seams() const { return deps_.seams ? deps_.seams() : nullptr; }

  ItemDetailDeps deps_;
  engine::WeakHandle<engine::Node> topNode_;
  engine::Lifetime life_;
};
