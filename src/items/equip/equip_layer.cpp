/*
 * Runs the equipment tab: worn items in their slots, the attribute panel, the player's figure and
 * the way into the wing screen. The first entry loads the layout, creates one icon per slot, fills
 * them and builds the figure; later entries show the same nodes again and refresh slots and
 * labels. Data is read afresh from the player document through deps_ at each refresh, while
 * notePlaceTable holds the slots to be highlighted. The guide is told about entries, slot changes
 * and wing presses along the way.
 */
#include "items/equip/equip_layer.h"

#include <algorithm>
#include <cmath>

#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/layout/timeline_player.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/screen_events.h"
#include "items/equip/equip_avatar.h"
#include "items/icon/equip_helper.h"
#include "items/items_seams.h"
#include "login/guide/game_guide.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr const char* kLayout = "items/equip/EquipLayer";
constexpr engine::Vec2 kWornLevelAt{8, 75};
}  // namespace

double shownAttrValue(double value) {
  // The computation rounds every step it takes up; the bases and the growth of the static rows carry fractions
  // (stamina 14.4 + 2.625 a level), which the panels show the same way, as whole points. A value a hair above a
  // whole number by the sums' floating-point noise stays that number.
  constexpr double kNoise = 1e-6;
  // 14.4 + 2.625 = 17.025 shows as 18, while 20.0000004 stays 20 because the subtraction takes it
  // just below the whole number.
  return std::ceil(value - kNoise);
}

// Damage is shown as a range whose lower end is half the rounded upper end, itself rounded up:
// 25.3 becomes 26 and reads "13 - 26", 27 reads "14 - 27".
std::string equipPanelValue(const std::string& key, double value) {
  const double shown = shownAttrValue(value);
  if (key == "damage") return jsonx::numberText(std::ceil(shown / 2)) + " - " + jsonx::numberText(shown);
  return jsonx::numberText(shown);
}

// Registers the layout's node and handler names; the pointers are filled when loadLayout runs on
// this object, so they are null before that and for a node the layout lacks. The names must match
// the layout, and the numbered arrays count from 1.
EquipLayer::EquipLayer() {
  for (int n = 1; n <= EQUIP_MAX; ++n) bindMember("mEquipItemLayer" + std::to_string(n), mEquipItemLayer[n]);
  for (int i = 1; i <= kEquipPanelRows; ++i) {
    bindMember("mEquipProperty" + std::to_string(i), mEquipProperty[i]);
    bindMember("mEquipValue" + std::to_string(i), mEquipValue[i]);
  }
  bindMember("mEquipPropertyHP", mEquipPropertyHP);
  bindMember("mEquipValueHP", mEquipValueHP);
  bindMember("mEquipPropertyMP", mEquipPropertyMP);
  bindMember("mEquipValueMP", mEquipValueMP);
  bindMember("mEquipPropertyPower", mEquipPropertyPower);
  bindMember("mEquipValuePower", mEquipValuePower);
  bindMember("mEquipHonor", mEquipHonor);
  bindMember("mEquipActorName", mEquipActorName);
  bindMember("mEquipMoreProperty", mEquipMoreProperty);
  bindMember("lbEquipMoreProperty", lbEquipMoreProperty);
  bindMember("mEquipWingProperty", mEquipWingProperty);
  bindMember("lbEquipWingProperty", lbEquipWingProperty);
  bindMember("layerWing", layerWing);
  bindMember("lyUserBg", avatar.lyUserBg);
  bindMember("ly_anim", avatar.ly_anim);
  bindMember("ly_anim_fire", avatar.ly_anim_fire);
  for (int s = 1; s <= 3; ++s) bindMember("lyBodyPartical_" + std::to_string(s), avatar.lyBodyPartical[s]);
  bindMember("im_class_icon", avatar.im_class_icon);
  bindMember("mEquipLayerBody", avatar.mEquipLayerBody);
  bindHandler("onEquipButtonMore", &EquipLayer::onEquipButtonMore);
  bindHandler("onEquipButtonWing", &EquipLayer::onEquipButtonWing);
}

std::string EquipLayer::text(const std::string& key) const {
  return deps_.text(key);
}
std::string EquipLayer::khText(const std::string& key) const {
  return deps_.khText(key);
}

// Decides whether a change of the highlighted slots is drawn at once. A hidden tab can skip it,
// since EquipLayerEnter refreshes the slots on the next entry.
bool EquipLayer::shown() const {
  engine::Node* tab = deps_.tabLayer ? deps_.tabLayer() : nullptr;
  return built() && tab && getVisibleRecur(tab) && topNode->isVisible();
}

void EquipLayer::EquipLayerEnter() {
  if (GameGuide* g = guide()) {
    g->resetHandGuide();
    g->handStepClick(GUIDE_STEP_EQUIP_TAB, deps_.tabButton ? deps_.tabButton() : nullptr);
    g->GuideEnter(GUIDE_TYPE_WING);
  }
  // A wing screen left in the host is dropped on re-entry, so the tab opens on the equipment
  // itself.
  if (built()) {
    topNode->setVisible(true);
    EquipLayerRefreshItem();
    if (layerWing) {
      layerWing->setVisible(false);
      layerWing->removeAllChildren();
    }
    engine::screenShown("tab equip content");
    return;
  }
  // Without a tab to hang on, nothing is marked as created and a later entry can try again.
  engine::Node* tab = deps_.tabLayer ? deps_.tabLayer() : nullptr;
  if (!tab) return;
  isCreated = true;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  // The figures' pictures are the character creation's.
  engine::SpriteFrameCache::instance().loadSheet("Login");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  // timelineOwned_ keeps the timeline alive for the plain pointer in avatar. In the same way the
  // tab owns the root, and rootHandle_ is only a weak handle to it.
  timelineOwned_ = std::move(layout.timelines);
  avatar.timeline = timelineOwned_.get();
  topNode = tab->addChild(std::move(layout.root));
  rootHandle_ = engine::WeakHandle<engine::Node>(topNode);
  // The icons must exist before the refresh, which skips slots without one.
  EquipLayerCreateItem();
  EquipLayerRefreshItem();
  if (mEquipMoreProperty && lbEquipMoreProperty) CommonMoveLabelUnderBtn(*mEquipMoreProperty, *lbEquipMoreProperty);
  if (lbEquipMoreProperty) lbEquipMoreProperty->setString(khText("btn_equip_more_proporties"));
  if (lbEquipWingProperty) lbEquipWingProperty->setString(text("btn_equip_wing_proporties"));
  if (layerWing) {
    layerWing->setVisible(false);
    layerWing->removeAllChildren();
  }
  if (mEquipPropertyPower) mEquipPropertyPower->setString(khText("equip_battle_value_title") + ":");
  buildAvatar();
  engine::screenShown("tab equip content");
}

void EquipLayer::buildAvatar() {
  const EditionTables* tables = deps_.editionTables ? deps_.editionTables() : nullptr;
  const GameConfig* config = deps_.config ? deps_.config() : nullptr;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  if (!tables || !self) return;
  // The defaults lead to a plain result: role or sex 0 gives index 0 and no figure, and level 1
  // stays below the wing level.
  const int sect = jsonx::integerOr<int>(*self, "role", 0);
  const int sex = jsonx::integerOr<int>(*self, "sex", 0);
  const double level = jsonx::numberOr(*self, "level", 1);
  // "VEX" stands in for a missing config, and its branch also takes any edition name other than
  // "ORR" and "DUN".
  const std::string edition = config ? config->GetProjectType() : "VEX";
  if (edition == "ORR") {
    playOrrSpineAnimation(avatar, *tables, sect, sex, level);
  } else if (edition == "DUN") {
    const json* data = info->data();
    // A missing wing entry counts as wing level 0, which is still tier 1 once the player is at the
    // wing level.
    const json& wing = data ? jsonx::objectOrEmpty(*data, "wing") : json::object();
    playDunSpineAnimation(avatar, *tables, sect, sex, level, jsonx::numberOr(wing, "lv", 0));
  } else {
    playSpineAnimation(avatar, *tables, sect, sex, level);
    setupBodyBg(avatar, *tables, sect, sex);
  }
}

// Hides the tab but keeps its nodes for the next entry; the wing screen alone is destroyed.
void EquipLayer::EquipLayerExit() {
  if (!built()) return;
  topNode->setVisible(false);
  if (layerWing) layerWing->removeAllChildren();
}

// Creates the icons once and leaves itemTable null for a slot the layout lacks. The slot nodes own
// the icons.
void EquipLayer::EquipLayerCreateItem() {
  for (int n = 1; n <= EQUIP_MAX; ++n) {
    if (!mEquipItemLayer[n]) continue;
    auto icon = BagItem::create();
    icon->setTag(n);
    icon->setName("equipSlot" + std::to_string(n));
    icon->setPosition(BAG_ITEM_SIZE / 2, BAG_ITEM_SIZE / 2);
    itemTable[n] = mEquipItemLayer[n]->addChild(std::move(icon));
  }
  for (int i = 1; i <= kEquipPanelRows; ++i) {
    if (mEquipProperty[i]) mEquipProperty[i]->setString(text(std::string("attr_role_") + kEquipPanelKeys[i - 1]) + ":");
  }
}

void EquipLayer::EquipLayerRefreshItem() {
  if (!built()) return;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  for (int n = 1; n <= EQUIP_MAX; ++n) {
    BagItem* icon = itemTable[n];
    if (!icon) continue;
    // Each slot is first reset to its empty look and the worn items are laid over that, so an item
    // taken off disappears without being tracked.
    icon->setItemType(BAG_ITEM_TYPE_EMPTY_EQUIP);
    icon->setItemInfoTable(json{{"place", n}});
    icon->setItemNoteEffect(std::find(notePlaceTable.begin(), notePlaceTable.end(), n) != notePlaceTable.end());
    icon->setItemSprite("user_equip_" + std::to_string(n) + ".png");
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* worn = info ? info->holderList(HOLDER_PLAYER) : nullptr;
  if (worn && worn->is_array()) {
    for (json& record : *worn) {
      // The slot comes from the item's static row, not from the worn record. A record without a
      // row gets place 0 and is skipped, as is a place outside 1 to EQUIP_MAX; if two records name
      // the same place, the later one shows.
      const json* row = EquipHelper::getStaticData(record, data);
      const int place = row ? jsonx::integerOr<int>(*row, "place", 0) : 0;
      if (place < 1 || place > EQUIP_MAX || !itemTable[place]) continue;
      itemTable[place]->setItemType(BAG_ITEM_TYPE_EQUIP);
      itemTable[place]->setItemInfoTable(&record);
      // The slots stand closer than the bag's cells: the level goes into the icon's top left corner (the
      // strengthen level holds the right one) instead of under the icon, across the slot's lower frame.
      if (engine::Label* level = itemTable[place]->itemLevel) {
        level->setAnchorPoint({0, 0.5f});
        level->setPosition(kWornLevelAt);
      }
    }
  }
  PropertyLabelRefresh();
  GameGuide* g = guide();
  if (!g) return;
  // A first slot that already holds an item opens its detail, not the wear picker: the hand would lead the player
  // round from the detail back to the slot for good. What the chain teaches is done, so the chain ends.
  if (itemTable[1] && itemTable[1]->itemType == BAG_ITEM_TYPE_EQUIP)
    return g->endHandChainAsDone(GUIDE_STEP_EMPTY_SLOT);
  g->setHandGuide(GUIDE_STEP_EMPTY_SLOT, itemTable[1]);
}

void EquipLayer::PropertyLabelRefresh() {
  if (!built()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  if (self && mEquipActorName)
    mEquipActorName->setString("Lv." + jsonx::textOrNumber(*self, "level") + " " + jsonx::textOr(*self, "name"));
  if (attr && mEquipValuePower) mEquipValuePower->setString(jsonx::numberText(attr->getFightNum()));
  // Title 0 means no honour and hides the label; title 3 would show the text "honor_3".
  if (mEquipHonor) {
    const double title = self ? jsonx::numberOr(*self, "title", 0) : 0;
    mEquipHonor->setVisible(title != 0);
    if (title != 0) mEquipHonor->setString(khText("honor_" + jsonx::numberText(title)));
  }
  if (mEquipPropertyHP) mEquipPropertyHP->setString(text("attr_role_hp") + ":");
  if (mEquipPropertyMP) mEquipPropertyMP->setString(text("attr_role_mp") + ":");
  // Null until attributes have been computed. The name, power, honour and captions above do not
  // need the table and are already written by then; the values keep their old text.
  const AttrTable* table = attr && attr->getAttrTable() ? &*attr->getAttrTable() : nullptr;
  if (!table) return;
  for (int i = 1; i <= kEquipPanelRows; ++i) {
    const std::string key = kEquipPanelKeys[i - 1];
    if (mEquipValue[i]) mEquipValue[i]->setString(equipPanelValue(key, table->value(key)));
  }
  if (mEquipValueHP) mEquipValueHP->setString(equipPanelValue("hp", table->value("hp")));
  if (mEquipValueMP) mEquipValueMP->setString(equipPanelValue("mp", table->value("mp")));
}

// A place is listed at most once, so a single deleteNotePlace clears it. The guide gets the
// changed list even while the tab is hidden; the redraw waits until it is shown.
void EquipLayer::addNotePlace(double place) {
  if (std::find(notePlaceTable.begin(), notePlaceTable.end(), place) != notePlaceTable.end()) return;
  notePlaceTable.push_back(place);
  if (GameGuide* g = guide()) g->newEquipGuide(notePlaceTable);
  if (shown()) EquipLayerRefreshItem();
}

void EquipLayer::deleteNotePlace(double place) {
  auto it = std::find(notePlaceTable.begin(), notePlaceTable.end(), place);
  if (it == notePlaceTable.end()) return;
  notePlaceTable.erase(it);
  if (GameGuide* g = guide()) g->newEquipGuide(notePlaceTable);
  if (shown()) EquipLayerRefreshItem();
}

void EquipLayer::onEquipButtonMore(engine::Node&) {
  if (deps_.openMoreProperty) deps_.openMoreProperty();
}

void EquipLayer::onEquipButtonWing(engine::Node&) { openWing(); }

// Checks the level before anything else: a player below kWingLevel, or whose record is missing,
// gets a notice. A record without a level counts as 0.
void EquipLayer::openWing() {
  if (!built()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  if (!self || jsonx::numberOr(*self, "level", 0) < kWingLevel) {
    CommonNote(text("lb_wing_tishi"));
    return;
  }
  // One wing screen at a time: a press while the host holds one changes nothing.
  if (!layerWing || !layerWing->getChildren().empty()) return;
  if (GameGuide* g = guide()) g->handMyStepClick(GUIDE_STEP_WING_BUTTON, mEquipWingProperty);
  layerWing->setVisible(true);
  ItemsSeams* seams = deps_.seams ? deps_.seams() : nullptr;
  if (!seams) return;
  std::unique_ptr<engine::Node> wing = seams->createWingLayer();
  if (!wing) return;
  engine::Node* root = layerWing->addChild(std::move(wing));
  // The guide can point at the upgrade button only now, because the button is looked up inside the
  // screen just added.
  if (GameGuide* g = guide()) g->setMyHandGuide(GUIDE_STEP_WING_UPGRADE, seams->wingUpgradeButton(*root));
}
