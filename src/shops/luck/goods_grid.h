#pragma once
// The grid of goods that the luck shop and the roaming merchant show: one cell per `ShopGoodsInfo` entry (board,
// item icon, name, price and a buy button), three to a row inside a vertical scroll view, and the timed
// purchase that follows a buy reply: one floating note per bought entry, 0.2 s apart, each taking its entry's
// cell out of the grid as it starts and laying the rest out again; after the last one a new offer, when the
// reply brought one, replaces the grid, and the shop's buy lock opens.
//
// The grid keeps its cells parallel to the shop's list, which stays in the shop's record: the list is asked for
// through `list()` at every step, since a record may be replaced while the steps run.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "shops/luck/shop_goods.h"

class Reply;
class UserInfo;

inline constexpr float kGoodsNoteInterval = 0.2f;

struct GoodsGridDeps : RunView {
  // The shop's list (`list` of `info` of its record); null while there is none.
  std::function<nlohmann::json*()> list;
  // A tap on the buy button of entry p (1 = the first of the list).
  std::function<void(int p)> onBuy;
  // The purchase sound, played as each bought entry leaves.
  std::function<void(const std::string& file)> playEffect;
  // Whether the channel shows a discount as the saving.
  std::function<bool()> showSaving;
  std::function<void(const std::string& text)> note;
};

class GoodsGrid {
 public:
  GoodsGrid(GoodsGridGeometry geometry, bool badges) : geometry_(geometry), badges_(badges) {}

  void configure(GoodsGridDeps deps) { deps_ = std::move(deps); }
  GoodsGridDeps& deps() { return deps_; }

  // A new scroll content in area for the whole list, shown from its top row.
  void build(engine::Node& area);
  // Takes the first entry with that id out of the list, and its cell out of the grid; false when none.
  bool removeEntry(const nlohmann::json& id);

  // The bought entries leave one by one (see the top). lock is set now and cleared after the last step; onDone
  // runs after the new offer (newinfo's list, or null) has been put in place, just before the lock opens.
  void runPurchase(const std::vector<nlohmann::json>& bought, const nlohmann::json& newOffer, bool& lock,
                   std::function<void(const nlohmann::json& newOffer)> onLastStep);

  // A buy reply (the luck shop's and the merchant's alike), checked whole first: the gains (`item`) join the
  // player document, the entries named in `buy` leave as above, and every spend of `use` is applied at once.
  // takeNewOffer gets the list of `newinfo` after the last step, when the reply had one. False, with nothing
  // changed, when a gain, a spend, the bought ids or the new offer cannot be read.
  bool applyBuyReply(UserInfo* info, const Reply& reply, bool& lock, const std::function<void(double)>& useCash,
                     std::function<void(const nlohmann::json& newOffer)> takeNewOffer);

  // The cell and buy button of entry p (1-based), or null.
  engine::Node* cell(int p) const;
  engine::Button* button(int p) const;
  engine::ScrollView* scrollView() const { return scroll_.get(); }
  int cellCount() const { return static_cast<int>(cells_.size()); }

 private:
  struct Cell {
    engine::WeakHandle<engine::Node> node;
    engine::WeakHandle<engine::Button> button;
  };
  std::unique_ptr<engine::Node> makeCell(nlohmann::json& entry, int p, const engine::Rect& clip, engine::Button*& buyOut);
  void layOut();
  std::string text(const std::string& key) const;
  std::string propName(const nlohmann::json& entry) const;

  GoodsGridGeometry geometry_;
  bool badges_;
  GoodsGridDeps deps_;
  std::vector<Cell> cells_;
  engine::WeakHandle<engine::ScrollView> scroll_;
  engine::WeakHandle<engine::Node> content_;
  engine::Lifetime life_;
};
