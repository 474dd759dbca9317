#pragma once
// `BagItem`: the one widget that shows an item anywhere in the game, a 100 x 100 icon anchored at its centre. A
// caller gives it a display type (`BAG_ITEM_TYPE_*`), then binds a record; the type decides what the binding
// draws from the record (equipment, a prop stack, a gem, shop goods, a reward or an empty slot). Setters then
// override single parts. Every part is made on the first call that gives it a value and only changed after; a
// setter given no value hides its picture or empties its text and never makes the part.
//
// The bound record is kept as a copy: records of the player document move when their list grows, so the icon
// never holds a pointer into it. Binding still writes the static-row cache `sData` into the caller's record.
// A record whose prop id has no static row draws the "unknown item" picture (the id is logged once by the game
// data) and never a named placeholder.
//
// Taps: the icon takes its own taps (a touch that begins inside its box while it and its parents show, its taps
// are on and, inside a scroll view, the point lies in the view's rectangle) and hands each to the tap dispatch
// that the UI context's `itemTap` names when the touch ends; the dispatch reads `itemType`, the record and
// `extraData`. A touch that went as far from where it began as a scroll view waits for before it scrolls is a
// drag of the list under the icon, not a tap, and does nothing when it ends.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/data/constants.h"  // kItemIconSheet
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"

class GameData;

inline constexpr int BAG_ITEM_TYPE_EMPTY_EQUIP = 0;
inline constexpr int BAG_ITEM_TYPE_EQUIP = 1;
inline constexpr int BAG_ITEM_TYPE_THING = 2;
inline constexpr int BAG_ITEM_TYPE_EMPTY_SLOT = 3;
inline constexpr int BAG_ITEM_TYPE_EMPTY_MELTEQUIP = 4;
inline constexpr int BAG_ITEM_TYPE_MELTEQUIP = 5;
inline constexpr int BAG_ITEM_TYPE_STONE = 6;
inline constexpr int BAG_ITEM_TYPE_EMPTY_EATEQUIP = 7;
inline constexpr int BAG_ITEM_TYPE_EATEQUIP = 8;
inline constexpr int BAG_ITEM_TYPE_EMPTY_INHERITEQUIP = 9;
inline constexpr int BAG_ITEM_TYPE_INHERITEQUIP = 10;
inline constexpr int BAG_ITEM_TYPE_EMPTY_HERO_EQUIP = 11;
inline constexpr int BAG_ITEM_TYPE_HERO_EQUIP = 12;
inline constexpr int BAG_ITEM_TYPE_THING_SHOP = 13;
inline constexpr int BAG_ITEM_TYPE_PLAYER = 14;
inline constexpr int BAG_ITEM_TYPE_EQUIP_DETAIL = 15;
inline constexpr int BAG_ITEM_TYPE_JEWEL_MANIA = 16;
inline constexpr int BAG_ITEM_TYPE_GET_AWARD = 17;
inline constexpr int kBagItemTypeCount = 18;

// The step between two pore marks of the gem row, and the row's height.
inline constexpr float BAG_ITEM_SMALL_SLOT_SIZE = 18;
// The picture of an item whose prop id the game data lacks.
inline constexpr const char* kUnknownItemFrame = "prop_unknown.png";

// Depths of the parts, bottom to top.
namespace bag_item_z {
inline constexpr int back = -9, sprite = -8, outline = -6, level = -5, count = -4, name = -3, left = -2, plus = -1,
                     stones = 0, lock = 0;
}

class BagItem : public engine::Layer {
 public:
  BagItem();
  static std::unique_ptr<BagItem> create() { return std::make_unique<BagItem>(); }

  // Stores the display type; draws nothing.
  void setItemType(int type) { itemType = type; }
  // Stores a copy of the record (null: the empty record) and the extra data, and draws by the current type. The
  // caller's record receives `sData`.
  void setItemInfoTable(nlohmann::json* record, nlohmann::json extra = nullptr);
  // The same for a record the caller keeps no longer than the call (a display-only item).
  void setItemInfoTable(const nlohmann::json& record, nlohmann::json extra = nullptr);
  // Read when a touch begins: a touch taken before a change still acts.
  void setCanTouch(bool on) { canTouch = on; }
  // Inside the box, shown up to the root and inside the scroll-view rectangle when there is one.
  bool takesTouchAt(engine::Vec2 world) const;
  // The world rectangle of the scroll view that holds the icon: it takes taps only inside it.
  void setScrollViewRect(engine::Rect rect) { scrollViewRect = rect; }

  void setItemBack(const std::optional<std::string>& frame);
  void setItemSprite(const std::optional<std::string>& frame);
  void setItemOutLine(const std::optional<std::string>& frame);
  // FRAME_ICON_ARR[grade] for a grade of 1 to 6; any other value changes nothing.
  void setEquipOutLine(double grade);
  // "Lv" + n; 0 or no value empties the text.
  void setItemLevel(std::optional<double> level);
  // "x" + n; 0 or no value empties the text, and so does 1 on equipment.
  void setItemCount(std::optional<double> count);
  void setItemName(const std::optional<std::string>& name);
  void setItemLeft(const std::optional<std::string>& left);
  // Shown for 1, hidden for anything else.
  void setLock(std::optional<double> locked);
  // "+" + n for any value, 0 included; no value empties the text.
  void setItemPlusNumber(std::optional<double> n);
  // The gem row: pore count and gem prop ids (JSON null or absent: no value).
  void setItemStone(const nlohmann::json& slots, const nlohmann::json& stones);
  // The number of keys of the record's `extra`, or nothing when it is absent or null.
  std::optional<int> getItemGrade() const;
  // The attention mark, added once and removed again; binding leaves it alone.
  void setItemNoteEffect(bool on);
  // SetEquipMasterEffect on the icon with its record.
  void setMasterEffect(std::optional<bool> reset = std::nullopt);

  std::optional<int> itemType;
  nlohmann::json itemInfoTable = nlohmann::json::object();
  nlohmann::json extraData;
  bool canTouch = true;
  std::optional<engine::Rect> scrollViewRect;

  engine::Sprite* itemBack = nullptr;
  engine::Sprite* itemSprite = nullptr;
  engine::Sprite* itemOutLine = nullptr;
  engine::Label* itemLevel = nullptr;
  engine::Label* itemCount = nullptr;
  engine::Label* itemName = nullptr;
  engine::Label* itemLeft = nullptr;
  engine::Label* itemPlusNumber = nullptr;
  engine::Node* slotLayer = nullptr;
  engine::Sprite* locksprite = nullptr;
  engine::Node* noticeNode = nullptr;

  // True when the last binding found no static row for the record's prop id.
  bool unknownItem = false;

 private:
  void drawByType();
  void drawEquipment(const nlohmann::json& row);
  void drawProp(const nlohmann::json& row, bool gemBackOnly);
  void drawUnknown(bool prop);
  void clearEquipParts();
  engine::Sprite* sprite(engine::Sprite*& part, const std::optional<std::string>& frame, int z,
                         engine::Vec2 position);
  engine::Label* label(engine::Label*& part, const std::string& text, bool give, int z, engine::Vec2 position,
                       engine::Vec2 anchor, float fontSize, bool outline);

};

// Fills a gem row: one open-pore mark per pore (tag i), then the gem of each listed prop id on its mark.
void SetEquipStone(engine::Node& row, const nlohmann::json& slots, const nlohmann::json& stones,
                   const GameData* data);
// The artifact and glyph effects of a record on a node. reset false removes both; no value or true adds those
// the record has and removes both when the counted map is empty.
void SetEquipMasterEffect(engine::Node& node, const nlohmann::json& record, std::optional<bool> reset);

// Hands a tap that the icon took to the UI context's item-tap dispatch; nothing while there is none.
void dispatchIconTap(BagItem& icon);

// The picture of a prop id ("prop_" + id + ".png").
std::string propFrameName(const nlohmann::json& propId);
