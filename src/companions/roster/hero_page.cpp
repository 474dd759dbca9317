/*
 * Shows the companions' tab: heads to choose from, and for the chosen one its values, equipment,
 * skills, fighting state and stars. HeroEnter() starts each visit; HeroLayerInit() refreshes the
 * frame's companion table, picks the one to show and builds the layout if that is still to be
 * done, then UpdateHeroInfo() fills the page. The state the methods share is showedHeroTag, a
 * position in that table counted from 1, which shownEntry() turns into an entry. Some controls,
 * such as the heads and the state switch, belong to the main frame and are looked up by name.
 */
#include "companions/roster/hero_page.h"

#include <algorithm>
#include <cmath>

#include "companions/skills/skill_record.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/net/request_items.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/screen_events.h"
#include "items/attr/moreperty_popup.h"
#include "items/equip/equip_layer.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"
#include "login/guide/game_guide.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr const char* kLayout = "companions/roster/HeroLayer";
constexpr int kStars = HERO_STAR_MAX;
}  // namespace

std::string heroPanelValue(const std::string& key, double value) { return equipPanelValue(key, value); }

// The step between stars shrinks as their number grows. For five stars it is 0.05 + 0.1 / 5 =
// 0.07, so the first lights after 0.17 s and the fifth after 0.45 s; a single star lights after
// 0.25 s. The max() keeps zero stars from dividing by zero.
double heroStarDelay(int stars, int i) {
  const double t = 0.05 + 0.01 * 10 / std::max(1, stars);
  return 0.1 + t * i;
}

HeroPage::HeroPage() {
  // The arrays are indexed by the numbers in the layout's names, so their element 0 is not bound.
  for (int n = 1; n <= 11; ++n) {
    bindMember("mHeroProperty" + std::to_string(n), mHeroProperty[n]);
    bindMember("mHeroValue" + std::to_string(n), mHeroValue[n]);
  }
  for (int i = 1; i <= 4; ++i) {
    bindMember("ally_gear_icon_" + std::to_string(i), ally_gear_icon[i]);
    bindMember("btHeroSkill" + std::to_string(i), btHeroSkill[i]);
    bindMember("iconHeroSkill" + std::to_string(i), iconHeroSkill[i]);
  }
  for (int i = 1; i <= kStars; ++i) bindMember("im_start_bj_" + std::to_string(i), im_start_bj[i]);
  bindMember("mHeroName", mHeroName);
  bindMember("mHeroFightNum", mHeroFightNum);
  bindMember("im_myally", im_myally);
  bindMember("mHeroHp", mHeroHp);
  bindMember("mHeroMp", mHeroMp);
  bindMember("mHeroButtonTrain", mHeroButtonTrain);
  bindMember("mHeroButtonAura", mHeroButtonAura);
  bindMember("mHeroButtonStarup", mHeroButtonStarup);
  bindMember("mHeroMoreProperty", mHeroMoreProperty);
  bindMember("mHeroStarLabel", mHeroStarLabel);
  bindMember("heroStatePlace", heroStatePlace);
  bindHandler("onHeroMoreProperty", &HeroPage::onHeroMoreProperty);
  bindHandler("onHeroTrain", &HeroPage::onHeroTrain);
  bindHandler("onHeroSkill", &HeroPage::onHeroSkill);
  bindHandler("onHeroAura", &HeroPage::onHeroAura);
  bindHandler("onHeroStarup", &HeroPage::onHeroStarup);
}

std::string HeroPage::text(const std::string& key) const {
  return deps_.text(key);
}

// Falls back to level 1 when there is no player document, so the level limits are then tested as
// for a beginner.
double HeroPage::playerLevel() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "level", 1) : 1;
}

// Null when there is no frame, no node of that name, or the node is not a button; callers have to
// test the result.
engine::Button* HeroPage::frameButton(const std::string& name) const {
  MainFrame* f = frame();
  return f ? dynamic_cast<engine::Button*>(f->node(name)) : nullptr;
}

// True only if the page is built, its root still exists and the tab is visible up through its
// parents. The note methods use it to skip redrawing a page nobody sees.
bool HeroPage::shown() const {
  MainFrame* f = frame();
  engine::Node* tab = f ? f->layers.CommonHeroLayer : nullptr;
  return setUp && rootHandle_.alive() && tab && getVisibleRecur(tab);
}

// Null when the position falls outside the table, such as tag 3 with two entries. The pointer
// leads into the frame's table, so methods fetch it anew instead of storing it across a table
// refresh.
const HeroInfoEntry* HeroPage::shownEntry() const {
  MainFrame* f = frame();
  if (!f || !f->HeroInfoTable) return nullptr;
  const auto& table = *f->HeroInfoTable;
  if (showedHeroTag < 1 || static_cast<size_t>(showedHeroTag) > table.size()) return nullptr;
  return &table[static_cast<size_t>(showedHeroTag - 1)];
}

// None means there is no such entry or it lacks static data; an entry whose row has no id gives 0,
// which still counts as present.
std::optional<int> HeroPage::companionId(int index) const {
  MainFrame* f = frame();
  if (!f || !f->HeroInfoTable || index < 1 || static_cast<size_t>(index) > f->HeroInfoTable->size()) return std::nullopt;
  const HeroInfoEntry& e = (*f->HeroInfoTable)[static_cast<size_t>(index - 1)];
  if (!e.staticData) return std::nullopt;
  return jsonx::integerOr<int>(*e.staticData, "id", 0);
}

// The order matters: stars still waiting from the last visit are dropped first, HeroLayerInit()
// settles which companion is shown and builds the controls, and only then can UpdateHeroInfo()
// fill them. The guide enters last, when the page is drawn.
void HeroPage::HeroEnter() {
  setSDKEvent("onClickAlly");
  cancelStars();
  HeroLayerInit();
  UpdateHeroInfo();
  engine::screenShown("tab hero content");
  if (GameGuide* g = deps_.guide ? deps_.guide() : nullptr) g->GuideEnter(GUIDE_TYPE_HERO);
}

void HeroPage::HeroLayerInit() {
  MainFrame* f = frame();
  if (!f) return;
  // Refreshed before anything below reads the table, as the choice of companion and the heads
  // depend on it.
  f->refreshHeroInfoTable();
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* self = info ? info->userSelfInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  if (self && data) {
    // Gives each companion in the document a star count entry if it has none: id 3 gets "hero_3"
    // with 0. Counts already there are left alone.
    json* counts = jsonx::ensureObject(*self, "hero_star");
    for (const json& hero : jsonx::arrayOrEmpty(*data, "hero")) {
      const std::string key = "hero_" + jsonx::textOrNumber(hero, "id");
      if (counts && !counts->contains(key)) (*counts)[key] = 0;
    }
  }
  // The page opens on the companion with status 1: statuses 0, 1, 0 give tag 2. With none it opens
  // on the first, and with several the last one wins.
  showedHeroTag = 1;
  const auto& table = *f->HeroInfoTable;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].dynamicData && jsonx::numberOr(*table[i].dynamicData, "status", 0) == 1)
      showedHeroTag = static_cast<int>(i + 1);
  }
  if (!setUp) oneTimeSetUp();
  updateHeroHead();
}

void HeroPage::oneTimeSetUp() {
  MainFrame* f = frame();
  engine::Node* tab = f ? f->layers.CommonHeroLayer : nullptr;
  if (!tab) return;
  // Set only once the tab is known to exist, so a call that came too early leaves it false and the
  // next HeroLayerInit() tries again.
  setUp = true;
  engine::SpriteFrameCache::instance().loadSheet("SkillIcon");
  engine::SpriteFrameCache::instance().loadSheet("Companions");
  engine::SpriteFrameCache::instance().loadSheet("Wings");  // the star picture is the wing screen's
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  engine::LayoutResult layout = engine::loadLayout(kLayout, *this);
  // Below the frame's head buttons and switch, which stand in the same layer.
  engine::Node* root = tab->addChild(std::move(layout.root), -1);
  // The tab owns the page's nodes; the weak handle lets the update methods notice that the root is
  // gone before they touch the bound members.
  rootHandle_ = engine::WeakHandle<engine::Node>(root);
  // An empty node that carries the timers of all stars, so cancelStars() can stop them together
  // without touching other actions on the page.
  starRunner_ = engine::WeakHandle<engine::Node>(root->addChild(std::make_unique<engine::Node>()));
  // Labels count from 1 and attrKeyTable from 0: label 1 takes key 0 and label 11 takes key 10.
  // UpdateHeroInfo() uses the same pairing, so name and value stay in step.
  for (int n = 1; n <= 11; ++n) {
    mHeroProperty[n]->setString(text("attr_role_" + std::string(attrKeyTable[static_cast<size_t>(n - 1)])) + ":");
    mHeroProperty[n]->setColor(COLOR_ORANGE);
  }
  mHeroValue[5]->setColor(COLOR_GREEN);
  mHeroStarLabel->setString(text("GHL_heroStar"));
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  const std::pair<engine::Button*, std::string> titles[] = {
      {mHeroButtonTrain, text("GHL_heroTrain")},
      {mHeroButtonAura, text("GHL_heroAura")},
      {frameButton("mHeroButtonState"), text("GHL_heroIsFighting")},
      {mHeroButtonStarup, text("GHL_heroStarUp")},
      {mHeroMoreProperty, lan ? lan->KHMultiLan("btn_equip_more_proporties") : std::string()}};
  for (const auto& [button, title] : titles) {
    // The state switch comes from the frame and may be null, so each button is tested before it
    // gets its title.
    if (button) button->setTitle(engine::Button::State::Normal, title);
  }
  // The frame's own controls of the page take the page's handlers; the switch moves to its place on the page.
  for (int i = 1; i <= 3; ++i) {
    if (engine::Button* head = frameButton("bt_hero_icon_" + std::to_string(i))) {
      // onHeroChoose() reads this tag to learn which companion was tapped.
      head->setTag(i);
      head->removeAllChildren();
      // The lock label under the head (the frame's layout has none of its own).
      const std::string labelName = "lb_hero_icon_" + std::to_string(i);
      if (f && !f->node(labelName)) {
        auto label = CreateCommonLabel("", engine::Vec2(head->getContentSize().width / 2, -12), 17);
        label->setName(labelName);
        // Bound under its name in the frame's owner, because updateHeroHead() finds the label
        // again through the frame's node().
        f->QuorLayerOwner.bind(labelName, head->addChild(std::move(label), 2));
      }
      // The button belongs to the frame and may outlive this page, so the handler tests the page's
      // token before using it.
      head->setOnTouchUpInside([this, token = life_.token()](engine::Button& b) {
        if (token.alive()) onHeroChoose(b);
      });
    }
  }
  if (engine::Button* state = frameButton("mHeroButtonState")) {
    if (heroStatePlace) state->setPosition(heroStatePlace->getPosition());
    state->setOnTouchUpInside([this, token = life_.token()](engine::Button& b) {
      if (token.alive()) onHeroState(b);
    });
  }
}

void HeroPage::updateHeroHead() {
  MainFrame* f = frame();
  if (!f || !f->HeroInfoTable) return;
  const double level = playerLevel();
  // The mark is taken off all three heads first, since the one that carried it may no longer be
  // the chosen one. This also keeps repeated calls from stacking marks.
  for (int i = 1; i <= 3; ++i) {
    if (engine::Button* head = frameButton("bt_hero_icon_" + std::to_string(i))) head->removeChildByTag(kHeroSelectedTag);
  }
  const auto& table = *f->HeroInfoTable;
  for (size_t k = 0; k < table.size() && k < 3; ++k) {
    const int i = static_cast<int>(k + 1);
    engine::Button* head = frameButton("bt_hero_icon_" + std::to_string(i));
    if (!head) continue;
    // Enabled and cleared of its label before the level test, so a head that was locked at the
    // last call opens once the player has reached the limit.
    head->setEnabled(true);
    const std::string face = "hero_icon_" + jsonx::textOrNumber(*table[k].staticData, "role") + ".png";
    for (auto s : {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
      head->setBackground(s, face);
    engine::Label* label = dynamic_cast<engine::Label*>(f->node("lb_hero_icon_" + std::to_string(i)));
    if (label) label->setString("");
    if (i == showedHeroTag) {
      auto mark = CreateCommonSprite("Ally_selected01.png", engine::Vec2(head->getContentSize().width / 2,
                                                                         head->getContentSize().height / 2));
      mark->setTag(kHeroSelectedTag);
      head->addChild(std::move(mark));
    }
    // The limits count from 0, so head 1 uses heroOpenLimit[0]. With a limit of 20, level 19
    // disables the head and shows the unlock text, and level 20 leaves it open.
    if (level < heroOpenLimit[k]) {
      if (label) label->setString(formatTextOf(text("GHL_unlockLvl"), heroOpenLimit[k]));
      head->setEnabled(false);
    }
  }
}

void HeroPage::UpdateHeroInfo() {
  const HeroInfoEntry* e = shownEntry();
  // The labels exist only after oneTimeSetUp(), and only while the root lives; before that, or
  // without an entry, nothing is written.
  if (!setUp || !rootHandle_.alive() || !e || !e->staticData) return;
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const int id = jsonx::integerOr<int>(*e->staticData, "id", 0);
  mHeroName->setString("Lv." + jsonx::numberText(playerLevel()) + " " + text(jsonx::textOr(*e->staticData, "name")));
  mHeroFightNum->setString(jsonx::numberText(attr ? attr->getHeroFightNum(id) : 0));
  // The body picture follows the position in the table, whereas the head pictures follow the
  // companion's role.
  im_myally->setSpriteFrame("Ally_bady_" + std::to_string(showedHeroTag) + ".png");
  const AttrTable* table = attr ? attr->getHeroAttrTable(id) : nullptr;
  // Without an attribute table each value reads as 0, so the labels are still rewritten and keep
  // no numbers of the companion shown before.
  auto value = [table](const char* key) { return table ? table->value(key) : 0.0; };
  mHeroHp->setString("HP:" + heroPanelValue("hp", value("hp")));
  mHeroMp->setString("MP:" + heroPanelValue("mp", value("mp")));
  for (int n = 1; n <= 11; ++n) {
    const char* key = attrKeyTable[static_cast<size_t>(n - 1)];
    mHeroValue[n]->setString(heroPanelValue(key, value(key)));
  }
  // Each of these fetches the entry and tests for itself what it needs, so it can also be called
  // alone when only its part has changed.
  UpdateHeroEquip();
  UpdateHeroSkill();
  UpdateHeroState();
  UpdateHeroStar();
}

void HeroPage::UpdateHeroEquip() {
  const HeroInfoEntry* e = shownEntry();
  if (!setUp || !rootHandle_.alive() || !e || !e->staticData) return;
  const GameData* gameData = deps_.gameData ? deps_.gameData() : nullptr;
  // The notes are kept by position, with the same count from 1 as showedHeroTag, not by companion
  // id.
  const std::vector<double>& notes = noteHeroEquipTable[static_cast<size_t>(showedHeroTag)];
  for (int i = 1; i <= 4; ++i) {
    const double place = kHeroEquipPlaces[static_cast<size_t>(i - 1)];
    engine::Node* holder = ally_gear_icon[i];
    // Takes away the icon of the last call; equipIcons gets the new one at the end of this pass.
    holder->removeAllChildren();
    json* found = nullptr;
    if (e->equip && e->equip->is_array()) {
      for (json& record : *e->equip) {
        const json* row = EquipHelper::getStaticData(record, gameData);
        // The record itself does not hold its place, so it comes from the item's static row. The
        // search runs to the end: if two records had the same place, the later one would be shown.
        if (row && jsonx::numberOr(*row, "place", 0) == place) found = &record;
      }
    }
    auto icon = BagItem::create();
    if (found) {
      icon->setItemType(BAG_ITEM_TYPE_HERO_EQUIP);
      icon->setItemInfoTable(found);
    } else {
      icon->setItemType(BAG_ITEM_TYPE_EMPTY_HERO_EQUIP);
      // An empty slot has no record, so the icon is given the place together with the companion's
      // id and role, which tell it whom and where the slot is for.
      json slot = {{"place", place}};
      icon->setItemInfoTable(slot, json{{"id", jsonx::numberOr(*e->staticData, "id", 0)},
                                        {"role", jsonx::numberOr(*e->staticData, "role", 0)}});
      icon->setItemSprite("Ally_zb_" + jsonx::numberText(place) + ".png");
    }
    // The note effect is set on filled and empty slots alike, from the list that addHeroNote() and
    // deleteHeroNote() maintain.
    icon->setItemNoteEffect(std::find(notes.begin(), notes.end(), place) != notes.end());
    icon->setName("heroSlot" + std::to_string(i));
    const engine::Size s = holder->getContentSize();
    icon->setPosition(s.width / 2, s.height / 2);
    equipIcons[static_cast<size_t>(i)] = holder->addChild(std::move(icon));
  }
}

void HeroPage::UpdateHeroSkill() {
  const HeroInfoEntry* e = shownEntry();
  if (!setUp || !rootHandle_.alive() || !e) return;
  const int open = GetSkillCountByLevel(playerLevel());
  const json& skills = e->dynamicData ? jsonx::arrayOrEmpty(*e->dynamicData, "skill") : json::array();
  for (int i = 1; i <= 4; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    // Picture and button follow different rules: the picture needs a skill in the slot, the button
    // only the level. With two open slots and one skill, slot 2 shows no picture but can be
    // pressed, while slots 3 and 4 are disabled.
    const bool has = k < skills.size() && skills[k].is_number();
    iconHeroSkill[i]->setVisible(has);
    if (has) iconHeroSkill[i]->setSpriteFrame("skill_" + jsonx::numberText(skills[k].get<double>()) + ".png");
    btHeroSkill[i]->setEnabled(i <= open);
  }
}

void HeroPage::UpdateHeroState() {
  const HeroInfoEntry* e = shownEntry();
  engine::Button* state = frameButton("mHeroButtonState");
  if (!e || !state) return;
  // A companion without dynamic data counts as resting, the same as status 0.
  const bool resting = !e->dynamicData || jsonx::numberOr(*e->dynamicData, "status", 0) == 0;
  const std::string face = resting ? "Event_btn_01.png" : "Event_btn_03.png";
  state->setTitle(engine::Button::State::Normal, text(resting ? "GG_guide_24" : "GHL_heroIsFighting"));
  state->setBackground(engine::Button::State::Normal, face);
  state->setBackground(engine::Button::State::Highlighted, face);
}

void HeroPage::cancelStars() {
  // Both steps are needed: stopping the runner drops stars that have not appeared yet, and the
  // loop removes those already lit. Without the first, late stars of one companion would land on
  // the next. On the first visit neither the runner nor the holders exist yet, hence the tests.
  if (engine::Node* runner = starRunner_.get()) runner->stopAllActions();
  for (int i = 1; i <= kStars; ++i) {
    if (im_start_bj[i]) im_start_bj[i]->removeChildByTag(kHeroSelectedTag);
  }
}

void HeroPage::UpdateHeroStar() {
  const HeroInfoEntry* e = shownEntry();
  engine::Node* runner = starRunner_.get();
  if (!e || !runner) return;
  cancelStars();
  // Clamped because the number indexes the star holders: a negative level lights none and one
  // above kStars lights kStars.
  const int stars = std::clamp(e->dynamicData ? jsonx::integerOr<int>(*e->dynamicData, "star_level", 0) : 0, 0, kStars);
  for (int i = 1; i <= stars; ++i) {
    engine::Node* holder = im_start_bj[i];
    // The star appears later, when its holder may be gone, so the timer keeps a weak handle and
    // does nothing if it is empty.
    engine::WeakHandle<engine::Node> target(holder);
    // All timers start at once on the same runner; the growing delay alone makes the stars light
    // one after another.
    runner->runAction(engine::sequence(
        engine::delayTime(static_cast<float>(heroStarDelay(stars, i))), engine::callFunc([target] {
          engine::Node* h = target.get();
          if (!h) return;
          const engine::Size s = h->getContentSize();
          auto star = CreateCommonSprite("pic_shstar.png", engine::Vec2(s.width / 2, s.height / 2));
          star->setTag(kHeroSelectedTag);
          engine::Node* lit = h->addChild(std::move(star));
          // The new star swells to 1.3 in 0.05 s, holds for 0.2 s and returns to full size in 0.05
          // s, 0.3 s in all.
          lit->runAction(engine::sequence(engine::scaleTo(0.05f, 1.3f), engine::delayTime(0.2f), engine::scaleTo(0.05f, 1.0f)));
        })));
  }
}

void HeroPage::onHeroChoose(engine::Node& sender) {
  const int k = sender.getTag();
  // A tap on the companion already shown is ignored, so its stars do not start over.
  if (k == showedHeroTag || k < 1 || k > 3) return;
  if (playerLevel() < heroOpenLimit[static_cast<size_t>(k - 1)]) return;
  if (!companionId(k)) return;
  // Changed only after all tests have passed, and before both redraws, which read it.
  showedHeroTag = k;
  updateHeroHead();
  UpdateHeroInfo();
}

void HeroPage::onHeroState(engine::Node&) {
  engine::Button* state = frameButton("mHeroButtonState");
  // The guide's hand is taken away before the entry is tested, so a tap ends the hint even if no
  // request follows.
  if (GameGuide* g = deps_.guide ? deps_.guide() : nullptr) {
    g->setHandEffect(state, false);
    g->IS_HAVE_GUIDE = false;
  }
  const HeroInfoEntry* e = shownEntry();
  if (!e || !e->dynamicData) return;
  const double id = jsonx::numberOr(*e->dynamicData, "id", 0);
  // Flips the state: 0 becomes 1 and 1 becomes 0. The page keeps showing the old state until the
  // reply confirms the new one.
  const int status = (jsonx::integerOr<int>(*e->dynamicData, "status", 0) + 1) % 2;
  HttpSend("hire/status", {"hero=" + requestNumber(id), "status=" + std::to_string(status)},
           [this](const json& reply) { heroStatusChanged(reply); });
}

void HeroPage::heroStatusChanged(const json& reply) {
  const Reply r(reply);
  if (!r.succeeded()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  json* data = info ? info->data() : nullptr;
  const std::optional<double> hero = r.number("hero");
  const std::optional<double> status = r.number("status");
  // All parts are tested before the first write, so a reply that lacks one or names an unknown
  // companion leaves the document as it was.
  if (!data || !hero || !status || !info->getHero(*hero)) return;
  // At most one companion fights: with statuses 1, 0, 0, a reply setting the second to 1 clears
  // all and then gives 0, 1, 0. A status of 0 touches only the named companion. The clearing has
  // to come first or it would wipe the new status.
  if (*status == 1) {
    for (json& h : *jsonx::ensureArray(*data, "hero")) {
      if (h.is_object()) h["status"] = 0;
    }
  }
  (*info->getHero(*hero))["status"] = *status;
  UpdateHeroState();
}

// Hands the guide the lists of all three positions after each change; element 0 is left out, as
// positions start at 1.
void HeroPage::refreshNoteMarks() {
  if (GameGuide* g = deps_.guide ? deps_.guide() : nullptr)
    g->newEquipHeroGuide({noteHeroEquipTable[1], noteHeroEquipTable[2], noteHeroEquipTable[3]});
}

// Here hero is a position 1..3, not a companion id. A place already noted is skipped, so each list
// holds a place once and deleteHeroNote() needs to erase a single entry.
void HeroPage::addHeroNote(int hero, double place) {
  if (hero < 1 || hero > 3) return;
  std::vector<double>& list = noteHeroEquipTable[static_cast<size_t>(hero)];
  if (std::find(list.begin(), list.end(), place) != list.end()) return;
  list.push_back(place);
  refreshNoteMarks();
  // Other cases need no redraw now, since HeroEnter() and onHeroChoose() draw the equipment from
  // the lists anyway.
  if (shown() && hero == showedHeroTag) UpdateHeroEquip();
}

void HeroPage::deleteHeroNote(int hero, double place) {
  if (hero < 1 || hero > 3) return;
  std::vector<double>& list = noteHeroEquipTable[static_cast<size_t>(hero)];
  auto at = std::find(list.begin(), list.end(), place);
  // A place that was not noted changes nothing, so neither the guide nor the icons are updated.
  if (at == list.end()) return;
  list.erase(at);
  refreshNoteMarks();
  if (shown() && hero == showedHeroTag) UpdateHeroEquip();
}

void HeroPage::onHeroMoreProperty(engine::Node&) {
  const HeroInfoEntry* e = shownEntry();
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  if (!e || !e->staticData || !attr || !lan) return;
  const int id = jsonx::integerOr<int>(*e->staticData, "id", 0);
  const AttrTable* table = attr->getHeroAttrTable(id);
  if (!table) return;
  // The popup takes its values now: a later move of the shown companion leaves it as it was opened.
  MorepertyPopup(*lan, *attr, *table, attr->getHeroFightNum(id), text(jsonx::textOr(*e->staticData, "name")),
                 playerLevel(), jsonx::integerOr<int>(*e->staticData, "role", 1));
}

void HeroPage::onHeroTrain(engine::Node&) {
  if (deps_.openTrain) deps_.openTrain(showedHeroTag);
}
void HeroPage::onHeroSkill(engine::Node& sender) {
  if (deps_.openSkill) deps_.openSkill(showedHeroTag, sender.getTag());
}
void HeroPage::onHeroAura(engine::Node&) {
  const HeroInfoEntry* e = shownEntry();
  // Without dynamic data the aura screen is opened with star level 0.
  const double star = e && e->dynamicData ? jsonx::numberOr(*e->dynamicData, "star_level", 0) : 0;
  if (deps_.openAura) deps_.openAura(showedHeroTag, star);
}
void HeroPage::onHeroStarup(engine::Node&) {
  if (deps_.openStarup) deps_.openStarup(showedHeroTag);
}
