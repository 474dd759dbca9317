#pragma once
// What the event panels of the activity tab (ranking tribute, flash sale, treasure hunt, gem workshop) share: one
// deps struct, and a base for a panel object that is its own layout owner, with the reads and writes every one of
// them makes (the player's premium currency, the kind's time left, a prop's static row), its back and help
// buttons, the quality frame of a prop and the item slots of a prize or bundle popup.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "events/registry/activity_registry.h"
#include "events/tab/act_helpers.h"

class TimeDown;

struct EventPanelDeps : RunView {
  std::function<TimeDown*()> timeDown;
  std::function<ActivityRegistry*()> registry;
  // The player document's activity block (null: none), for the records a panel reads directly.
  std::function<const nlohmann::json*()> active;
  std::function<void()> CommonCashNeed;
  // The help popup of a key; unset: the toolkit's help popup.
  std::function<void(const std::string& key)> help;
  // The prop popup in shop mode (name and description only) for one {prop_id, num}.
  std::function<void(const nlohmann::json& item)> propDetail;
};

// The frame of a prop by the `color` of its static row: 0, 1 or none grey, 2 green, 3 blue, 4 violet, 5 or 6
// yellow (null row: grey).
std::string qualityFrame(const nlohmann::json* staticRow);

class GameData;
// A number that server tables write either as a number or as a text ("50"); nothing for anything else.
std::optional<double> tableNumber(const nlohmann::json& value);
// Item slot i of a slot popup (`saleComLayer<i>` with `imIco<i>`, `lbNum<i>`, `lbName<i>`, `im_item_kuang_<i>`):
// shown and drawn from the item, or hidden when there is none.
void drawItemSlot(const engine::NodeTable& nodes, int i, const nlohmann::json* item, const GameData* data);
// Whether a tap on an item opens the prop popup: anything but equipment (static `ptype` 7).
bool itemShowsDetail(const nlohmann::json& item, const GameData* data);

class EventPanel : public ActivityPanelObject, public engine::LayoutOwner {
 public:
  EventPanelDeps& deps() { return deps_; }
  const ActivityPanelContext& context() const { return context_; }
  // The panel's root, shown by the filler and hidden by the back button.
  engine::Node* topNode() const { return top_.get(); }

 protected:
  // Loads the layout hidden into the tab, keeps deps and context and hands the registry its panel with `fill`.
  template <class P>
  static ActivityPanel make(const ActivityPanelContext& context, EventPanelDeps deps, const std::string& layout,
                            void (P::*fill)());

  nlohmann::json* self() const;
  double cash() const;
  // Lowers the premium currency by a reply's cost (a cost the reply lacks lowers nothing).
  void lowerCash(double by);
  const nlohmann::json* staticRow(const nlohmann::json& propId) const;
  // The kind's countdown as the activity texts write it, computed once.
  std::string timeLeftText() const;
  // The back button: the tab's list again, this panel hidden.
  void back();
  void showHelp(const std::string& key) const;
  // The prop popup for an item; nothing for equipment (static `ptype` 7).
  void showPropDetail(const nlohmann::json& item) const;
  void drawSlot(int i, const nlohmann::json* item) { drawItemSlot(*this, i, item, gameData()); }
  const GameData* gameData() const { return deps_.gameData ? deps_.gameData() : nullptr; }

  template <class T>
  T* named(const std::string& name) const {
    return nodeAs<T>(name);
  }
  void setText(const std::string& label, const std::string& text) const;

  EventPanelDeps deps_;
  ActivityPanelContext context_;
  engine::NodeHandle top_;
  engine::Lifetime life_;
};

template <class P>
ActivityPanel EventPanel::make(const ActivityPanelContext& context, EventPanelDeps deps, const std::string& layout,
                               void (P::*fill)()) {
  auto object = std::make_unique<P>();
  P* panel = object.get();
  EventPanel* base = panel;
  base->deps_ = std::move(deps);
  base->context_ = context;
  ActivityPanel made = layoutPanel(context, std::move(object), layout, fill);
  base->top_ = made.layer;
  if (made.object) panel->initUI();
  return made;
}
