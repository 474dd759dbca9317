#pragma once
// What the activity tab's panels (and a few other screens) share: the remaining-time text, the reward row and
// the collect row of item icons, and the help key of the tab's help button.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/layout/timeline_player.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/node.h"
#include "events/registry/activity_kinds.h"
#include "events/registry/activity_registry.h"
#include "events/registry/claim_predicates.h"

class GameData;

using ActText = std::function<std::string(const std::string& key)>;

// `TurnSecendsToDay`: type 1 (or none) "d day h hour m minute" without the zero day and hour parts, at least one
// minute, and the finished text at 0 or less; type 2 the hours rounded up followed by the hour text, empty at 0;
// any other type empty.
std::string TurnSecendsToDay(double seconds, std::optional<int> type, const ActText& text);

// What the two rows need: the game data for the static rows, the texts for names and captions, and (the collect
// row only) the bag's amounts.
struct ItemRowDeps {
  const GameData* gameData = nullptr;
  ActText text;
  PropHeld held;
  // The display type the icons take their taps by (`BAG_ITEM_TYPE_*`, the record {prop_id, amount}); none: the
  // icons are pictures only.
  std::optional<int> iconType;
  // How wide a name under an icon may run before it is drawn smaller; 0: the row's cell.
  float nameWidth = 0;
};
// The most items one row of icons draws (a reward, a need, a tier): an activity gives a handful at a time, so no
// real list comes near it.
inline constexpr std::size_t kMaxRowItems = 10;
// `createRewardLayer`: 110 x c by 100, icon i at (55 + 110 (i - 1), 50) with its grade frame; under equipment
// one line (place and level), under any other item its name and "x" + num, each line drawn smaller where it is
// wider than `nameWidth`, so that neighbours' names never run together. Unpositioned; the caller places it.
std::unique_ptr<engine::Node> createRewardLayer(const nlohmann::json& items, const ItemRowDeps& deps);
// The reward icons of a list side by side from the left, one `createRewardLayer` each at `scale`, `spacing` apart,
// each name drawn smaller where it is wider than its place, so that the names under them do not run into each
// other; anchored at its left middle, 100 high.
std::unique_ptr<engine::Node> rewardIcons(const nlohmann::json& items, const ItemRowDeps& rowDeps, float spacing = 120,
                                          float scale = 0.7f);
// `createCollectLayer`: 110 x c by 90, icon i at (55 + 110 (i - 1), 45), under it "held/needed", red while short.
std::unique_ptr<engine::Node> createCollectLayer(const nlohmann::json& items, const ItemRowDeps& deps);

// A panel's header: the kind's title picture laid on it (`setActTitle`) with the kind's title text over the
// picture, so the header names the kind in every language, title pictures or not.
void layActTitle(engine::Node& header, ActKind kind);

inline constexpr const char* kEventsSheet = "Events";

// The panel of a kind whose panel object is its own layout owner: the layout loaded hidden into the activity tab's
// layer, the object handed to the registry, and the filler, a method of the object, run while the object lives.
// `timelines`, when given, receives the layout's timeline player.
template <class P>
ActivityPanel layoutPanel(const ActivityPanelContext& context, std::unique_ptr<P> object, const std::string& layout,
                          void (P::*fill)(), std::unique_ptr<engine::TimelinePlayer>* timelines = nullptr) {
  ActivityPanel panel;
  if (!context.centre) return panel;
  engine::SpriteFrameCache::instance().loadSheet(kEventsSheet);
  P* self = object.get();
  engine::LayoutResult loaded = engine::loadLayout(layout, *self);
  if (timelines) *timelines = std::move(loaded.timelines);
  engine::Node* top = context.centre->addChild(std::move(loaded.root));
  top->setVisible(false);
  panel.layer = engine::NodeHandle(top);
  engine::LifetimeToken alive = self->ownerToken();
  panel.callback = [self, alive, fill] {
    if (alive) (self->*fill)();
  };
  panel.object = std::move(object);
  return panel;
}

// The built-in panel nodes in the order the help button looks at them, with their help keys ("" shows nothing).
// The first visible one decides; none visible: the list's key "actimain". The continuous-charge panel shows its
// key only while that kind is present.
struct HelpChoice {
  const char* node;
  const char* key;
};
std::optional<std::string> actHelpKey(const std::function<bool(const std::string& node)>& visible,
                                      bool conpayPresent);
