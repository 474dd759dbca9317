#pragma once
// What the companion growth popups share: training, skill refresh, star-up, pill merge and auras read the run's
// view, report shortages, redraw the bag and the companion page through these hooks, and meet each other through
// one `GrowthShared` per run (the open star-up popup that the pill merge rebuilds when it closes).
//
// Each popup works on the companion it was opened for (`GrowthCompanion`), never on the page's shown companion
// at request or reply time: the battle sync may move the page to the fighting companion while a popup is open,
// and the pills, currency and values the player sees must go to the companion on screen.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/run_view.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

// The companion of one popup, fixed when it opens: its place 1..3 on the page and its id.
struct GrowthCompanion {
  int index = 0;
  int id = 0;
};

// The popups of one run that know of each other.
struct GrowthShared {
  // `Hero_ShowStarupNode`: the root of the open star-up popup, and its companion.
  engine::WeakHandle<engine::Node> starupNode;
  GrowthCompanion starupCompanion;
  // Opens the star-up popup for a companion / the pill merge with an optional preselected prop id.
  std::function<void(GrowthCompanion)> openStarup;
  std::function<void(std::optional<double> propId)> openPillMerge;
};

struct GrowthDeps : RunView {
  std::function<void()> goldNeed;        // the silver shortage note
  std::function<void()> cashNeed;        // the premium currency shortage note
  std::function<void()> refreshBag;      // the bag tab's prop list
  std::function<void()> updateHeroInfo;  // the companion page, redrawn while it shows
  std::function<void()> updateHeroSkill;
  std::function<bool()> heroTabShown;
  std::shared_ptr<GrowthShared> shared = std::make_shared<GrowthShared>();
};

// Reads of the player document and the game data, each at the moment of use (null while there is none).
nlohmann::json* growthRecord(const GrowthDeps& deps, int companionId);
const nlohmann::json* growthHeroRow(const GrowthDeps& deps, int companionId);
nlohmann::json* growthSelf(const GrowthDeps& deps);
double growthSelfNumber(const GrowthDeps& deps, const char* key, double fallback = 0);
// The static VIP row of a VIP level (row level + 1 of the table), or null.
const nlohmann::json* growthVipRow(const GrowthDeps& deps, double vip);
// The member of the player's own VIP row.
double growthVipValue(const GrowthDeps& deps, const char* key);
// The companion's name (the text of its static row's name key).
std::string growthHeroName(const GrowthDeps& deps, int companionId);
void growthCall(const std::function<void()>& hook);
// The growth popups' pictures (their own sheet, the companion page's and the popup kit's, whose boards and icons
// the layouts of the refresh and aura popups draw), loaded before a popup is built.
void loadGrowthSheets();
