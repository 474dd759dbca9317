/*
 * Turns an item record and its static row into what the screens show: score, grade, colour and
 * description text. Two builders share the small line helpers: itemInfoItems makes a list of rich
 * text pieces that pushItemInfoItems feeds to a RichText, and equipDescLines makes plain lines
 * that CreateEquipDesc stacks as labels. Texts, game data and the player come through the RunView,
 * whose getters may be unset. Records are often passed non-const because describing one can store
 * its static row and a default bonus level in it.
 */
#include "items/icon/equip_helper.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/attr_table.h"
#include "core/player/equip_score.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/widgets/label.h"
#include "ui/toolkit/text_helpers.h"

using nlohmann::json;

namespace {

std::string text(const RunView& view, const std::string& key) { return view.text(key); }
const GameData* gameDataOf(const RunView& view) { return view.gameData ? view.gameData() : nullptr; }

std::string num(double v) { return jsonx::numberText(v); }

// The keys of a map in a fixed display order: first those of `order`, then the others by name.
template <std::size_t N>
std::vector<std::string> orderedKeys(const json& map, const std::array<std::string_view, N>& order) {
  // A value that is no map gives an empty list. Keys that `order` does not know are still listed
  // after the known ones, so a new attribute shows up without a change here.
  std::vector<std::string> keys;
  if (!map.is_object()) return keys;
  for (std::string_view k : order)
    if (map.contains(k)) keys.emplace_back(k);
  for (const auto& [k, v] : map.items())
    if (std::find(order.begin(), order.end(), k) == order.end()) keys.push_back(k);
  return keys;
}

// The main-attribute text: "label lo - n" for damage, else "label +n".
std::string mainAttrText(const std::string& label, const std::string& key, double n) {
  // For damage the stored number is the upper bound and the lower one is half of it, rounded up:
  // 101 reads "51 - 101".
  if (key == "damage") return label + " " + num(std::ceil(n / 2)) + " - " + num(n);
  return label + " +" + num(n);
}

// The wearer's name: the player for holder 1, else the companion's static name.
std::string wearerName(const RunView& view, double holder) {
  // A holder other than the player is looked up as a role id. When the player or the role row
  // cannot be found the name is empty, and the caller still prints its brackets.
  if (holder == HOLDER_PLAYER) {
    UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
    const json* self = info ? info->userSelfInfo() : nullptr;
    return self ? jsonx::textOrNumber(*self, "name") : std::string();
  }
  const GameData* data = gameDataOf(view);
  const json* row = data ? data->getRoleDataById(holder) : nullptr;
  return row ? text(view, jsonx::textOr(*row, "name")) : std::string();
}

// The name line of a description: "Lv<level> <name>" and " +<strengthen>" when strengthened.
std::string nameLine(const RunView& view, const json& record, const json& row) {
  std::string line = "Lv" + jsonx::textOrNumber(row, "level") + " " + text(view, jsonx::textOr(row, "name"));
  const double strengthen = jsonx::numberOr(record, "strengthen", 0);
  if (strengthen > 0) line += " +" + num(strengthen);
  return line;
}

std::string classLine(const RunView& view, const json& row) {
  return formatTextOf(text(view, "EH_equipCarrer"), text(view, "role_career_" + jsonx::textOrNumber(row, "role")));
}

// Writes into the record, so callers need it non-const. A number that is already there is kept, 0
// included.
double whenLevel(json& record, const char* field) {
  // A red item that names no level counts as level 1, and keeps it.
  if (!jsonx::number(record, field)) record[field] = 1;
  return jsonx::numberOr(record, field, 1);
}

// Names the record fields and the text key of one bonus kind, so that a single loop can handle
// artifact and glyph alike.
struct BonusBlock {
  const char* map;
  const char* level;
  const char* starKey;
};
constexpr BonusBlock kArtifact{"master", "master_level", "EH_artifactStar"};
constexpr BonusBlock kGlyph{"glyph", "glyph_level", "EH_GlyphStar"};

// The gem kinds' attribute keys (GemKind 1 to 4).
constexpr std::array<const char*, 4> kGemKindKeys = {"agi", "str", "int", "sta"};

}  // namespace

// The cached row wins, even while no game data is loaded. The result points into the record or
// into the game data, so it must not outlive its source.
const json* EquipHelper::staticDataOf(const json& record, const GameData* data) {
  if (!record.is_object()) return nullptr;
  if (const json* cached = jsonx::member(record, "sData"); cached && cached->is_object()) return cached;
  if (!data || !data->loaded()) return nullptr;
  const json* id = jsonx::member(record, "prop_id");
  return id ? data->getPropDataTable(*id) : nullptr;
}

// Stores a copy of the row in the record and returns a pointer to that copy, which dies when
// `sData` is replaced or the record goes. A row once cached is not looked up again, so a record
// given another `prop_id` must lose its `sData` first.
const json* EquipHelper::getStaticData(json& record, const GameData* data) {
  if (!record.is_object()) return nullptr;
  if (const json* cached = jsonx::member(record, "sData"); cached && cached->is_object()) return cached;
  const json* row = staticDataOf(record, data);
  if (!row) return nullptr;
  record["sData"] = *row;
  return &record["sData"];
}

double EquipHelper::getEquipScore(const json& record) { return recordScore(record); }

// The leading `::` picks the free function; without it the method would call itself without end.
int EquipHelper::getEquipGrade(const json& record) { return static_cast<int>(::getEquipGrade(record)); }

std::pair<engine::Color3, int> EquipHelper::getEquipColor(const json& record) {
  // A grade stored in the record beats the computed one. Just the colour index is clamped, the
  // returned grade is not: grade 0 takes the first colour and still comes back as 0.
  int grade = getEquipGrade(record);
  if (auto cached = jsonx::integer<int>(record, "grade")) grade = *cached;
  const int index = std::clamp(grade, 1, static_cast<int>(EQUIP_COLOR_ARR.size())) - 1;
  return {EQUIP_COLOR_ARR[static_cast<std::size_t>(index)], grade};
}

std::pair<double, std::string> EquipHelper::getEquipAttrNumber(const RunView& view, const std::string& key,
                                                                double value, const json& record) {
  // The strengthening percentage is applied before rounding up: 101 with 50 percent is 151.5 and
  // shows as 152.
  const double p = getStrengthPercent(record);
  return {std::ceil(value * (1 + p / 100)), text(view, "attr_role_" + key)};
}

std::string EquipHelper::bonusText(const RunView& view, const std::string& key, double value, double level) {
  // Three keys are flat points, the others are fractions shown as percent. At level 2 a flat 5
  // reads "+10", while a fraction of 0.25 reads "+50%".
  std::string line = text(view, "attr_artifact_" + key) + " +";
  if (key == "arp" || key == "prp" || key == "mrp") return line + num(value * level);
  return line + num(value * level * 100) + "%";
}

std::vector<std::string> EquipHelper::bonusKeys(const json& map) { return orderedKeys(map, kMasterAttrKeys); }

bool EquipHelper::isMaster(const json& record) { return jsonx::present(record, "master"); }
bool EquipHelper::isGlyph(const json& record) { return jsonx::present(record, "glyph"); }
// Red depends on the bonus maps alone; the grade plays no part.
bool EquipHelper::isRedEquip(const json& record) { return isMaster(record) || isGlyph(record); }
bool EquipHelper::isBothMG(const json& record) { return isMaster(record) && isGlyph(record); }
bool EquipHelper::isOnlyMaster(const json& record) { return isMaster(record) && jsonx::isNull(record, "glyph"); }
bool EquipHelper::isOnlyGlyph(const json& record) { return isGlyph(record) && jsonx::isNull(record, "master"); }

// The arguments choose how much is told. A given showColor takes the main attribute from the
// static row and drops the score and star lines. bChangedEquip stops after the full bonus lines,
// without active levels or gems. bShowOthers leaves out the wearer. In the result an entry without
// a size stands for a line break.
std::vector<RichTextItem> EquipHelper::itemInfoItems(const RunView& view, json& record,
                                                     std::optional<engine::Color3> showColor, bool bChangedEquip,
                                                     bool bShowOthers) {
  std::vector<RichTextItem> items;
  auto line = [&items](std::string str, double size, engine::Color3 color) {
    items.push_back({std::move(str), size, color});
    items.push_back({});
  };
  const json* rowPtr = getStaticData(record, gameDataOf(view));
  if (!rowPtr) {
    line("  " + text(view, kUnknownItemKey), FontSize2, COLOR_WHITE);
    return items;
  }
  const json row = *rowPtr;  // a copy: the record is written to below
  // An item that is not equipment gets its description line alone, or an empty list when the row
  // has none.
  if (jsonx::numberOr(row, "ptype", 0) != PROP_TYPE_EQUIP) {
    if (jsonx::present(row, "desc")) line("  " + text(view, jsonx::textOr(row, "desc")), FontSize2, COLOR_WHITE);
    return items;
  }
  const engine::Color3 colour = showColor.value_or(getEquipColor(record).first);

  // Name and wearer.
  if (jsonx::present(row, "level") && jsonx::present(row, "name")) {
    line(nameLine(view, record, row), FontSize4, colour);
    const double holder = jsonx::numberOr(record, "obj", 0);
    if (holder != 0 && !bShowOthers) {
      items.push_back({text(view, "lan_equiped") + " (" + wearerName(view, holder) + ")", FontSize2, COLOR_WHITE});
    }
    // This break follows with or without a wearer line. Since the name line already ended with
    // one, an item nobody wears gets a blank line here.
    items.push_back({});
  }
  if (jsonx::numberOr(row, "role", 0) != 0) line(classLine(view, row), FontSize2, COLOR_YELLOW);
  if (!showColor) {
    // The second figure is what the score adds to the zero score: 300 and 360 read "300 + 60".
    const double zero = CalEquipScoreForZero(record);
    const double score = getEquipScore(record);
    line(text(view, "EH_equipScore") + num(zero) + " + " + num(score - zero), FontSize2, EQUIP_COLOR_ARR[3]);
  }

  // Main attributes.
  if (showColor) {
    // The static row has a single main attribute whose label comes from `attr_type`. Passing
    // "damage" for type 1 selects the range form; the empty key gives "+n".
    const std::string label = text(view, "attr_type_equip_" + jsonx::textOrNumber(row, "attr_type"));
    const double v = jsonx::numberOr(row, "attr_value", 0);
    line(mainAttrText(label, jsonx::numberOr(row, "attr_type", 0) == 1 ? "damage" : "", v), FontSize4, COLOR_WHITE);
  } else if (const json* attr = jsonx::member(record, "attr"); attr && attr->is_object()) {
    for (const std::string& key : orderedKeys(*attr, kBasicAttrKeys)) {
      auto [n, label] = getEquipAttrNumber(view, key, jsonx::numberOr((*attr)[key], 0), record);
      line(mainAttrText(label, key, n), FontSize4, COLOR_WHITE);
    }
  }

  // Extra attributes.
  if (const json* extra = jsonx::member(record, "extra"); extra && extra->is_object()) {
    for (const char* key : {"str", "int", "agi", "sta"}) {
      if (!jsonx::present(*extra, key)) continue;
      line(text(view, std::string("attr_role_") + key) + ": " + jsonx::textOrNumber(*extra, key), FontSize2, colour);
    }
  }

  // Artifact and glyph bonuses.
  for (const BonusBlock& block : {kArtifact, kGlyph}) {
    if (!jsonx::present(record, block.map)) continue;
    const double level = whenLevel(record, block.level);
    UserAttr* attrs = view.userAttr ? view.userAttr() : nullptr;
    const double all = jsonx::number(record, "alllevel").value_or(attrs ? attrs->getAllLevel() : 0);
    // The active level is the lower of the item's own level and the total level. With level 5 and
    // total 3, the green lines show the bonus at 3 and the lines after them what 4 would give.
    // With total 5 or more, one closing line replaces that preview, and with total 0 there are no
    // green lines and the preview is for 1.
    const double active = std::min(level, all);
    const json map = record[block.map];
    const std::vector<std::string> keys = map.is_object() ? orderedKeys(map, kMasterAttrKeys) : std::vector<std::string>{};
    // `map` is const, so the lookup needs a key that exists; the keys passed in come from the map
    // itself.
    auto value = [&map](const std::string& key) { return jsonx::numberOr(map[key], 0); };
    if (!showColor) line(num(level) + text(view, block.starKey), FontSize2, COLOR_RED);
    for (const std::string& key : keys) line(bonusText(view, key, value(key), level), FontSize2, COLOR_RED);
    if (bChangedEquip) continue;
    // Active levels are told just for items the player wears; one worn by a companion or by nobody
    // ends with the full bonus lines.
    if (jsonx::numberOr(record, "obj", 0) != HOLDER_PLAYER) continue;
    if (active > 0) {
      const std::string tag = "[" + formatTextOf(text(view, "EH_artifactActive_1"), active) + "]";
      for (const std::string& key : keys) line(bonusText(view, key, value(key), active) + tag, FontSize2, COLOR_GREEN);
    }
    if (all >= level) {
      line(text(view, "EH_artifactActive_2"), FontSize2, EQUIP_COLOR_ARR[0]);
    } else {
      const double next = active + 1;
      const std::string tag = formatTextOf(text(view, "EH_artifactActive_3"), next);
      for (const std::string& key : keys) line(bonusText(view, key, value(key), next) + tag, FontSize2, EQUIP_COLOR_ARR[0]);
    }
  }
  if (bChangedEquip) return items;

  // Gems.
  if (const json* stones = jsonx::member(record, "stone"); stones && stones->is_array()) {
    const GameData* data = gameDataOf(view);
    for (const json& id : *stones) {
      const json* gem = data ? data->getPropDataTable(id) : nullptr;
      // A gem without a static row is left out, and the rest are still listed.
      if (!gem) continue;
      const int kind = jsonx::integerOr<int>(*gem, "place", 0);
      // For a gem row `place` is the gem kind, counted from 1: kind 1 gives "agi" and kind 4
      // "sta".
      const std::string key = kind >= 1 && kind <= 4 ? kGemKindKeys[static_cast<std::size_t>(kind - 1)] : "";
      line(text(view, jsonx::textOr(*gem, "name")) + " " + text(view, "attr_role_" + key) + " +" +
               jsonx::textOrNumber(*gem, "attr_value"),
           FontSize2, COLOR_PURPLE);
    }
  }
  return items;
}

std::optional<engine::Color4> EquipHelper::descriptionOutline(engine::Color3 color) {
  // Relative luminance (sRGB); below this a text is hardly told from the boards' near-black purple.
  constexpr double kDarkest = 0.1;
  auto linear = [](uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
  // Bright colours need no rim. A brown of 100, 50, 0 has a luminance near 0.05 and goes on:
  // scaled to full brightness it is 255, 127, 0, and halfway to white it becomes 255, 191, 127.
  if (luminance >= kDarkest) return std::nullopt;
  // The hue at full brightness, halfway to white: a brown gets a tan rim, a blue a light blue one.
  const int strongest = std::max({color.r, color.g, color.b});
  auto light = [strongest](uint8_t c) {
    // Black has no strongest channel to divide by, so it takes 255 in each channel and gets a
    // white rim.
    const int bright = strongest > 0 ? c * 255 / strongest : 255;
    return static_cast<uint8_t>(bright + (255 - bright) / 2);
  };
  return engine::Color4{light(color.r), light(color.g), light(color.b), 255};
}

void EquipHelper::pushItemInfoItems(engine::RichText& rich, const std::vector<RichTextItem>& items) {
  // The two deferral calls must stay paired; leaving between them would keep the text's layout
  // deferred.
  rich.setLayoutDeferred(true);
  for (const RichTextItem& item : items) {
    if (item.size) {
      const engine::Color3 color = item.color.value_or(COLOR_WHITE);
      rich.pushText(item.str, static_cast<float>(*item.size), color, 255, DefaultFontName, descriptionOutline(color));
    } else {
      rich.pushLineBreak();
    }
  }
  rich.setLayoutDeferred(false);
}

std::unique_ptr<engine::RichText> EquipHelper::doCreateItemInfoRichtext(const RunView& view, json& record,
                                                                         std::optional<engine::Color3> showColor,
                                                                         bool bChangedEquip, bool bShowOthers) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setFixedSize({kEquipDescWidth, kEquipDescHeight});
  pushItemInfoItems(*rich, itemInfoItems(view, record, showColor, bChangedEquip, bShowOthers));
  return rich;
}

std::unique_ptr<engine::RichText> EquipHelper::createItemInfoRichtext(const RunView& view, json& record,
                                                                       std::optional<engine::Color3> showColor,
                                                                       bool bChangedEquip, bool bShowOthers) {
  return doCreateItemInfoRichtext(view, record, showColor, bChangedEquip, bShowOthers);
}

// The shorter description: one total score instead of two figures, no active bonus levels and no
// gems. The item's ptype is not checked, so a row of another kind is described as equipment too.
// The score line has to stay ahead of the extra attributes, because CreateEquipDesc measures it to
// size their block.
std::vector<EquipHelper::DescLine> EquipHelper::equipDescLines(const RunView& view, json& record) {
  std::vector<DescLine> lines;
  const json* rowPtr = getStaticData(record, gameDataOf(view));
  if (!rowPtr) {
    lines.push_back({text(view, kUnknownItemKey), FontSize2, COLOR_WHITE});
    return lines;
  }
  const json row = *rowPtr;
  const engine::Color3 colour = getEquipColor(record).first;
  lines.push_back({nameLine(view, record, row), FontSize4, colour});
  const double holder = jsonx::numberOr(record, "obj", 0);
  if (holder != 0) {
    lines.push_back({text(view, "lan_equiped") + " (" + wearerName(view, holder) + ")", FontSize2, COLOR_WHITE});
  }
  if (jsonx::numberOr(row, "role", 0) != 0) lines.push_back({classLine(view, row), FontSize2, COLOR_YELLOW});
  lines.push_back({text(view, "EH_equipScore") + num(getEquipScore(record)), FontSize2, EQUIP_COLOR_ARR[3]});
  if (const json* attr = jsonx::member(record, "attr"); attr && attr->is_object()) {
    for (const std::string& key : orderedKeys(*attr, kBasicAttrKeys)) {
      auto [n, label] = getEquipAttrNumber(view, key, jsonx::numberOr((*attr)[key], 0), record);
      lines.push_back({mainAttrText(label, key, n), FontSize4, COLOR_WHITE});
    }
  }
  // The extra attributes become one entry with a line break after each, so two of them hold two
  // breaks. CreateEquipDesc counts these breaks as rows.
  std::string extras;
  if (const json* extra = jsonx::member(record, "extra"); extra && extra->is_object()) {
    for (const char* key : {"str", "int", "agi", "sta"}) {
      if (!jsonx::present(*extra, key)) continue;
      extras += text(view, std::string("attr_role_") + key) + ": " + jsonx::textOrNumber(*extra, key) + "\n";
    }
  }
  if (!extras.empty()) lines.push_back({extras, FontSize2, colour});
  for (const BonusBlock& block : {kArtifact, kGlyph}) {
    if (!jsonx::present(record, block.map)) continue;
    const double level = whenLevel(record, block.level);
    lines.push_back({num(level) + text(view, block.starKey), FontSize2, COLOR_RED});
    const json map = record[block.map];
    if (!map.is_object()) continue;
    for (const std::string& key : orderedKeys(map, kMasterAttrKeys))
      lines.push_back({bonusText(view, key, jsonx::numberOr(map[key], 0), level), FontSize2, COLOR_RED});
  }
  return lines;
}

std::pair<std::unique_ptr<engine::Node>, float> EquipHelper::CreateEquipDesc(const RunView& view, json& record) {
  auto node = std::make_unique<engine::Node>();
  node->setContentSize({kEquipDescWidth, kEquipDescHeight});
  // `y` is the top edge of the next label and moves down from the full height, which fits the
  // labels' top left anchor.
  float y = kEquipDescHeight;
  float scoreHeight = 0;
  for (const DescLine& l : equipDescLines(view, record)) {
    const bool multi = l.text.find('\n') != std::string::npos;
    std::string shown = l.text;
    int rows = 1;
    if (multi) {
      rows = static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
      shown.pop_back();  // the last line break ends the block
    }
    std::optional<engine::Size> box;
    if (multi) box = engine::Size{kEquipDescWidth, (scoreHeight + 1) * static_cast<float>(rows)};
    auto label = CreateCommonLabel(shown, engine::Vec2(0, y), l.size, l.color, engine::Vec2(0, 1), box);
    // The height is read now because the label is moved into the node at the end of the pass.
    const float h = label->getContentSize().height;
    // The score line is known by its leading text, and the first match sets the row height for the
    // block of extras.
    if (l.text.rfind(text(view, "EH_equipScore"), 0) == 0 && scoreHeight == 0) scoreHeight = h;
    y -= multi ? (scoreHeight + 1) * static_cast<float>(rows) : h;
    node->addChild(std::move(label));
  }
  // The second value is the height used. It can exceed kEquipDescHeight, as nothing stops `y` from
  // going below 0.
  return {std::move(node), kEquipDescHeight - y};
}

void EquipHelper::setEquipPlaceNameLabel(const RunView& view, engine::Node& parent, json& record) {
  // The record's own `place` comes first, the static row's second, and with neither no label is
  // added. Each call adds a new label and removes none, so a reused parent must be cleared by the
  // caller.
  std::optional<double> place = jsonx::number(record, "place");
  if (!place) {
    if (const json* row = getStaticData(record, gameDataOf(view))) place = jsonx::number(*row, "place");
  }
  if (!place) return;
  const engine::Size size = parent.getContentSize();
  parent.addChild(CreateCommonLabel(text(view, "equip_place_" + num(*place)),
                                    engine::Vec2(size.width * 0.95f, size.height * 0.9f), FontSize2, COLOR_ORANGE,
                                    engine::Vec2(1, 1)));
}
