#pragma once
// What every workshop screen shares: the deps a workshop popup reaches the run through, the record of an item
// found afresh by instance id and holder (a reply may have replaced it since the popup opened), the material a
// player holds and the charges taken from it, the strengthen figures, and the luck bar's fill.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/run_view.h"
#include "engine/widgets/button.h"

class UserInfo;

// The hooks of a workshop popup beyond the run's view; empty hooks do nothing.
struct WorkshopDeps : RunView {
  std::function<void(int index)> setMainTaskByIndex;
  std::function<void(int id)> setPreTaskById;
  // The equipment tab's ten slots and attribute panel (nothing while the tab was never built).
  std::function<void()> EquipLayerRefreshItem;
  // The bag tab's current list, re-filtered and laid out again.
  std::function<void()> RefreshBagScrollLayer;
  // The companion page, while it is shown.
  std::function<void()> UpdateHeroInfo;
  // The item detail popup of a record.
  std::function<void(const nlohmann::json& record)> ItemDetailEnter;
};

// Where an item lies: its instance id and its holder (0 the bag, 1 the player, a companion id).
struct ItemRef {
  double id = 0;
  int holder = 0;
  static std::optional<ItemRef> of(const nlohmann::json& record);
  bool operator==(const ItemRef&) const = default;
};

namespace workshop {

// The localised text of a key (the key itself while there are no texts).
std::string text(const RunView& view, const std::string& key);
std::string khText(const RunView& view, const std::string& key);

// Sets a button's caption in every state.
void caption(engine::Button* button, const std::string& title);

// The record in the player document, or null when the holder's list no longer has it.
nlohmann::json* recordOf(const RunView& view, const ItemRef& ref);
// A record a reply hands back to replace a stored one: an object with a numeric id whose holder's list (its `obj`,
// the bag without one) holds a record of that id. Anything else replaces nothing.
bool replacesStored(const UserInfo& info, const nlohmann::json& record);
// The static prop row of an id, or null.
const nlohmann::json* staticRow(const RunView& view, double propId);

// The amount of a prop the bag holds, summed over all its stacks.
double propHeld(const UserInfo& info, double propId);
// Takes n from the bag stack with that entry id (not the first stack of its prop): at 0 or less the stack and
// its bag cell go, else its cell is redrawn. False when no stack has that id.
bool takeFromStack(UserInfo& info, double entryId, double n);
// The bag stack with that entry id, or null.
nlohmann::json* stackOf(UserInfo& info, double entryId);

// ---- strengthen
inline constexpr double kSilverPerEssence = 2000;
// ceil(target / 5): the step of the target level.
int strengthenStep(int targetLevel);
// The percent by which the strengthen percent grows on reaching the target level: (1 + step) x grade.
double strengthenBonus(int targetLevel, double grade);
// The essence the step to the target level needs: ceil((0.8 x step x target - (4 x step - 4)) x strprop x grade),
// evaluated in double in that order (the figures shown are exactly these).
double strengthenEssence(int targetLevel, double strprop, double grade);

// ---- gems
// The main attribute a gem kind adds to: 1 agi, 2 str, 3 int, 4 sta; empty for any other kind.
std::string gemAttribute(double kind);

// ---- luck
// The luck bar's fill in percent: luck / limit x 100, kept between 0 and 100 whatever the server sends (a
// limit of 0 or below shows an empty bar).
double luckPercent(double luck, double limit);

}  // namespace workshop
