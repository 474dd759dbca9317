/*
 * Applies a fight's reward to the player and describes it in coloured lines. `applyBattleReward`
 * checks the gain list and then works through the callbacks of `RewardApply`, which
 * `rewardApplyOn` ties to a `UserInfo`. The describing side changes no player data: `listedGains`
 * lists the props that did not come out of boxes, and `BattleAddBoxDesc` writes the lines for
 * boxes opened, left over and blessed. Absent fields are read through `rewardField` as null, which
 * the shape checks then turn away.
 */
#include "battle/reward/battle_reward.h"

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/widgets/rich_text.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// One index stands for the same box colour in `box_num`, `open_box_num`, `box_item`, `KEY_ID_ARR`
// and `BOX_COLOR_ARR`, so their orders must agree.
constexpr size_t kBoxColours = 3;

// The box group's lists: a list of exactly three entries, else nothing.
bool isColourList(const json& value) { return value.is_array() && value.size() == kBoxColours; }

std::string propName(const FightTexts& texts, const json& id) {
  const GameData* data = texts.data();
  const json* row = data ? data->getPropDataTable(id) : nullptr;
  // A content the game data does not know shows its key, as every missing text does.
  return row ? texts.text(jsonx::textOr(*row, "name")) : texts.text("prop_name_" + jsonx::textOrNumber(id));
}

void addSegments(LogEntry& entry, const std::vector<ColorSegment>& segments) {
  for (const ColorSegment& s : segments) entry.add(s.str, s.color);
}

}  // namespace

RewardApply rewardApplyOn(UserInfo& info, std::function<void(const json& expinfo)> setUserLevelInfo) {
  RewardApply apply;
  apply.SetUserLevelInfo = std::move(setUserLevelInfo);
  // The callbacks hold the `UserInfo` by reference; it must outlive the returned `RewardApply`.
  apply.addProp = [&info](const json& items) { return info.addProp(items); };
  apply.DeleteBattleKey = [&info](const json& keys) { DeleteBattleKey(info, keys); };
  return apply;
}

const json& rewardField(const json& record, std::string_view key) {
  // A shared null that outlives the call, so a reference can be returned for a missing key. A
  // found value lies inside `record` and is valid only as long as that is.
  static const json none;
  const json* found = jsonx::member(record, key);
  return found ? *found : none;
}

bool applyBattleReward(const json& reward, const RewardApply& apply) {
  // Only the gain list is checked, so only it is copied into an envelope for the reader.
  const json gains{{"data", {{"items", rewardField(reward, "items")}}}};
  // Checked before the first change, so a malformed gain list leaves level, keys and props
  // untouched.
  if (!ReplyChanges(Reply(gains), "battle reward").gains("items", ReplyNeed::Optional).ok()) return false;
  if (jsonx::present(reward, "expinfo") && apply.SetUserLevelInfo) apply.SetUserLevelInfo(reward["expinfo"]);
  // Without `open_box_num` this passes null, which `DeleteBattleKey` ignores.
  if (apply.DeleteBattleKey) apply.DeleteBattleKey(rewardField(reward, "open_box_num"));
  // The result is that of `addProp`, or false without that callback. Unlike the false above, this
  // one comes after the level and key steps have run.
  return apply.addProp && apply.addProp(rewardField(reward, "items"));
}

void DeleteBattleKey(UserInfo& info, const json& keyInfo) {
  // A list of another length removes no keys at all. With [2, 0, 1], two keys of the first colour
  // and one of the third go.
  if (!isColourList(keyInfo)) return;
  for (size_t i = 0; i < kBoxColours; ++i) {
    const double n = jsonx::numberOr(keyInfo[i], 0);
    if (n > 0) info.removepropByPropId(KEY_ID_ARR[i], n);
  }
}

// Subtracts in place and removes no entry, so a count may end at 0 or below; `listedGains` drops
// such entries unless they are equipment.
void DeleteBoxItems(json& addItems, const json& boxItems) {
  if (!addItems.is_array() || !boxItems.is_array()) return;
  for (const json& box : boxItems) {
    if (!box.is_array()) continue;
    for (const json& content : box) {
      const auto id = jsonx::number(content, "id");
      if (!id) continue;
      const double n = jsonx::numberOr(content, "num", 0);
      for (json& item : addItems) {
        // An item without a `prop_id` number has an empty value here and never equals a real id. A
        // count of 5 with 2 and 3 found in two boxes ends at 0.
        if (item.is_object() && jsonx::number(item, "prop_id") == id) item["num"] = jsonx::numberOr(item, "num", 0) - n;
      }
    }
  }
}

bool hasBoxBlessing(const json* userActiveInfo) {
  // Only the presence of the field counts; its value is not read.
  return userActiveInfo && jsonx::present(*userActiveInfo, "daily_boxBlessing");
}

void BattleAddBoxDesc(const json& serverInfo, LogEntry& entry, const FightTexts& texts, bool boxBlessing) {
  // Both fields are needed, and without them the blessing lines at the end are left out as well.
  if (!jsonx::present(serverInfo, "box_num") || !jsonx::present(serverInfo, "box_item")) return;
  const json& boxNum = serverInfo["box_num"];
  const json& boxItem = serverInfo["box_item"];
  const json& opened = rewardField(serverInfo, "open_box_num");
  // Text keys count from 1, so index 0 names "CD_treasureBox_1".
  auto boxName = [&texts](size_t i) { return texts.text("CD_treasureBox_" + std::to_string(i + 1)); };
  auto keyName = [&texts](size_t i) { return texts.text("prop_name_" + std::to_string(KEY_ID_ARR[i])); };

  // Opened boxes: one line for each content, in the box's colour, with the line limit applied to
  // each colour separately.
  for (size_t i = 0; i < kBoxColours && boxItem.is_array() && i < boxItem.size(); ++i) {
    if (!boxItem[i].is_array()) continue;
    MarkupPalette palette;
    palette.colorF = BOX_COLOR_ARR[i];
    const json& contents = boxItem[i];
    for (size_t k = 0; k < contents.size() && k < kRewardLinesMost; ++k) {
      const json& content = contents[k];
      addSegments(entry, CreateCommonColorLabel(texts.text("map_desc11"),
                                                {{"{#boxname}", boxName(i)},
                                                 {"{#keyname}", keyName(i)},
                                                 {"{#propname}", propName(texts, rewardField(content, "id"))},
                                                 {"{#propnum}", jsonx::textOrNumber(content, "num")}},
                                                palette));
      entry.br();
    }
  }
  for (size_t i = 0; i < kBoxColours && boxNum.is_array() && i < boxNum.size(); ++i) {
    const double found = jsonx::numberOr(boxNum[i], 0);
    // A missing count means none was opened. Five found and three opened leave two, so the colour
    // gets its line; the line itself carries no number.
    const double open = opened.is_array() && i < opened.size() ? jsonx::numberOr(opened[i], 0) : 0;
    if (found - open <= 0) continue;
    MarkupPalette palette;
    palette.colorF = BOX_COLOR_ARR[i];
    addSegments(entry, CreateCommonColorLabel(texts.text("map_desc12"),
                                              {{"{#boxname}", boxName(i)}, {"{#keyname}", keyName(i)}}, palette));
    entry.br();
  }

  const json& blessing = rewardField(serverInfo, "box_item_boxBlessing");
  bool anyBlessing = false;
  for (size_t i = 0; blessing.is_array() && i < blessing.size() && i < kBoxColours; ++i)
    anyBlessing = anyBlessing || blessing[i].is_array();
  // The heading waits for both conditions: a list among the first three entries and the player's
  // blessing.
  if (!anyBlessing || !boxBlessing) return;
  entry.add(texts.text("map_desc18"), engine::kWhite);
  entry.br();
  bool first = true;
  size_t listed = 0;
  for (size_t i = 0; i < blessing.size() && i < kBoxColours; ++i) {
    if (!blessing[i].is_array()) continue;
    for (const json& content : blessing[i]) {
      // The count runs on across the colours, so the limit holds for the whole line. The break
      // leaves only the inner loop, and a later colour then stops at its first content.
      if (listed++ >= kRewardLinesMost) break;
      const std::string line = propName(texts, rewardField(content, "id")) + "*" + jsonx::textOrNumber(content, "num");
      // The separator goes before each content but the first, so the contents of different colours
      // join into one line such as "A*2, B*1".
      entry.add(first ? line : ", " + line, COLOR_GREEN);
      first = false;
    }
  }
  entry.br();
}

std::vector<ListedGain> listedGains(const json& reward, const FightTexts& texts) {
  const json& all = rewardField(reward, "items");
  if (!all.is_array()) return {};
  // A copy of the listed part only: the box contents come out of the listed counts, and a list cut short costs
  // the same however long the reply's lists are.
  json items = json::array();
  for (size_t i = 0; i < all.size() && i < kRewardLinesMost; ++i) items.push_back(all[i]);
  json boxes = json::array();
  for (const json& box : jsonx::arrayOrEmpty(reward, "box_item")) {
    if (boxes.size() >= kBoxColours) break;
    json contents = json::array();
    for (size_t k = 0; box.is_array() && k < box.size() && k < kRewardLinesMost; ++k) contents.push_back(box[k]);
    boxes.push_back(std::move(contents));
  }
  // Must come before the loop below, which reads the reduced counts.
  DeleteBoxItems(items, boxes);
  std::vector<ListedGain> out;
  const GameData* data = texts.data();
  for (const json& item : items) {
    const json* row = data && item.is_object() ? data->getPropDataTable(rewardField(item, "prop_id")) : nullptr;
    // Props unknown to the game data are left out here, whereas `propName` shows their key.
    if (!row || jsonx::numberOr(item, "prop_id", 0) == PROP_ID_GOLD) continue;
    ListedGain gain;
    gain.name = texts.text(jsonx::textOr(*row, "name"));
    gain.num = jsonx::numberOr(item, "num", 0);
    gain.level = jsonx::numberOr(*row, "level", 0);
    gain.equipment = jsonx::numberOr(*row, "ptype", 0) == PROP_TYPE_EQUIP;
    if (gain.equipment) {
      // Equipment takes its colour from the grade of the piece itself, not from the prop row, and
      // is listed whatever its remaining count.
      gain.colour = equipColorForQuality(equipGradeOf(jsonx::objectOrEmpty(item, "obj")));
    } else if (gain.num > 0) {
      gain.colour = equipColorForQuality(jsonx::integerOr<int>(*row, "color", 1));
    } else {
      continue;  // all of it came out of the boxes
    }
    out.push_back(std::move(gain));
  }
  return out;
}

std::unique_ptr<engine::RichText> rewardRichText(const LogEntry& entry, float width) {
  return drawLogEntry(entry, width, kPopupPanelColour);
}
