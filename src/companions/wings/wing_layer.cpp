/*
 * Runs the wing screen by redrawing everything from the player document and the wings table,
 * keeping little state of its own. Creation binds the layout to the members, then fills it, and
 * every later redraw goes through `setWingHome`. That redraw also counts the feathers into
 * `wingNum`, which the affordability check reads, so a check has to follow a redraw. An upgrade
 * press checks the price and sends one request; its reply is written into the document by
 * `applyWingUpgrade`, then `upgradeReplied` redraws and may send the next attempt of a run. Back
 * hands control to the main frame and removes the root, which ends the screen.
 */
#include "companions/wings/wing_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/screen_events.h"
#include "items/equip/equip_layer.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// The scene node that owns the screen, so removing the node from the tree ends both. The member is
// destroyed before the `Node` base, so the screen goes before the base part of its root.
class WingRoot final : public engine::Node {
 public:
  std::unique_ptr<WingLayer> owner;
};

// Both tags are 1 without clashing, since they are looked up under different parents: stars under
// the `imStart` slots, the selection mark under the gallery buttons.
constexpr int kStarTag = 1;
constexpr int kSelectedTag = 1;
constexpr double MAIN_TASK_WING_UPGRADE = 31;
constexpr double QUEST_TYPE_WING = 7;
constexpr engine::Color3 kGainColour{0, 255, 0};

std::string num(double v) { return numberText(v); }

void setLine(engine::Label* caption, engine::Label* value, const std::string& key, double v) {
  caption->setString(uiText(key));
  value->setString(num(v));
}

}  // namespace

// `create` calls this before it reads the layout, because the code after it sets sprite frames by
// name.
void loadWingSheets() {
  for (const char* sheet : {"Wings", "Popup", "MainFrame", "ItemIcon", "Goods", "Home", "BattleIcon"})
    engine::SpriteFrameCache::instance().loadSheet(sheet);
}

// Registers the names under which the layout reaches members and handlers. It has to run before
// `loadLayout`, and the pointers stay null until then. Each string must match the layout's
// spelling exactly, odd ones included, so renaming a member here does not allow renaming its
// string.
WingLayer::WingLayer() {
  bindMember("layerWing", layerWing);
  bindMember("layerTan", layerTan);
  bindMember("layerPic", layerPic);
  bindMember("layerRank", layerRank);
  bindMember("swallowLayer1", swallowLayer1);
  bindMember("swallowLayer2", swallowLayer2);
  bindMember("lb_wing_tan_title", lb_wing_tan_title);
  bindMember("lb_wing_layer_title", lb_wing_layer_title);
  bindMember("mActPayBack", mActPayBack);
  bindMember("btUpdate", btUpdate);
  bindMember("btUpdateAll", btUpdateAll);
  bindMember("btMore", btMore);
  bindMember("btTan", btTan);
  bindMember("mHelpIcon", mHelpIcon);
  bindMember("btPic", btPic);
  bindMember("btRank", btRank);
  bindMember("btTanClose", btTanClose);
  for (int i = 0; i < 5; ++i) bindMember("btPicWings" + std::to_string(i + 1), btPicWings[i]);
  bindMember("lbRole", lbRole);
  bindMember("icoRole", icoRole);
  // The order of the pairs is what `setWingHome` relies on: index 0 is the fight value, and index
  // i + 1 shows entry i of its key list. The layout names differ from those keys; index 3, for
  // example, is `lbHit` but shows "damage", and index 5 is `lbVit` but shows "sta".
  const char* attrNames[8][2] = {{"lbBattlePower", "lbBattlePownerNum"}, {"lbPower", "lbPowerNum"}, {"lbInt", "lbIntNum"},
                                 {"lbHit", "lbHitNum"},   {"lbLife", "lbLifeNum"}, {"lbVit", "lbVitNum"},
                                 {"lbAgi", "lbAgiNum"},   {"lbMp", "lbMpNum"}};
  for (int i = 0; i < 8; ++i) {
    bindMember(attrNames[i][0], attrCaption[i]);
    bindMember(attrNames[i][1], attrValue[i]);
  }
  // Each bonus line has three labels built from one stem: the caption, "Num" for the present value
  // and "Num2" for the gain of the next level.
  const char* bonusNames[4] = {"lbAddHp", "lbAddDamageMin", "lbAddDamage", "lbAddPrp"};
  for (int i = 0; i < 4; ++i) {
    const std::string n = bonusNames[i];
    bindMember(n, bonusCaption[i]);
    bindMember(n + "Num", bonusValue[i]);
    bindMember(n + "Num2", bonusGain[i]);
  }
  bindMember("lbWingNum", lbWingNum);
  bindMember("iconGold", iconGold);
  bindMember("lbCashNum", lbCashNum);
  bindMember("imLucyBar", imLucyBar);
  bindMember("lbLuckNum", lbLuckNum);
  for (int i = 0; i < 10; ++i) {
    char name[16];
    // Two digits with a leading zero: i = 0 gives "imStart01" and i = 9 gives "imStart10", which
    // fits the buffer with room to spare.
    std::snprintf(name, sizeof name, "imStart%02d", i + 1);
    bindMember(name, imStart[i]);
  }
  bindMember("im_wing_wings", im_wing_wings);
  bindMember("im_tan_wings", im_tan_wings);
  // Here the maximum damage comes before the minimum, the reverse of the bonus lines above;
  // `setPicLayerUI` fills the lines in this same order.
  const char* picNames[4] = {"lbPicHp", "lbPicDamage", "lbPicDamageMin", "lbPicPrp"};
  for (int i = 0; i < 4; ++i) {
    const std::string n = picNames[i];
    bindMember(n, picCaption[i]);
    bindMember(n + "Num", picValue[i]);
  }
  bindMember("layerWingRankScroll", layerWingRankScroll);
  bindHandler("onActPayBack", &WingLayer::onActPayBack);
  bindHandler("onClickUpdate", &WingLayer::onClickUpdate);
  bindHandler("onClickUpdateAll", &WingLayer::onClickUpdateAll);
  bindHandler("onClickMore", &WingLayer::onClickMore);
  bindHandler("onClickTan", &WingLayer::onClickTan);
  bindHandler("onUpHelpClick", &WingLayer::onUpHelpClick);
  bindHandler("onClickPic", &WingLayer::onClickPic);
  bindHandler("onClickRank", &WingLayer::onClickRank);
  bindHandler("onClickTanClose", &WingLayer::onClickTanClose);
  bindHandler("onClickPicWings", &WingLayer::onClickPicWings);
}

// The order matters: the screen must exist before the layout is bound into it, the hooks must be
// in place before `initUI` calls them, and `topNode` is taken before the layout root is moved into
// the tree. The caller receives the root and with it the ownership of the screen.
std::unique_ptr<engine::Node> WingLayer::create(WingDeps deps) {
  loadWingSheets();
  auto root = std::make_unique<WingRoot>();
  root->owner = std::make_unique<WingLayer>();
  WingLayer& self = *root->owner;
  self.deps_ = std::move(deps);
  engine::LayoutResult layout = engine::loadLayout("companions/wings/WingLayer", self);
  self.topNode = layout.root.get();
  root->setContentSize(CommonSize);
  root->addChild(std::move(layout.root));
  SetTouchEventForLayer(*self.swallowLayer1, [](const engine::Touch& t) { TouchSwallow(t); });
  SetTouchEventForLayer(*self.swallowLayer2, [](const engine::Touch& t) { TouchSwallow(t); });
  self.initUI();
  engine::screenShown("wings");
  return root;
}

WingLayer* WingLayer::of(engine::Node& root) {
  auto* r = dynamic_cast<WingRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

// Points into the live player document, so a write through it changes the record itself. It is
// null when there is no player, no document or no object under "wing"; callers fetch it afresh
// instead of keeping it.
json* WingLayer::wingRecord() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  if (!data) return nullptr;
  json* wing = jsonx::member(*data, "wing");
  return wing && wing->is_object() ? wing : nullptr;
}

// A missing record or level counts as level 0, so the screen can still be drawn.
double WingLayer::level() const {
  const json* w = wingRecord();
  return w ? jsonx::numberOr(*w, "lv", 0) : 0;
}

double WingLayer::role() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "role", 1) : 1;
}

// Gold and cash are read live, but the feathers are those counted by the last `setWingHome`. After
// the bag changes, a redraw must come before this is used for a decision.
WingMeans WingLayer::means() const {
  WingMeans m;
  m.feathers = wingNum;
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
    m.gold = info->getGold();
    m.cash = info->getCash();
  }
  return m;
}

// Empty when the game data is absent or holds no row for this level and the player's role. Display
// code then falls back to a default row, while `affordable` refuses.
std::optional<WingsRow> WingLayer::row(double lv) const {
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  return data ? wingsRowOf(*data, lv, role()) : std::nullopt;
}

// Without a row there is no known price, so the answer is no and neither upgrade button sends a
// request.
bool WingLayer::affordable() const {
  const std::optional<WingsRow> w = row(level());
  return w && wingAffordable(*w, means());
}

// Sets what stays the same for the life of the screen, then makes the first draw. The main frame's
// title strip is hidden here and shown again by `onActPayBack`.
void WingLayer::initUI() {
  if (deps_.setTitleStripVisible) deps_.setTitleStripVisible(false);
  lb_wing_layer_title->setString(uiText("lb_wing_layer_title"));
  lb_wing_tan_title->setString(uiText("lb_wing_tan_title"));
  btUpdate->setTitle(engine::Button::State::Normal, uiText("wings_desc_button_3"));
  btUpdateAll->setTitle(engine::Button::State::Normal, uiText("wings_desc_button_2"));
  btMore->setTitle(engine::Button::State::Normal, uiTitleText("btn_equip_more_proporties"));
  btTan->setTitle(engine::Button::State::Normal, uiText("wings_desc_button_1"));
  btPic->setTitle(engine::Button::State::Normal, uiText("wings_desc_button_1"));
  btRank->setTitle(engine::Button::State::Normal, uiText("wings_desc_button_4"));
  btTanClose->setTitle(engine::Button::State::Normal, uiText("button_close"));
  layerWing->setVisible(true);
  layerTan->setVisible(false);
  // The role is held as a double and becomes an integer to form names: role 2 gives the text key
  // "role_career_2" and the picture "school_icon_2.png".
  const int sect = jsonx::integerOr<int>(role(), 1);
  lbRole->setString(uiText("role_career_" + std::to_string(sect)));
  icoRole->setSpriteFrame("school_icon_" + std::to_string(sect) + ".png");
  setWingHome();
}

// The full redraw, run at creation and after each applied reply. A missing table row is drawn as a
// default one instead of stopping the redraw halfway.
void WingLayer::setWingHome() {
  const double L = level();
  const std::optional<WingsRow> W = row(L);
  const WingsRow w = W.value_or(WingsRow{});

  // The player's attributes of the last computation.
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  // A named empty table gives the reference below something to refer to for the whole method when
  // no attributes have been computed yet.
  const AttrTable none{};
  const AttrTable& t = attr && attr->getAttrTable() ? *attr->getAttrTable() : none;
  attrCaption[0]->setString(uiTitleText("equip_battle_value_title") + ":");
  attrValue[0]->setString(num(attr ? attr->getFightNum() : 0));
  const char* keys[7] = {"str", "int", "damage", "hp", "sta", "agi", "mp"};
  for (int i = 0; i < 7; ++i) {
    attrCaption[i + 1]->setString(uiText(std::string("attr_role_") + keys[i]) + ":");
    attrValue[i + 1]->setString(equipPanelValue(keys[i], t.value(keys[i])));
  }

  setLine(bonusCaption[0], bonusValue[0], "attr_role_hp", w.hp);
  setLine(bonusCaption[1], bonusValue[1], "attr_role_damage_min", wingMinDamage(w.damage));
  setLine(bonusCaption[2], bonusValue[2], "attr_role_damage_max", w.damage);
  const bool top = L >= kWingLevelMax;
  // Past the top level there is no next row to look up.
  const std::optional<WingsRow> N = top ? std::nullopt : row(L + 1);
  // An absent next row tells `wingPenetration` that the wing is at the top. Below the top, a row
  // missing from the table is therefore passed as a default row, so the two cases stay distinct.
  const PenetrationLine pen = wingPenetration(w, top ? std::nullopt : std::optional<WingsRow>(N.value_or(WingsRow{})));
  const bool penShown = !pen.key.empty();
  bonusCaption[3]->setVisible(penShown);
  bonusValue[3]->setVisible(penShown);
  bonusGain[3]->setVisible(penShown && !top);
  if (penShown) setLine(bonusCaption[3], bonusValue[3], pen.key, pen.value);
  if (!top) {
    const WingsRow n = N.value_or(WingsRow{});
    // The minimum damage gains half the rise of the maximum, rounded up: a rise of 9 shows +5 for
    // the minimum and +9 for the maximum.
    const double gains[3] = {n.hp - w.hp, std::ceil((n.damage - w.damage) / 2), n.damage - w.damage};
    for (int i = 0; i < 3; ++i) {
      bonusGain[i]->setVisible(true);
      bonusGain[i]->setString("+" + num(gains[i]));
      bonusGain[i]->setColor(kGainColour);
    }
    if (pen.gain) bonusGain[3]->setString("+" + num(*pen.gain));
  } else {
    // At the top level no gain is shown and both upgrade buttons are switched off. This comes
    // after the penetration line was set up, so it has the last word on the visibility of the
    // gains.
    for (engine::Label* g : bonusGain) g->setVisible(false);
    btUpdate->setEnabled(false);
    btUpdateAll->setEnabled(false);
  }

  // Feathers and the row's currency against the price.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* doc = info ? info->data() : nullptr;
  const json* props = doc ? jsonx::member(*doc, "bag_prop") : nullptr;
  // The count must be stored before `means` is called below, since `means` copies `wingNum`.
  wingNum = props ? feathersHeld(*props) : 0;
  lbWingNum->setString(num(wingNum) + "/" + num(w.wing));
  // Red only when the player holds less than the price; holding exactly the price is enough and
  // stays white.
  lbWingNum->setColor(wingNum < w.wing ? COLOR_RED : COLOR_WHITE);
  const WingMeans m = means();
  iconGold->setSpriteFrame(w.paysSilver() ? "icon_silver.png" : "icon_gold.png");
  const double held = heldCurrency(w, m);
  lbCashNum->setString(num(held) + "/" + num(w.cvalue));
  lbCashNum->setColor(held < w.cvalue ? COLOR_RED : COLOR_WHITE);

  // The luck bar takes the placeholder's place at the first redraw.
  const json* rec = wingRecord();
  const double luck = rec ? jsonx::numberOr(*rec, "luck", 0) : 0;
  // The swap happens once. The position and the parent are read while the placeholder is still in
  // the tree, and clearing `imLucyBar` makes later redraws skip this block and only move the
  // percentage. The parent owns the bar; `progressBar` merely points to it.
  if (!progressBar && imLucyBar && imLucyBar->getParent()) {
    std::unique_ptr<engine::ProgressBar> bar = CreateCommonBar("pic_equiptiao03.png", imLucyBar->getPosition());
    engine::Node* parent = imLucyBar->getParent();
    progressBar = static_cast<engine::ProgressBar*>(parent->addChild(std::move(bar)));
    removeSelf(imLucyBar);
    imLucyBar = nullptr;
  }
  if (progressBar) progressBar->setPercentage(wingLuckPercent(luck));

  const int stars = wingStars(L);
  for (int i = 0; i < 10; ++i) {
    // The star of the last redraw is removed first, so stars neither pile up in a slot nor remain
    // when the count falls at a new stage. With three stars, slots 0 to 2 get one and the other
    // seven are left empty.
    if (engine::Node* old = imStart[i]->getChildByTag(kStarTag)) removeSelf(old);
    if (i < stars) {
      auto star = CreateCommonSprite("pic_shstar.png", Pos(imStart[i]->getContentSize()));
      star->setTag(kStarTag);
      imStart[i]->addChild(std::move(star));
    }
  }
  lbLuckNum->setString(uiText("wings_desc_1") + num(luck));
  im_wing_wings->setSpriteFrame(wingStagePicture(L));
}

// Shows one gallery stage, 1 to 5: moves the selection mark to its button, then draws its picture
// and bonuses. The stage becomes part of a file name and a table level, so callers must keep it in
// range.
void WingLayer::setPicLayerUI(int stage) {
  for (int i = 0; i < 5; ++i) {
    if (engine::Node* mark = btPicWings[i]->getChildByTag(kSelectedTag)) removeSelf(mark);
    if (i + 1 == stage) {
      auto mark = CreateCommonSprite("effect_selected01.png", Pos(btPicWings[i]->getContentSize()));
      mark->setTag(kSelectedTag);
      btPicWings[i]->addChild(std::move(mark));
    }
  }
  // A stage is represented by the row at ten times its number, so stage 3 shows the bonuses of
  // level 30, whatever level the player has reached.
  const WingsRow p = row(10.0 * stage).value_or(WingsRow{});
  im_tan_wings->setSpriteFrame("tianyu_cb_" + std::to_string(stage) + ".png");
  setLine(picCaption[0], picValue[0], "attr_role_hp", p.hp);
  setLine(picCaption[1], picValue[1], "attr_role_damage_max", p.damage);
  setLine(picCaption[2], picValue[2], "attr_role_damage_min", wingMinDamage(p.damage));
  // The gallery shows no gains, so a default row stands in as the next one and only the key and
  // value of the result are used.
  const PenetrationLine pen = wingPenetration(p, WingsRow{});
  picCaption[3]->setVisible(!pen.key.empty());
  picValue[3]->setVisible(!pen.key.empty());
  if (!pen.key.empty()) setLine(picCaption[3], picValue[3], pen.key, pen.value);
}

// Sends one attempt, for a single press and for each step of a run alike.
void WingLayer::sendUpgrade() {
  // The attempt is paid and its outcome stored whether or not this screen still stands when the answer comes (the
  // equipment tab empties its wing host when it is left); only the redraw and the run need the screen.
  WingDeps deps = deps_;
  engine::LifetimeToken alive = ownerToken();
  // `this` may be gone when the reply comes, so the callback works on its own copy of the hooks
  // and touches the screen only after testing the token. An unsuccessful reply applies nothing and
  // sends no further attempt.
  HttpSend("wing/upgrade", {}, [this, deps, alive](const json& reply) {
    const Reply r(reply);
    if (!r.succeeded()) return;
    applyWingUpgrade(deps, r.payload());
    if (alive) upgradeReplied();
  });
}

// The redraw comes first because it recounts the feathers that `affordable` needs; checking before
// it would judge the next attempt by the old stock. Outside a run nothing more happens.
void WingLayer::upgradeReplied() {
  setWingHome();
  if (!runReplies_) return;
  *runReplies_ += 1;
  const bool canPay = affordable();
  if (!canPay) CommonNote(uiText("wings_desc_tishi_6"));
  // The next attempt leaves only after the previous reply is applied, so a run never has two of
  // its own requests under way and each price is checked against what is really left. The count
  // already includes this reply.
  if (wingRunContinues(*runReplies_, level(), canPay)) {
    sendUpgrade();
  } else {
    runReplies_.reset();
  }
}

// Without a wing record nothing at all is applied: no note, no payment and no task hook. Otherwise
// the new luck and level are stored first, so the notes, the recomputation and the hooks that
// follow find the record up to date.
void applyWingUpgrade(const WingDeps& deps, const json& payload) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  json* rec = data ? jsonx::objectAt(*data, "wing") : nullptr;
  if (!rec) return;
  // Read before the new luck overwrites it, because the failure note shows the difference: 12
  // stored and 20 in the reply give "+8".
  const double storedLuck = jsonx::numberOr(*rec, "luck", 0);
  // Each value the reply lacks, or sends as something other than a number, stays as the record holds it; the level
  // stays inside the wings table.
  const std::optional<double> luck = jsonx::number(payload, "luck");
  const std::optional<int> lv = jsonx::integer<int>(payload, "lv");
  if (luck) (*rec)["luck"] = *luck;
  if (lv) (*rec)["lv"] = std::clamp(*lv, 0, static_cast<int>(kWingLevelMax));
  // A reply without `isSuccess` counts as a failed attempt. The luck note appears only if the
  // reply carried a luck value to compare.
  if (jsonx::numberOr(payload, "isSuccess", 0) == 0) {
    CommonNote(uiText("wings_desc_tishi_1"));
    if (luck) CommonNote(uiText("wings_desc_tishi_2") + "+" + num(*luck - storedLuck));
  } else {
    CommonNote(uiText("wings_desc_tishi_3"));
    // The attributes depend on the wing, so this must come after the new level was stored.
    if (UserAttr* attr = deps.userAttr ? deps.userAttr() : nullptr) attr->equipAttrChange(1, true);
    if (deps.setMainTaskByType) deps.setMainTaskByType(QUEST_TYPE_WING);
  }
  // Payment is taken for failed attempts as well as successful ones, and by the amount in the
  // reply, not the price on the screen. A `ctype` of 1 takes gold; any other or absent value takes
  // cash.
  if (const std::optional<double> cvalue = jsonx::number(payload, "cvalue")) {
    if (jsonx::numberOr(payload, "ctype", 0) == 1) {
      CommonNote(uiText("wings_desc_tishi_4") + num(*cvalue));
      info->setGold(info->getGold() - *cvalue);
    } else {
      CommonNote(uiText("wings_desc_tishi_5") + num(*cvalue));
      info->setCash(info->getCash() - *cvalue);
    }
  }
  // A missing or non-positive count removes no feathers from the bag.
  const double feathers = jsonx::numberOr(payload, "wing", 0);
  if (feathers > 0) info->removepropByPropId(PROP_ID_FEATHER, feathers);
  // This task hook runs after either outcome, unlike the one by type, which needs a success.
  if (deps.setMainTaskByIndex) deps.setMainTaskByIndex(MAIN_TASK_WING_UPGRADE);
}

// The guide hears of the press before the price is checked, so its step counts even when the
// attempt cannot be paid.
void WingLayer::onClickUpdate(engine::Node&) {
  if (deps_.handMyStepClick) deps_.handMyStepClick(GUIDE_STEP_WING_UPGRADE, btUpdate);
  if (!affordable()) {
    CommonNote(uiText("wings_desc_tishi_6"));
    return;
  }
  // Having no counter marks a single attempt, so its reply only redraws. It also stops a run whose
  // request is still out: that reply finds no counter and sends nothing more.
  runReplies_.reset();
  sendUpgrade();
}

void WingLayer::onClickUpdateAll(engine::Node&) {
  if (!affordable()) {
    CommonNote(uiText("wings_desc_tishi_6"));
    return;
  }
  // Zero, as opposed to no value, means that a run is on; the first reply raises it to 1.
  runReplies_ = 0;
  sendUpgrade();
}

// The avatar and title strip are restored before the removal is asked for. The root is found as
// the parent of the layout's top node, which `create` put there.
void WingLayer::onActPayBack(engine::Node&) {
  if (deps_.redrawAvatarWing) deps_.redrawAvatarWing();
  if (deps_.setTitleStripVisible) deps_.setTitleStripVisible(true);
  // The root owns this screen: it goes at the end of the frame, not under this handler.
  if (engine::Node* root = topNode ? topNode->getParent() : nullptr) removeSelf(root);
}

void WingLayer::onClickMore(engine::Node&) {
  if (deps_.openMoreProperty) deps_.openMoreProperty();
}

void WingLayer::onUpHelpClick(engine::Node&) {
  if (deps_.showHelp) deps_.showHelp("wingshelp");
}

// The pop-over opens on the gallery page with stage 1 selected, whatever was viewed last. The
// button of the page in view is the disabled one.
void WingLayer::onClickTan(engine::Node&) {
  layerWing->setVisible(false);
  layerTan->setVisible(true);
  layerPic->setVisible(true);
  layerRank->setVisible(false);
  btPic->setEnabled(false);
  btRank->setEnabled(true);
  setPicLayerUI(1);
  engine::screenShown("wings gallery");
}

// Only switches pages; the gallery keeps the stage selected before the ranking was opened.
void WingLayer::onClickPic(engine::Node&) {
  layerPic->setVisible(true);
  layerRank->setVisible(false);
  btPic->setEnabled(false);
  btRank->setEnabled(true);
}

// No redraw is needed here: a reply that arrived while the pop-over was open has already redrawn
// the hidden wing page.
void WingLayer::onClickTanClose(engine::Node&) {
  layerWing->setVisible(true);
  layerTan->setVisible(false);
}

// The stage comes from the tag of the pressed button; a tag outside 1 to 5 is ignored, since no
// picture or stage row would match it.
void WingLayer::onClickPicWings(engine::Node& sender) {
  const int stage = sender.getTag();
  if (stage >= 1 && stage <= 5) setPicLayerUI(stage);
}

// The page changes only once the payload is there, so until then the gallery stays in view. The
// token ties the callback, which uses `this`, to the life of the screen.
void WingLayer::onClickRank(engine::Node&) {
  fetchPayload("wing/rank", {}, ownerToken(), [this](const json& payload) {
    layerPic->setVisible(false);
    layerRank->setVisible(true);
    btPic->setEnabled(true);
    btRank->setEnabled(false);
    engine::screenShown("wings ranking");
    const json* list = jsonx::member(payload, "rank");
    // With no list the ranking page still opens, but its rows are left as they are.
    if (!list || list->is_null()) return;
    rankRows_ = fillWingRank(*layerWingRankScroll, wingRankEntriesOf(*list), deps_.onPlayerDetailClick);
  });
}
