/*
 * Gives the workshop screens their access to stored items and prop stacks, and the arithmetic
 * behind strengthening and luck. Lookups go through the run view's hooks and yield null, zero or
 * false when the player, the list or the entry is missing. Returned pointers lead into the live
 * player document, so a change to the list they came from can invalidate them.
 */
#include "workshop/common/workshop_common.h"

#include <algorithm>
#include <cmath>

#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"

using nlohmann::json;

// A record without a numeric id has no place and gives nullopt; one without obj is taken to lie in
// the bag.
std::optional<ItemRef> ItemRef::of(const json& record) {
  const std::optional<double> id = jsonx::number(record, "id");
  if (!id) return std::nullopt;
  return ItemRef{*id, jsonx::integerOr<int>(record, "obj", HOLDER_BAG)};
}

namespace workshop {

std::string text(const RunView& view, const std::string& key) { return view.text(key); }
std::string khText(const RunView& view, const std::string& key) { return view.khText(key); }

void caption(engine::Button* button, const std::string& title) {
  if (!button) return;
  for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
    button->setTitle(s, title);
}

json* recordOf(const RunView& view, const ItemRef& ref) {
  UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
  return info ? info->getEquipByIdAndObj(ref.id, ref.holder) : nullptr;
}

bool replacesStored(const UserInfo& info, const json& record) {
  const std::optional<ItemRef> where = ItemRef::of(record);
  const json* list = where ? info.holderList(where->holder) : nullptr;
  if (!list || !list->is_array()) return false;
  for (const json& e : *list)
    if (jsonx::number(e, "id") == where->id) return true;
  return false;
}

const json* staticRow(const RunView& view, double propId) {
  const GameData* data = view.gameData ? view.gameData() : nullptr;
  return data ? data->getPropDataTable(propId) : nullptr;
}

namespace {
json* bagProps(UserInfo& info) {
  json* d = info.data();
  return d ? jsonx::arrayAt(*d, "bag_prop") : nullptr;
}
}  // namespace

double propHeld(const UserInfo& info, double propId) {
  const json* d = info.data();
  const json* props = d && d->is_object() && d->contains("bag_prop") ? &(*d)["bag_prop"] : nullptr;
  if (!props || !props->is_array()) return 0;
  double sum = 0;
  for (const json& s : *props)
    if (jsonx::number(s, "prop_id") == propId) sum += jsonx::numberOr(s, "amount", 0);
  return sum;
}

json* stackOf(UserInfo& info, double entryId) {
  json* props = bagProps(info);
  if (!props) return nullptr;
  for (json& s : *props)
    if (jsonx::number(s, "id") == entryId) return &s;
  return nullptr;
}

// Taking 3 from a stack of 5 leaves 2 and redraws the cell; taking 5 or more removes the stack.
// The amount actually held is not compared with n beforehand.
bool takeFromStack(UserInfo& info, double entryId, double n) {
  json* props = bagProps(info);
  if (!props) return false;
  for (std::size_t i = 0; i < props->size(); ++i) {
    json& s = (*props)[i];
    if (jsonx::number(s, "id") != entryId) continue;
    const double after = jsonx::numberOr(s, "amount", 0) - n;
    if (after <= 0) {
      // The view hook comes before the erase, because s refers to the array element that the erase
      // destroys.
      if (info.views().removeItem) info.views().removeItem(s);
      props->erase(props->begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      s["amount"] = after;
      if (info.views().updateItem) info.views().updateItem(s);
    }
    return true;
  }
  return false;
}

// Dividing by 5.0 keeps the fraction for ceil: level 10 gives 2, level 11 gives 2.2 and so 3.
int strengthenStep(int targetLevel) { return static_cast<int>(std::ceil(targetLevel / 5.0)); }

double strengthenBonus(int targetLevel, double grade) { return (1 + strengthenStep(targetLevel)) * grade; }

double strengthenEssence(int targetLevel, double strprop, double grade) {
  const double c = strengthenStep(targetLevel);
  // Kept in this order: 0.8 x c is a hair above its decimal value, and the figures shown follow from it.
  double v = 0.8 * c;
  v = v * targetLevel;
  v = v - (4 * c - 4);
  v = v * strprop;
  v = v * grade;
  // The final ceil makes the tiny excess visible: for target 15 with strprop and grade 1 the step
  // is 3, the product lands just above 36, and taking off 8 gives 29 rather than 28.
  return std::ceil(v);
}

std::string gemAttribute(double kind) {
  if (kind == 1) return "agi";
  if (kind == 2) return "str";
  if (kind == 3) return "int";
  if (kind == 4) return "sta";
  return {};
}

// The negated test also turns away a NaN limit, which a plain limit <= 0 would let through. Luck
// 30 of 40 gives 75, and 50 of 40 is held at 100.
double luckPercent(double luck, double limit) {
  if (!(limit > 0) || std::isnan(luck)) return 0;
  return std::clamp(luck / limit * 100, 0.0, 100.0);
}

}  // namespace workshop
