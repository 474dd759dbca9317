/*
 * Draws one item icon from a display type and a bound record. Binding caches the static row, keeps
 * a copy of the record and picks a branch by type: empty places get fixed pictures, equipment and
 * props get a picture, a frame and their own texts, and an item with no static row gets the
 * unknown picture. The branches go through the same part setters that callers use, and two helpers
 * make a sprite or label once and change it afterwards. The type has to be set before the record
 * is bound, because setting it draws nothing.
 */
#include "items/icon/bag_item.h"

#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/scene/director.h"
#include "engine/widgets/scroll_view.h"
#include "items/icon/equip_helper.h"
#include "login/guide/attention_marks.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using engine::Vec2;
using nlohmann::json;

namespace {

constexpr const char* kBaseboard = "board_baseboard.png";
constexpr const char* kGreyFrame = "frame_grey.png";
constexpr const char* kLockFrame = "icon_ smelting_lock.png";
constexpr const char* kOpenPoreFrame = "equipgem_05.png";
constexpr Vec2 kCentre{BAG_ITEM_SIZE / 2, BAG_ITEM_SIZE / 2};
constexpr engine::Color4 kOutline{0, 0, 0, 255};

const GameData* gameData() {
  const UiContext* ctx = currentUiContext();
  return ctx && ctx->gameData && ctx->gameData->loaded() ? ctx->gameData : nullptr;
}

// These numbers are BAG_ITEM_TYPE_* values, such as 1 for BAG_ITEM_TYPE_EQUIP and 13 for
// BAG_ITEM_TYPE_THING_SHOP. A new type needs a place in one of the two lists or its own case in
// drawByType, or binding it draws nothing.
bool isEquipmentType(int t) { return t == 1 || t == 5 || t == 8 || t == 10 || t == 12 || t == 15; }
bool isPropType(int t) { return t == 2 || t == 13 || t == 17; }

// The frame of an equipment icon by its extra count (0 to 4); none for 5 or more.
std::optional<std::string> frameByExtras(std::optional<int> extras) {
  // A record without `extra` counts as 0 and gets the first frame. When no frame comes back,
  // drawEquipment leaves the outline as it was and does not hide it.
  const int c = extras.value_or(0);
  if (c < 0 || c > 4) return std::nullopt;
  return FRAME_ICON_ARR[static_cast<std::size_t>(c)];
}

// The frame of a prop icon by its static quality; none for an unknown quality.
std::optional<std::string> frameByColor(const json& row) {
  const std::optional<double> color = jsonx::number(row, "color");
  // A missing color counts as 0. Qualities 0 and 1 share the grey frame, 5 and 6 the yellow one; a
  // fraction such as 2.5 differs from its whole part 2 and gets no frame.
  const int c = color ? static_cast<int>(*color) : 0;
  if (color && *color != c) return std::nullopt;
  static constexpr std::array<const char*, 7> kByColor = {"frame_grey.png",  "frame_grey.png",   "frame_green.png",
                                                          "frame_blue.png",  "frame_violet.png", "frame_yellow.png",
                                                          "frame_yellow.png"};
  if (c < 0 || c > 6) return std::nullopt;
  return kByColor[static_cast<std::size_t>(c)];
}

// The frame of a gem of the gem-workshop event by its static `attr_type`.
std::optional<std::string> frameByGemKind(const json& row) {
  switch (jsonx::integerOr<int>(row, "attr_type", 0)) {
    case 9:
      return "frame_violet.png";
    case 10:
      return "frame_blue.png";
    case 11:
      return "frame_green.png";
    case 12:
      return "frame_yellow.png";
    default:
      return std::nullopt;
  }
}

std::optional<double> numberOf(const json& record, const char* key) { return jsonx::number(record, key); }

}  // namespace

std::string propFrameName(const json& propId) {
  const std::string id = propId.is_number() ? jsonx::numberText(propId.get<double>()) : std::string();
  return id.empty() ? std::string(kUnknownItemFrame) : "prop_" + id + ".png";
}

BagItem::BagItem() {
  setContentSize({BAG_ITEM_SIZE, BAG_ITEM_SIZE});
  setAnchorPoint({0.5f, 0.5f});
  // One listener for the icon's life. It does not swallow: the list below still scrolls under a finger that
  // began on an icon. A taken touch acts when it ends, wherever that is, unless it went as far from its start as
  // a scroll view waits for before it scrolls: then the finger was moving the list, not choosing the item.
  engine::director().events().addTouchListener(
      this, engine::tapInListHandlers([this](Vec2 world) { return canTouch && takesTouchAt(world); },
                                      [this] { dispatchIconTap(*this); }, false));
}

// The box is tested in the icon's own coordinates, 0 to 100 with the edges included, but the
// scroll rectangle holds world coordinates and is compared with the unconverted point. Without
// that last test an icon scrolled out of the view would still take taps where it lies.
bool BagItem::takesTouchAt(Vec2 world) const {
  const Vec2 p = convertToNodeSpace(world);
  if (p.x < 0 || p.y < 0 || p.x > BAG_ITEM_SIZE || p.y > BAG_ITEM_SIZE) return false;
  if (!getVisibleRecur(this)) return false;
  return !scrollViewRect || scrollViewRect->contains(world);
}

void dispatchIconTap(BagItem& icon) {
  const UiContext* ctx = currentUiContext();
  if (ctx && ctx->factories.itemTap) ctx->factories.itemTap(icon);
}

// The static row is cached in the caller's record before the copy is taken, so both hold `sData`
// and the next bind of that record finds it there. A null or non-object record becomes an empty
// one, which an equipment or prop type then draws as unknown.
void BagItem::setItemInfoTable(json* record, json extra) {
  if (record && record->is_object()) {
    EquipHelper::getStaticData(*record, gameData());
    itemInfoTable = *record;
  } else {
    itemInfoTable = json::object();
  }
  extraData = std::move(extra);
  drawByType();
}

void BagItem::setItemInfoTable(const json& record, json extra) {
  json copy = record.is_object() ? record : json::object();
  setItemInfoTable(&copy, std::move(extra));
}

// `part` refers to the member pointer, so the first call with a frame fills the member and later
// calls find it. Depth and position count on that first call alone. The result is null while the
// part was never made.
engine::Sprite* BagItem::sprite(engine::Sprite*& part, const std::optional<std::string>& frame, int z, Vec2 position) {
  if (!frame) {
    if (part) part->setVisible(false);
    return part;
  }
  if (!part) {
    part = addChild(std::make_unique<engine::Sprite>(*frame), z);
    part->setPosition(position);
  } else {
    part->setSpriteFrame(*frame);
  }
  part->setVisible(true);
  return part;
}

engine::Label* BagItem::label(engine::Label*& part, const std::string& text, bool give, int z, Vec2 position,
                              Vec2 anchor, float fontSize, bool outline) {
  if (!give || text.empty()) {
    if (part) part->setString("");
    return part;
  }
  if (!part) {
    auto made = CreateCommonLabel(text, position, fontSize, std::nullopt, anchor);
    if (outline) made->enableOutline(kOutline);
    part = addChild(std::move(made), z);
  } else {
    part->setString(text);
  }
  return part;
}

void BagItem::setItemBack(const std::optional<std::string>& frame) {
  sprite(itemBack, frame, bag_item_z::back, kCentre);
}
void BagItem::setItemSprite(const std::optional<std::string>& frame) {
  sprite(itemSprite, frame, bag_item_z::sprite, kCentre);
}
void BagItem::setItemOutLine(const std::optional<std::string>& frame) {
  sprite(itemOutLine, frame, bag_item_z::outline, kCentre);
}

// Grades count from 1 and the array from 0, so grade 3 takes FRAME_ICON_ARR[2]. A fraction such as
// 2.5 fails the last test.
void BagItem::setEquipOutLine(double grade) {
  if (grade < 1 || grade > 6 || grade != static_cast<int>(grade)) return;
  setItemOutLine(FRAME_ICON_ARR[static_cast<std::size_t>(grade) - 1]);
}

void BagItem::setItemLevel(std::optional<double> level) {
  const bool give = level && *level != 0;
  label(itemLevel, give ? "Lv" + jsonx::numberText(*level) : "", give, bag_item_z::level, Vec2(50, -5),
        Vec2(0.5f, 0.5f), FontSize1, true);
}

void BagItem::setItemCount(std::optional<double> count) {
  bool give = count && *count != 0;
  // Equipment is told from a prop by the `attr` of the bound record, so the record must be bound
  // before the count is set. A count of 1 prints nothing on equipment and "x1" on a prop.
  if (give && *count == 1 && jsonx::present(itemInfoTable, "attr")) give = false;
  label(itemCount, give ? "x" + jsonx::numberText(*count) : "", give, bag_item_z::count, Vec2(88, 19), Vec2(1, 0.5f),
        FontSize1, true);
}

void BagItem::setItemName(const std::optional<std::string>& name) {
  const bool give = name && !name->empty();
  // `made` is true when the label existed before this call. The box and the centring are therefore
  // set once, right after the label is created.
  const bool made = itemName != nullptr;
  label(itemName, give ? *name : "", give, bag_item_z::name, Vec2(50, -20), Vec2(0.5f, 0.5f), 16, false);
  if (itemName && !made) {
    itemName->setDimensions({115, 40});
    itemName->setAlignment(engine::HAlign::Center, engine::VAlign::Center);
  }
}

void BagItem::setItemLeft(const std::optional<std::string>& left) {
  const bool give = left && !left->empty();
  label(itemLeft, give ? *left : "", give, bag_item_z::left, Vec2(50, 7), Vec2(0.5f, 0), FontSize1, true);
}

void BagItem::setLock(std::optional<double> locked) {
  const bool on = locked && *locked == 1;
  sprite(locksprite, on ? std::optional<std::string>(kLockFrame) : std::nullopt, bag_item_z::lock, Vec2(19, 75));
}

void BagItem::setItemPlusNumber(std::optional<double> n) {
  label(itemPlusNumber, n ? "+" + jsonx::numberText(*n) : "", n.has_value(), bag_item_z::plus, Vec2(88, 75),
        Vec2(1, 0.5f), FontSize2, true);
}

void BagItem::setItemStone(const json& slots, const json& stones) {
  if (slots.is_null() && stones.is_null()) {
    if (slotLayer) slotLayer->removeAllChildren();
    return;
  }
  if (!slotLayer) {
    auto row = std::make_unique<engine::Node>();
    row->setAnchorPoint({0.5f, 0.5f});
    row->setPosition(50, 10);
    slotLayer = addChild(std::move(row), bag_item_z::stones);
  } else {
    // Old marks must go first: SetEquipStone adds new ones under tags 1 to 4, and its search by
    // tag could otherwise find a mark of the earlier binding.
    slotLayer->removeAllChildren();
  }
  SetEquipStone(*slotLayer, slots, stones, gameData());
}

// An absent `extra` gives no value and an empty one gives 0. The count has no upper limit here, so
// 5 keys return 5, for which frameByExtras names no frame.
std::optional<int> BagItem::getItemGrade() const {
  const json* extra = jsonx::member(itemInfoTable, "extra");
  if (!extra || extra->is_null()) return std::nullopt;
  // An empty map that a server sent as an empty list counts as no extras.
  return extra->is_object() || extra->is_array() ? static_cast<int>(extra->size()) : 0;
}

void BagItem::setItemNoteEffect(bool on) {
  // noticeNode doubles as the flag, so repeating a call changes nothing. Removal goes by tag, and
  // the pointer has to be cleared with it, or it would dangle and block the next mark.
  if (on && !noticeNode) {
    noticeNode = AddNewNoteEffect(*this, kCentre);
  } else if (!on && noticeNode) {
    removeChildByTag(GUIDE_EFFECT_TAG);
    noticeNode = nullptr;
  }
}

void BagItem::setMasterEffect(std::optional<bool> reset) { SetEquipMasterEffect(*this, itemInfoTable, reset); }

// Takes off the level, plus number, gems, lock and effects that an earlier binding may have left
// on a reused icon. Picture, outline, back, count and name stay as they are.
void BagItem::clearEquipParts() {
  setItemLevel(0);
  setItemPlusNumber(std::nullopt);
  setItemStone(json(), json());
  setLock(std::nullopt);
  setMasterEffect(false);
}

void BagItem::drawUnknown(bool prop) {
  unknownItem = true;
  setItemSprite(kUnknownItemFrame);
  setItemOutLine(kGreyFrame);
  if (prop) {
    setItemCount(numberOf(itemInfoTable, "amount"));
    setItemName(uiText(kUnknownItemKey));
    setItemBack(std::nullopt);
  } else {
    clearEquipParts();
  }
}

void BagItem::drawEquipment(const json& row) {
  if (auto frame = frameByExtras(getItemGrade())) setItemOutLine(*frame);
  // Lock, strengthen and gems belong to the single item and come from its record; the level is the
  // same for each item of this prop id and comes from the static row.
  setLock(numberOf(itemInfoTable, "locked"));
  setItemPlusNumber(numberOf(itemInfoTable, "strengthen"));
  setItemLevel(jsonx::number(row, "level"));
  // The member is tested first because `[]` on a non-const JSON object adds a null entry for a
  // missing key, which would change the stored record.
  setItemStone(jsonx::member(itemInfoTable, "slots") ? itemInfoTable["slots"] : json(),
               jsonx::member(itemInfoTable, "stone") ? itemInfoTable["stone"] : json());
  setMasterEffect();
}

void BagItem::drawProp(const json& row, bool gemBackOnly) {
  if (auto frame = frameByColor(row)) setItemOutLine(*frame);
  setItemCount(numberOf(itemInfoTable, "amount"));
  setItemName(uiText(jsonx::textOr(row, "name")));
  const double ptype = jsonx::numberOr(row, "ptype", 0);
  // A gem has the board behind it in each prop type, ptype 16 just for BAG_ITEM_TYPE_THING, where
  // drawByType passes false. Otherwise the back is hidden, so a reused icon loses the board of an
  // earlier gem.
  const bool back = ptype == PROP_TYPE_GEM || (!gemBackOnly && ptype == 16);
  setItemBack(back ? std::optional<std::string>(kBaseboard) : std::nullopt);
}

// Empty places draw without reading the record, gems handle a missing row themselves, and
// equipment and props leave the switch to share the lookup below it. A branch sets its own parts
// and leaves the others as an earlier binding drew them.
void BagItem::drawByType() {
  unknownItem = false;
  if (!itemType) return;
  const int type = *itemType;
  const GameData* data = gameData();
  switch (type) {
    case BAG_ITEM_TYPE_EMPTY_EQUIP:
      setItemSprite(kBaseboard);
      setItemOutLine(kGreyFrame);
      clearEquipParts();
      return;
    case BAG_ITEM_TYPE_EMPTY_SLOT:
      setItemBack("board_drilling.png");
      return;
    case BAG_ITEM_TYPE_EMPTY_MELTEQUIP:
    case BAG_ITEM_TYPE_EMPTY_EATEQUIP:
    case BAG_ITEM_TYPE_EMPTY_INHERITEQUIP:
      setItemSprite("board_empty.png");
      setItemOutLine(kGreyFrame);
      clearEquipParts();
      return;
    case BAG_ITEM_TYPE_EMPTY_HERO_EQUIP:
      clearEquipParts();
      return;
    case BAG_ITEM_TYPE_PLAYER:
      return;
    case BAG_ITEM_TYPE_STONE:
    case BAG_ITEM_TYPE_JEWEL_MANIA: {
      const json* row = EquipHelper::staticDataOf(itemInfoTable, data);
      if (!row) {
        drawUnknown(true);
        return;
      }
      if (type == BAG_ITEM_TYPE_STONE) {
        setItemOutLine(kGreyFrame);
      } else if (auto frame = frameByGemKind(*row)) {
        setItemOutLine(*frame);
      }
      setItemCount(numberOf(itemInfoTable, "amount"));
      setItemName(uiText(jsonx::textOr(*row, "name")));
      setItemSprite(propFrameName(jsonx::member(*row, "id") ? (*row)["id"] : json()));
      setItemBack(kBaseboard);
      return;
    }
    default:
      break;
  }
  if (!isEquipmentType(type) && !isPropType(type)) return;
  const json* row = EquipHelper::staticDataOf(itemInfoTable, data);
  if (!row) {
    drawUnknown(isPropType(type));
    return;
  }
  setItemSprite(propFrameName(jsonx::member(itemInfoTable, "prop_id") ? itemInfoTable["prop_id"] : json()));
  if (isEquipmentType(type)) {
    drawEquipment(*row);
  } else {
    drawProp(*row, type != BAG_ITEM_TYPE_THING);
  }
}

void SetEquipStone(engine::Node& row, const json& slots, const json& stones, const GameData* data) {
  if (slots.is_number()) {
    // A pore count beyond the four an item can open is drawn as four.
    const int n = std::clamp(jsonx::integerOr<int>(slots, 0), 0, 4);
    // The width follows the count, so a row anchored at its middle stays centred: 3 pores give 54
    // by 18 with marks at x 0, 18 and 36.
    row.setContentSize({BAG_ITEM_SMALL_SLOT_SIZE * static_cast<float>(n), BAG_ITEM_SMALL_SLOT_SIZE});
    for (int i = 1; i <= n; ++i) {
      auto mark = std::make_unique<engine::Sprite>(kOpenPoreFrame);
      mark->setScale(0.75f);
      mark->setAnchorPoint({0, 0});
      mark->setPosition(static_cast<float>(i - 1) * BAG_ITEM_SMALL_SLOT_SIZE, 9);
      row.addChild(std::move(mark), 0, i);
    }
  }
  if (!stones.is_array()) return;
  // More gems than pores: the row has no mark for the rest, and no item has more than four pores.
  for (std::size_t i = 0; i < stones.size() && i < 4; ++i) {
    // Gems and pores pair by position: stones[0] goes on tag 1. A gem without a static row is
    // skipped, its pore stays open and later gems keep their places.
    auto* mark = dynamic_cast<engine::Sprite*>(row.getChildByTag(static_cast<int>(i) + 1));
    const json* gem = data ? data->getPropDataTable(stones[i]) : nullptr;
    if (!mark || !gem) continue;
    const int kind = jsonx::integerOr<int>(*gem, "place", 0);
    if (kind >= 1 && kind <= 4) mark->setSpriteFrame("equipgem_0" + std::to_string(kind) + ".png");
  }
}

void SetEquipMasterEffect(engine::Node& node, const json& record, std::optional<bool> reset) {
  const Vec2 centre = Pos(node.getContentSize());
  std::size_t count = 0;
  if (EquipHelper::isMaster(record)) {
    const json& master = record["master"];
    count = master.is_object() ? master.size() : 0;
    if (count >= 1) AddMasterEffect(node, centre);
  }
  if (EquipHelper::isGlyph(record)) {
    const json& glyph = record["glyph"];
    count = glyph.is_object() ? glyph.size() : 0;
    AddGlyphMasterEffect(node, centre);
  }
  // Effects are added above and taken off here, so reset false ends with neither. A record with no
  // bonus map still has a count of 0, which clears what an earlier item left on the node.
  if ((reset && !*reset) || count == 0) {
    node.removeChildByTag(MASTER_EFFECT_TAG);
    node.removeChildByTag(D_MASTER_EFFECT_TAG);
  }
}
