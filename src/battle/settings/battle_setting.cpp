/*
 * Turns the player's saved list of setting ids into six check marks, lets taps flip them and sends
 * the marked ids to the server. Opening reads the list through settingMarksOf into the visibility
 * of the mark nodes, which is where unsaved choices live; marks() reads them back for the request.
 * A successful reply replaces the list in the player record and hides the popup. Cancel just hides
 * it, so the next opening shows the saved marks again.
 */
#include "battle/settings/battle_setting.h"

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/screen_events.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"

using nlohmann::json;

// Entries that do not read as an integer are skipped, and a repeated id marks its toggle once. For
// example, [103, 201, 7] sets marks[2] and marks[5].
SettingMarks settingMarksOf(const json& settingList) {
  SettingMarks marks{};
  if (!settingList.is_array()) return marks;
  for (const json& id : settingList) {
    const auto value = jsonx::integer<int>(id);
    if (!value) continue;
    for (int i = 0; i < ICON_MAX; ++i) {
      if (ICON_TABLE[i] == *value) marks[i] = true;
    }
  }
  return marks;
}

// Toggles 1 and 6 give "ids=101,201". With no marks the result is "ids=", so switching everything
// off still sends the parameter.
std::string settingIdsParameter(const SettingMarks& marks) {
  std::string ids;
  for (int i = 0; i < ICON_MAX; ++i) {
    if (!marks[i]) continue;
    if (!ids.empty()) ids += ",";
    ids += std::to_string(ICON_TABLE[i]);
  }
  return "ids=" + ids;
}

// Member names in the layout count from 1 while the arrays count from 0. The bindings are
// registered here because BattleSettingEnter later hands this object to loadLayout.
BattleSetting::BattleSetting() {
  for (int t = 1; t <= ICON_MAX; ++t) {
    bindMember("mBattleSettingChoose" + std::to_string(t), mBattleSettingChoose[t - 1]);
    bindMember("mBattleSettingIcon" + std::to_string(t), mBattleSettingIcon[t - 1]);
  }
  bindMember("mTitleGameSetting", mTitleGameSetting);
  bindMember("mDesc", mDesc);
  bindMember("mDesc2", mDesc2);
  bindMember("mDesc3", mDesc3);
  bindMember("mDesc4", mDesc4);
  bindMember("mDesc5", mDesc5);
  bindMember("mDesc6", mDesc6);
  for (int i = 1; i <= 4; ++i) bindMember("mColor" + std::to_string(i), mColor[i - 1]);
  bindHandler("mBattleSettingIconClick", &BattleSetting::mBattleSettingIconClick);
  bindHandler("onBattleSettingSave", &BattleSetting::onBattleSettingSave);
  bindHandler("onBattleSettingCancel", &BattleSetting::onBattleSettingCancel);
}

bool BattleSetting::shown() const {
  const engine::Node* root = root_.get();
  // Closing hides the popup (it is built once per login), so a standing one shows only while visible.
  return popupStanding(root) && root->isVisible();
}

// A toggle whose node is not bound yet, as before the first opening, counts as off.
SettingMarks BattleSetting::marks() const {
  SettingMarks marks{};
  for (int i = 0; i < ICON_MAX; ++i) marks[i] = mBattleSettingChoose[i] && mBattleSettingChoose[i]->isVisible();
  return marks;
}

void BattleSetting::BattleSettingEnter() {
  // The popup belongs to the login's popup layer; a new login (a new frame) builds it anew.
  if (built_ && !root_.get()) built_ = false;
  // built_ is set at the very end of this block, so when no popup root comes back the next opening
  // tries the whole build again.
  if (!built_) {
    engine::SpriteFrameCache::instance().loadSheet("Arena");
    engine::SpriteFrameCache::instance().loadSheet("Tasks");
    engine::LayoutResult layout = engine::loadLayout("battle/settings/BattleSetting", *this);
    PopupRoot* root = CommonCreatePopup(std::move(layout.root), "");
    if (!root) return;
    root->setBackButton(mDesc6);
    root_ = engine::WeakHandle<engine::Node>(root);
    mDesc->setString(uiText("set_desc1"));
    mDesc2->setString(uiText("set_desc2"));
    mDesc3->setString(uiText("set_desc3"));
    mDesc4->setString(uiText("set_desc4"));
    mDesc5->setTitle(engine::Button::State::Normal, uiText("set_desc5"));
    mDesc6->setTitle(engine::Button::State::Normal, uiText("set_desc6"));
    mTitleGameSetting->setString(uiTitleText("game_setting_title"));
    for (int i = 1; i <= 4; ++i) mColor[i - 1]->setString(uiText("CD_equipColor_" + std::to_string(i)));
    built_ = true;
  } else if (engine::Node* root = root_.get()) {
    root->setVisible(true);
  }
  // The marks are set from the record on every opening, which drops flips the player made and then
  // cancelled.
  const json* self = deps_.userSelfInfo ? deps_.userSelfInfo() : nullptr;
  const SettingMarks saved = settingMarksOf(self && self->is_object() ? self->value("setting", json()) : json());
  for (int i = 0; i < ICON_MAX; ++i) mBattleSettingChoose[i]->setVisible(saved[i]);
  engine::popupShown("BattleSetting");
}

void BattleSetting::BattleSettingExit() {
  if (engine::Node* root = root_.get()) root->setVisible(false);
}

// The icon's tag is its toggle number from 1 to 6; the range check keeps other tags from indexing
// outside the array.
void BattleSetting::mBattleSettingIconClick(engine::Node& sender) {
  const int t = sender.getTag();
  if (t < 1 || t > ICON_MAX) return;
  engine::Node* mark = mBattleSettingChoose[t - 1];
  mark->setVisible(!mark->isVisible());
}

// The marks are copied when the request goes out, so flips made while it is under way do not alter
// what saved() may store. The token keeps the callback from using this object after its lifetime
// has ended.
void BattleSetting::onBattleSettingSave(engine::Node&) {
  engine::LifetimeToken alive = life_.token();
  const SettingMarks sent = marks();
  HttpSend("user/setting", {settingIdsParameter(sent)}, [this, alive, sent](const json& reply) {
    if (alive) saved(reply, sent);
  });
}

json settingListOf(const SettingMarks& marks) {
  json ids = json::array();
  for (int i = 0; i < ICON_MAX; ++i)
    if (marks[i]) ids.push_back(ICON_TABLE[i]);
  return ids;
}

// The popup closes on success even when there is no player record to update.
void BattleSetting::saved(const json& reply, const SettingMarks& sent) {
  const Reply r(reply);
  if (!r.succeeded()) return;  // the popup stays open with the player's marks
  if (json* self = deps_.userSelfInfo ? deps_.userSelfInfo() : nullptr; self && self->is_object()) {
    // The server's list; a success without a readable one saved what the request sent.
    const json* list = jsonx::member(r.payload(), "setting");
    (*self)["setting"] = list && list->is_array() ? *list : settingListOf(sent);
  }
  BattleSettingExit();
}

void BattleSetting::onBattleSettingCancel(engine::Node&) { BattleSettingExit(); }
