/*
 * Turns activity data into what the panels show: time texts, rows of item icons, panel titles and
 * the help key. Both row builders go through `iconRow`, which places the icons with `addIcon` and
 * hands each cell to a callback that writes the lines below it. `rewardIcons` wraps the reward row
 * once per item so that each can be scaled and spaced on its own. The callbacks run before
 * `iconRow` returns, which is why they may hold references to the caller's locals.
 */
#include "events/tab/act_helpers.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"
#include "login/guide/attention_marks.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

constexpr float kCell = 110;
constexpr int kEquipmentType = 7;
constexpr int kArtifactGrade = 6;

std::string say(const ActText& text, const std::string& key) { return text ? text(key) : key; }

// The icon of one {prop_id, num} at the given centre, with the frame of its grade; the static row, if any.
const json* addIcon(engine::Node& row, const json& item, engine::Vec2 centre, const ItemRowDeps& deps, int& grade) {
  const json id = jsonx::member(item, "prop_id") ? item["prop_id"] : json(0);
  const json* data = deps.gameData ? deps.gameData->getPropDataTable(id) : nullptr;
  const double num = jsonx::numberOr(item, "num", 0);
  grade = 0;
  if (data) {
    // Equipment takes its grade from the amount, not from its static row: num 5 gives grade 6, the
    // artifact grade. Other items use their `color`.
    grade = jsonx::numberOr(*data, "ptype", 0) == kEquipmentType ? static_cast<int>(num) + 1
                                                                  : jsonx::integerOr<int>(*data, "color", 0);
  }
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  auto icon = BagItem::create();
  icon->setItemSprite(data ? propFrameName(id) : std::string(kUnknownItemFrame));
  icon->setEquipOutLine(grade);
  if (deps.iconType) {
    // Bound without a type, which draws nothing over the picture above; the type then only says how a tap opens it.
    icon->setItemInfoTable(json{{"prop_id", id}, {"amount", num}});
    icon->setItemType(*deps.iconType);
  }
  icon->setPosition(centre);
  engine::Node* placed = row.addChild(std::move(icon));
  // The type is tested again because another item may reach grade 6 through its `color`, and the
  // effect is for equipment alone.
  if (grade == kArtifactGrade && data && jsonx::numberOr(*data, "ptype", 0) == kEquipmentType)
    AddMasterEffect(*placed, Pos(placed->getContentSize()));
  return data;
}

}  // namespace

std::string TurnSecendsToDay(double t, std::optional<int> type, const ActText& text) {
  const int kind = type.value_or(1);
  if (kind == 2) {
    // A started hour counts as a whole one: 3601 seconds give 2. At 0 or less the result is not
    // above 0 and the text stays empty.
    const double h = std::ceil(t / 3600);
    return h > 0 ? jsonx::numberText(h) + say(text, "lan_hour") : std::string();
  }
  if (kind != 1) return {};
  if (t <= 0) return say(text, "GAL_actStateFinish");
  const double day = 24 * 3600;
  // Each unit is taken from what the larger ones leave: 93784 seconds are 1 day, then 7384 left
  // for 2 hours, then 184 left for 3 minutes; the last 4 seconds are dropped.
  const double d = std::floor(t / day);
  const double h = std::floor((t - day * d) / 3600);
  double m = std::floor((t - day * d - 3600 * h) / 60);
  std::string out;
  if (d != 0) out += jsonx::numberText(d) + " " + say(text, "lan_day") + " ";
  if (h != 0) out += jsonx::numberText(h) + " " + say(text, "lan_hour") + " ";
  // Only a time under one minute is raised to 1. After a day or hour part the zero stays, so 3610
  // seconds read as 1 hour 0 minutes.
  if (d == 0 && h == 0 && m == 0) m = 1;
  return out + jsonx::numberText(m) + " " + say(text, "lan_minute");
}

namespace {

// A row of height h with one icon a cell, side by side from the left; under each icon `below` draws its lines
// (given the row, the item, its static row and the icon's x).
std::unique_ptr<engine::Node> iconRow(const json& items, float h, const ItemRowDeps& deps,
                                      const std::function<void(engine::Node&, const json&, const json*, float)>& below) {
  // The conditional yields a temporary that the reference keeps alive until the function ends.
  // Anything but an array becomes an empty list, and so a row of width 0.
  const json& list = items.is_array() ? items : json::array();
  const std::size_t n = std::min(list.size(), kMaxRowItems);
  auto row = CreateLayer({kCell * static_cast<float>(n), h});
  for (std::size_t i = 0; i < n; ++i) {
    // 55 is half a cell, so three items give a row 330 wide with centres at 55, 165 and 275.
    const float x = 55 + kCell * static_cast<float>(i);
    int grade = 0;
    const json* data = addIcon(*row, list[i], {x, h / 2}, deps, grade);
    below(*row, list[i], data, x);
  }
  return row;
}

}  // namespace

std::unique_ptr<engine::Node> createRewardLayer(const json& items, const ItemRowDeps& deps) {
  const float room = deps.nameWidth > 0 ? deps.nameWidth : kCell - 6;
  auto line = [room](engine::Node& row, const std::string& text, float x, float y) {
    auto label = CreateCommonLabel(text, engine::Vec2(x, y), FontSize1);
    // Only a line that is too wide is shrunk: at the default room of 104, a label 208 wide is
    // drawn at scale 0.5.
    if (const float w = label->getContentSize().width; w > room) label->setScale(room / w);
    row.addChild(std::move(label));
  };
  return iconRow(items, 100, deps, [&deps, line](engine::Node& row, const json& item, const json* data, float x) {
    if (data && jsonx::numberOr(*data, "ptype", 0) == kEquipmentType) {
      line(row,
           formatTextOf(say(deps.text, "GAL_equipExplain"),
                        say(deps.text, "equip_place_" + jsonx::textOrNumber(*data, "place")), (*data)["level"]),
           x, -12);
    } else {
      // An item without a static row keeps its cell and its count, with an empty name line.
      line(row, data ? say(deps.text, jsonx::textOr(*data, "name")) : std::string(), x, -12);
      line(row, "x" + jsonx::textOrNumber(item, "num"), x, -34);
    }
  });
}

std::unique_ptr<engine::Node> rewardIcons(const json& items, const ItemRowDeps& rowDeps, float spacing, float scale) {
  const json& list = items.is_array() ? items : json::array();
  constexpr float kHeight = 100;
  const std::size_t n = std::min(list.size(), kMaxRowItems);
  auto row =
      CreateLayer({spacing * static_cast<float>(n), kHeight}, std::nullopt, engine::Vec2(0, 0), engine::Vec2(0, 0.5f));
  ItemRowDeps each = rowDeps;
  // The names lie inside the scaled layer, so their room is measured before scaling. Spacing 120
  // at scale 0.7 gives about 163, which is drawn about 114 wide and leaves a gap to the next name.
  if (each.nameWidth <= 0) each.nameWidth = spacing / scale - 8;
  for (std::size_t i = 0; i < n; ++i) {
    auto icon = createRewardLayer(json::array({list[i]}), each);
    icon->setScale(scale);
    // With the anchor in the middle, scaling keeps the icon centred on its place: at spacing 120
    // the centres are 60, 180 and so on.
    icon->setAnchorPoint({0.5f, 0.5f});
    icon->setPosition(spacing * (static_cast<float>(i) + 0.5f), kHeight / 2);
    row->addChild(std::move(icon));
  }
  return row;
}

std::unique_ptr<engine::Node> createCollectLayer(const json& items, const ItemRowDeps& deps) {
  // Shared by reference across the cells, so the labels are named `collectCount1`, `collectCount2`
  // and onward in list order.
  int index = 0;
  return iconRow(items, 90, deps, [&deps, &index](engine::Node& row, const json& item, const json*, float x) {
    const double needed = jsonx::numberOr(item, "num", 0);
    // Without a bag callback the held amount is 0, so any need above 0 shows red.
    const double held = deps.held ? deps.held(jsonx::numberOr(item, "prop_id", 0)) : 0;
    auto label = CreateCommonLabel(jsonx::numberText(held) + "/" + jsonx::numberText(needed), engine::Vec2(x, -12),
                                   FontSize1, held < needed ? std::optional(COLOR_RED) : std::nullopt);
    label->setName("collectCount" + std::to_string(++index));
    row.addChild(std::move(label));
  });
}

void layActTitle(engine::Node& header, ActKind kind) {
  constexpr int kTitleTextTag = 31;
  setActTitle(header, actTitlePicture(kind));
  // The old text goes first, so that calling this again on the same header replaces the title
  // instead of stacking a second label.
  header.removeChildByTag(kTitleTextTag);
  const engine::Size s = header.getContentSize();
  auto label = CreateCommonLabel(uiTitleText(std::string("act_title_") + actKindRow(kind).title),
                                 engine::Vec2(s.width * 0.05f + 17, s.height * 0.75f), FontSize2,
                                 engine::Color3{255, 240, 200}, engine::Vec2(0, 0.5f));
  label->enableOutline({30, 16, 6, 255});
  header.addChild(std::move(label), 1, kTitleTextTag);
}

std::optional<std::string> actHelpKey(const std::function<bool(const std::string&)>& visible, bool conpayPresent) {
  static constexpr HelpChoice kChoices[] = {{"mActCon", "actilastpay"}, {"mActNew", "actifresh"}, {"mActVip", ""},
                                            {"mActExc", ""},            {"mActLevel", "actilevel"},
                                            {"mActShop", "actishop"},   {"mActZhuan", "actizhuan"}};
  for (const HelpChoice& c : kChoices) {
    if (!visible || !visible(c.node)) continue;
    // This ends the search instead of moving on: a visible continuous-charge panel whose kind is
    // absent gives no help, not the list's key.
    if (std::string(c.node) == "mActCon" && !conpayPresent) return std::nullopt;
    if (*c.key == '\0') return std::nullopt;
    return std::string(c.key);
  }
  return std::string("actimain");
}
