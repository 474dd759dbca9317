/*
 * Works out the mastery popup's prices, texts, frames and positions from the player document and
 * the game data, without touching a widget. raiseDrawCounter closes a circle with drawOffers: it
 * raises, in the player document, the counter from which the next offer is derived. Missing data
 * yields a default, an empty result or nullopt.
 */
#include "companions/mastery/mastery_rules.h"

#include "companions/skills/skill_record.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/net/request_items.h"
#include "core/player/user_info.h"
#include "items/icon/bag_item.h"

using nlohmann::json;

// An offer stands only while its counter is present and exactly 0; a document without the counter
// gets the default price.
DrawOffers drawOffers(const json* self) {
  DrawOffers o;
  const std::optional<double> freeBook = self ? jsonx::number(*self, "free_book") : std::nullopt;
  const std::optional<double> tenBook = self ? jsonx::number(*self, "skill_book") : std::nullopt;
  o.freeSingle = freeBook && *freeBook == 0;
  o.discountTen = tenBook && *tenBook == 0;
  if (o.freeSingle) o.price1 = 0;
  if (o.discountTen) o.price2 = kMasteryTenPrice * kMasteryTenDiscount;
  return o;
}

const char* drawCounter(int tag) { return tag == kMasteryDrawTen ? "skill_book" : "free_book"; }

void raiseDrawCounter(json& self, int tag) {
  if (!self.is_object()) return;
  const char* key = drawCounter(tag);
  self[key] = jsonx::numberOr(self, key, 0) + 1;
}

std::string bookFrame(const GameData* data, double propId) {
  if (!data || !data->getPropDataTable(propId)) return kUnknownItemFrame;
  return "prop_" + jsonx::numberText(propId) + ".png";
}

// Role 2 gives prop_122005.png down to prop_122001.png; a role outside 1 to 3 falls back to 1.
std::vector<std::string> shelfFrames(double role) {
  const int r = role >= 1 && role <= 3 ? static_cast<int>(role) : 1;
  std::vector<std::string> out;
  for (int level = 5; level >= 1; --level) out.push_back("prop_12" + std::to_string(r) + "00" + std::to_string(level) + ".png");
  return out;
}

// Three books give 60% below the top level and 600 at it.
std::string chanceLine(const RunView& view, int level, int n) {
  if (level >= kMasteryTopBookLevel) return view.text("skill_desc34") + jsonx::numberText(200.0 * n);
  return view.text("skill_desc33") + jsonx::numberText(20.0 * n) + "%";
}

// False calls for the warning: the book is of the player's class, and its skill has no record or a
// master value still below its level.
bool checkBookMerge(const json& bookRow, double playerRole, const json* document) {
  if (jsonx::numberOr(bookRow, "role", 0) != playerRole) return true;
  const std::optional<SkillRecord> record = SkillRecord::of(document, jsonx::numberOr(bookRow, "attr_value", 0));
  return record && record->master >= record->level;
}

std::string fusionParam(const std::vector<double>& propIds) {
  std::string out = "ids=";
  for (size_t i = 0; i < propIds.size(); ++i) out += (i ? "," : "") + requestNumber(propIds[i]);
  return out;
}

// The pointers lead into the game data's table, so they hold only as long as it does.
std::vector<const json*> exchangeBooks(const GameData* data, double role, double level) {
  std::vector<const json*> out;
  if (!data) return out;
  for (const json& row : jsonx::arrayOrEmpty(data->getGameDataTable(), "prop")) {
    if (jsonx::numberOr(row, "ptype", 0) == kMasteryBookPtype && jsonx::numberOr(row, "role", -1) == role &&
        jsonx::numberOr(row, "level", -1) == level)
      out.push_back(&row);
  }
  return out;
}

std::optional<double> exchangePrice(const GameData* data, double propId) {
  if (!data) return std::nullopt;
  // An absent prop_id never equals propId, and a matching row without compose_num gives nullopt
  // too.
  for (const json& row : jsonx::arrayOrEmpty(data->getGameDataTable(), "skill_master"))
    if (jsonx::number(row, "prop_id") == propId) return jsonx::number(row, "compose_num");
  return std::nullopt;
}

double masteryPoints(UserInfo* info) {
  const json* stack = info ? info->getPropByPropid(PROP_ID_MASTERY_POINT) : nullptr;
  return stack ? jsonx::numberOr(*stack, "amount", 0) : 0;
}

engine::Vec2 revealCell(int index, int count, engine::Size area) {
  if (count <= 1) return {area.width / 2, area.height / 2};
  const int col = index % 5, row = index / 5;
  const float w = area.width / 5, h = area.height / 2;
  // A tome's name hangs below its icon (up to three lines), so each icon sits above its half's middle.
  constexpr float kNameBelow = 14;
  // In a 500 x 200 area, index 7 of ten is column 2, row 1: x = 100 * 2.5 = 250, y = 200 - 150 +
  // 14 = 64.
  return {w * (static_cast<float>(col) + 0.5f), area.height - h * (static_cast<float>(row) + 0.5f) + kNameBelow};
}
