#pragma once
// `EquipHelper`: what every item screen asks of an item record: its static row (cached on the record as
// `sData`), the equipment grade and its colour, the score, the strengthened value of a main attribute, the item
// description that the detail popups, the pickers and the workshop show, the place label, and the tests that tell
// artifacts and glyph items apart. It keeps no state; its only writes are the caches it puts into the records
// it is given (`sData`, and `master_level` / `glyph_level` set to 1 when a description meets a red item without
// its level).
//
// A record whose prop id has no static row gets no `sData`; the description then shows the "unknown item" line
// and the other rules read the row's fields as absent.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run_view.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "engine/widgets/rich_text.h"
#include "ui/toolkit/widget_builders.h"

class GameData;

// The text key of the line an item without a static row shows.
inline constexpr const char* kUnknownItemKey = "bag_unknown_item";
// Width and height of the description widget and of the plain-label description.
inline constexpr float kEquipDescWidth = 270;
inline constexpr float kEquipDescHeight = 500;

class EquipHelper {
 public:
  EquipHelper() = delete;

  // The record's `sData` when it has one; else the game data's row of its `prop_id`, stored as `sData`. A failed
  // lookup stores nothing (and is tried again next time); null then, and for a record that is not an object.
  static const nlohmann::json* getStaticData(nlohmann::json& record, const GameData* data);
  // The same for a record the caller may not change: the cached row, else the game data's, nothing stored.
  static const nlohmann::json* staticDataOf(const nlohmann::json& record, const GameData* data);

  // The cached `score`, else the computed equipment score (not stored).
  static double getEquipScore(const nlohmann::json& record);
  // 1 + the number of keys of `extra`; 1 when it is absent, null or not a map.
  static int getEquipGrade(const nlohmann::json& record);
  // The grade colour and the grade (the cached `grade` when present, else getEquipGrade). A cached grade outside
  // 1 to 6 takes the nearest colour.
  static std::pair<engine::Color3, int> getEquipColor(const nlohmann::json& record);
  // ceil(value x (1 + strengthen percent / 100)) and the attribute's label ("attr_role_" + key).
  static std::pair<double, std::string> getEquipAttrNumber(const RunView& view, const std::string& key, double value,
                                                           const nlohmann::json& record);

  // The lines of the item description, as rich-text items (a line break is an item without a size).
  static std::vector<RichTextItem> itemInfoItems(const RunView& view, nlohmann::json& record,
                                                 std::optional<engine::Color3> showColor = std::nullopt,
                                                 bool bChangedEquip = false, bool bShowOthers = false);
  // The description's halo for a text colour: the item boards are dark, and the darkest colours of the grade
  // and gem palette (the green items' brown, the blue items' blue, the gems' purple) vanish on them; such text
  // keeps its colour and gets a light outline of its own hue. Lighter colours read as they are and get none.
  static std::optional<engine::Color4> descriptionOutline(engine::Color3 color);
  // Pushes the description's items into a rich text (a line break is an item without a size).
  static void pushItemInfoItems(engine::RichText& rich, const std::vector<RichTextItem>& items);
  // The description as a rich-text widget of fixed size 270 x 500.
  static std::unique_ptr<engine::RichText> doCreateItemInfoRichtext(const RunView& view, nlohmann::json& record,
                                                                     std::optional<engine::Color3> showColor = {},
                                                                     bool bChangedEquip = false,
                                                                     bool bShowOthers = false);
  // The entry that screens call.
  static std::unique_ptr<engine::RichText> createItemInfoRichtext(const RunView& view, nlohmann::json& record,
                                                                   std::optional<engine::Color3> showColor = {},
                                                                   bool bChangedEquip = false,
                                                                   bool bShowOthers = false);

  // One label of the plain description.
  struct DescLine {
    std::string text;
    double size = 0;
    engine::Color3 color;
    bool operator==(const DescLine&) const = default;
  };
  // The plain-label description of the melt picker, line by line.
  static std::vector<DescLine> equipDescLines(const RunView& view, nlohmann::json& record);
  // The same as a 270 x 500 node of labels stacked from its top, and the height they use.
  static std::pair<std::unique_ptr<engine::Node>, float> CreateEquipDesc(const RunView& view, nlohmann::json& record);

  // The place label ("equip_place_" + place, orange, anchored at its top-right corner at 95 % x 90 % of the
  // parent); nothing when the record has no place and its static row none.
  static void setEquipPlaceNameLabel(const RunView& view, engine::Node& parent, nlohmann::json& record);

  static bool isMaster(const nlohmann::json& record);
  static bool isGlyph(const nlohmann::json& record);
  static bool isRedEquip(const nlohmann::json& record);
  static bool isBothMG(const nlohmann::json& record);
  static bool isOnlyMaster(const nlohmann::json& record);
  static bool isOnlyGlyph(const nlohmann::json& record);

  // The keys of an artifact or glyph map in the order the descriptions show them.
  static std::vector<std::string> bonusKeys(const nlohmann::json& map);
  // The bonus text of one artifact or glyph key at a level: flat for the penetrations, else a percentage.
  static std::string bonusText(const RunView& view, const std::string& key, double value, double level);
};
