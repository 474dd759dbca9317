/*
 * Fills the home page's nodes in the main frame from the player's data, keeps the list of quest
 * gifts, and answers the home buttons. HomeEnter is the way in: it runs the one-time preparation,
 * then refreshes the player summary on each visit. Later changes arrive through setQuestByType and
 * the mark setters. Nodes are looked up by name and subsystems asked for at each use, so a frame
 * or subsystem that is absent makes a step do nothing and is not an error.
 */
#include "login/home/home_layer.h"

#include <algorithm>
#include <utility>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/start/sound.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/run.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/widgets/edit_box.h"
#include "engine/scene/log.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"
#include "login/guide/attention_marks.h"
#include "login/mail/compensation.h"
#include "login/home/feedback.h"
#include "login/guide/game_guide.h"
#include "login/home/more_popup.h"
#include "login/home/player_detail.h"
#include "login/home/profile_popup.h"
#include "login/home/social_bind.h"
#include "login/tasks/task_model.h"
#include "native/native_part.h"
#include "ui/toolkit/common_note.h"
#include "ui/frame/frame_nav.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using json = nlohmann::json;
using engine::Size;
using engine::Vec2;

// Places a mark by share of the button's width and height: on a button of 100 by 80 it sits at 85,
// 68.
constexpr double kHomeMarkAt = 0.85;

}  // namespace

void loadHomeSheet() { engine::SpriteFrameCache::instance().loadSheet("Home"); }

// ---- HomeLayer

HomeLayer::HomeLayer() = default;
HomeLayer::~HomeLayer() = default;

std::string HomeLayer::text(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->MultiLan(key) : uiText(key);
}

// The counterpart of text() for titles: it takes KHMultiLan from the tables, or uiTitleText when
// there are none.
std::string HomeLayer::khText(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->KHMultiLan(key) : uiTitleText(key);
}

// Gives null until the frame is built and for callers without a frame, so each result has to be
// tested before use.
engine::Node* HomeLayer::frameNode(const std::string& name) const {
  MainFrame* frame = deps_.frame ? deps_.frame() : nullptr;
  return frame && frame->built() ? frame->node(name) : nullptr;
}

// The pointer leads into the live player record and is fetched anew by each caller; a change made
// through it changes the record.
json* HomeLayer::userSelf() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

json* HomeLayer::documentData() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->data() : nullptr;
}

void HomeLayer::sdkEvent(const std::string& name) const {
  if (deps_.sdkEvent) {
    deps_.sdkEvent(name);
  } else {
    setSDKEvent(name);
  }
}

QuestGift HomeLayer::makeGift(const json& record) const {
  QuestGift gift;
  gift.dynamicData = record;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* doc = documentData();
  // The conditional yields a temporary copy of the document, or an empty object when there is
  // none. It ends with this call, so the gift must not keep references into it.
  if (data) computeQuestGift(gift, *data, doc ? *doc : json::object());
  return gift;
}

// UserQusetInfo must already hold a list, because the gift is pushed without a test.
// HomeLocalizationInit creates it before its loop.
void HomeLayer::addGift(const json& record) {
  QuestGift gift = makeGift(record);
  // A gift row names its texts and its target; a quest the table lacks cannot be shown or judged, and would
  // otherwise count as done with a target of 0.
  if (!gift.staticData) {
    engine::logLine("home: quest " + jsonx::numberText(gift.id()) + " has no static row and is not listed");
    return;
  }
  UserQusetInfo->push_back(std::move(gift));
}

// The preparation must come before the summary: it computes the attributes, and SetHomeUserInfo
// then shows the fight number from them. The guide is set up before both and sets its notes after
// them.
void HomeLayer::HomeEnter() {
  GameGuide* guide = deps_.guide ? deps_.guide() : nullptr;
  if (guide) {
    guide->initGuide();
    guide->resetHandGuide();
  }
  HomeLocalizationInit();
  SetHomeUserInfo();
  if (guide) {
    guide->refreshGuide(GUIDE_TYPE_FORGE);
    guide->GuideEnter(GUIDE_TYPE_WANTED_TASK);
    guide->setActButtonNote();
    guide->setGroupButtonNote();
    guide->setArrGuide();
  }
}

void HomeLayer::HomeLocalizationInit() {
  if (bHomeInit) return;
  // Set before the work starts, so the preparation is not repeated even if data was absent. The
  // player document and the game data should therefore be loaded before the first entry; otherwise
  // the VIP row stays null and the gift list empty until the flag is reset.
  bHomeInit = true;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* self = userSelf();
  UserVipInfo = json();
  if (data && self) {
    // The table's rows start one above the VIP level: level 0 reads row 1 and level 3 reads row 4.
    if (const json* row = data->getTableRow("vip", jsonx::numberOr(*self, "vip", 0) + 1)) UserVipInfo = *row;
  }

  if (!UserQusetInfo) UserQusetInfo.emplace();
  const json* doc = documentData();
  for (const json& record : doc ? jsonx::arrayOrEmpty(*doc, "quest") : json::array()) {
    const double id = jsonx::numberOr(record, "id", 0);
    // Main tasks are left out here; the task model takes them up in HomeInitMainTask below.
    if (isMainTaskQuest(id)) continue;
    addGift(record);
  }
  // Called once after the loop, when all gifts are known, and not for each gift.
  refreshGiftMark();

  if (TaskModel* tasks = deps_.taskModel ? deps_.taskModel() : nullptr) tasks->HomeInitMainTask();
  if (UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr) {
    // The table is prepared before the calculation that follows it.
    attr->initAttrTable();
    attr->CalUserAttr();
  }
}

// Without a player record it returns at once, and the labels keep what they showed before.
void HomeLayer::SetHomeUserInfo() {
  const json* self = userSelf();
  if (!self) return;
  loadHomeSheet();
  const int role = jsonx::integerOr<int>(*self, "role", 0);
  const int sex = jsonx::integerOr<int>(*self, "sex", 0);
  if (auto* head = dynamic_cast<engine::Sprite*>(frameNode("mHomeUserHead"))) {
    // When SetMyHead finds no frame for this role and sex, the portrait keeps its present picture.
    if (auto frame = SetMyHead(role, sex, 1)) head->setSpriteFrame(*frame);
  }
  if (auto* type = dynamic_cast<engine::Sprite*>(frameNode("mHomeUserType")))
    type->setSpriteFrame("school_icon_" + std::to_string(role) + ".png");
  auto setLabel = [this](const char* name, const std::string& value) {
    // A node that is missing or is not a label is skipped, so one absent name does not stop the
    // rest of the summary.
    if (auto* label = dynamic_cast<engine::Label*>(frameNode(name))) label->setString(value);
  };
  const double level = jsonx::numberOr(*self, "level", 0);
  setLabel("mHomeUserName", jsonx::textOr(*self, "name"));
  setLabel("mHomeUserLevel", "Lv:" + jsonx::numberText(level));
  setLabel("mHomeVipLevel", jsonx::numberText(jsonx::numberOr(*self, "vip", 0)));
  UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  setLabel("mHomeUserFightnum", jsonx::numberText(attr ? attr->getFightNum() : 0));

  const double exp = jsonx::numberOr(*self, "exp", 0);
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* expRow = data ? data->getTableRow("exp", level) : nullptr;
  // An exp of 150 against a row of 600 fills 25 percent of the bar and reads "150/600". Without a
  // row the text reads "150/0".
  const double max = expRow ? jsonx::numberOr(*expRow, "exp", 0) : 0;
  engine::Node* back = frameNode("mHomeExpBack");
  // The bar belongs to the frame it was made in; a frame built anew gets a bar of its own.
  if (expBar && expBar->getParent() != back) expBar.reset();
  // The bar is made once for its frame and then reused, so later visits only change the
  // percentage.
  if (!expBar && back) {
    auto bar = CreateCommonBar("exp_low.png", Pos(back->getContentSize()));
    expBar = engine::WeakHandle<engine::ProgressBar>(back->addChild(std::move(bar)));
  }
  // A level without a table row has no maximum to fill towards; the bar stays empty then.
  if (engine::ProgressBar* bar = expBar.get()) bar->setPercentage(max > 0 ? static_cast<float>(exp * 100 / max) : 0);
  setLabel("mHomeUserExp", jsonx::numberText(exp) + "/" + jsonx::numberText(max));
  // The names cross over here: the record's gold goes to the silver label and its cash to the gold
  // label.
  setLabel("mHomeUserSilver", jsonx::numberText(jsonx::numberOr(*self, "gold", 0)));
  setLabel("mHomeUserGold", jsonx::numberText(jsonx::numberOr(*self, "cash", 0)));
}

// Recomputes the first gift whose static row has this type and then stops, so further gifts of the
// same type keep their state. Before the first home entry there is no list, and the call does
// nothing.
void HomeLayer::setQuestByType(double questType) {
  if (!UserQusetInfo) return;
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* doc = documentData();
  if (!data) return;
  for (QuestGift& gift : *UserQusetInfo) {
    if (!gift.staticData || jsonx::numberOr(*gift.staticData, "qtype", 0) != questType) continue;
    computeQuestGift(gift, *data, doc ? *doc : json::object());
    refreshGiftMark();
    return;
  }
}

void HomeLayer::setHomeMark(engine::Node* button, std::optional<bool> on) {
  if (!button) return;
  // An unset value counts as false, so it takes the mark away; it does not mean "leave as is".
  if (on.value_or(false)) {
    const Size s = button->getContentSize();
    const Vec2 at(static_cast<float>(s.width * kHomeMarkAt), static_cast<float>(s.height * kHomeMarkAt));
    AddNewNoteEffect(*button, at);
  } else {
    removeAttentionMark(*button);
  }
}

// The mark depends on the whole list: with three gifts, one done is enough to show it. A list that
// is not yet set counts as nothing done and removes the mark.
void HomeLayer::refreshGiftMark() {
  bool anyDone = false;
  if (UserQusetInfo)
    for (const QuestGift& gift : *UserQusetInfo) anyDone = anyDone || gift.bDone;
  setHomeMark(frameNode("mHomeGiftButton"), anyDone);
}

// One value drives both buttons, so a caller need not set the second one itself.
void HomeLayer::setMailNote(std::optional<bool> on) {
  setHomeMark(frameNode("mHomeMailButton"), on);
  setHomeMark(frameNode("onMainButtonSeeMore"), on);
}

void HomeLayer::setHeroTNote(std::optional<bool> on) { setHomeMark(frameNode("mHomeHeroTokenButton"), on); }

// ---- frame callbacks

void HomeLayer::onClickMainGift() {
  sdkEvent("onClickPacks");
  onMainGift();
}

// A getCanTalk hook decides alone when it is set. Otherwise 201 in the record's setting list means
// no talking, and a missing record means talking is allowed. The answer only decides whether the
// red note appears; the chat layer is entered in both cases.
void HomeLayer::onMainTalk() {
  bool canTalk = true;
  if (deps_.getCanTalk) {
    canTalk = deps_.getCanTalk();
  } else if (const json* self = userSelf()) {
    canTalk = !FindValue(jsonx::arrayOrEmpty(*self, "setting"), 201);
  }
  if (!canTalk) CommonNote(text("chat_close"), COLOR_RED);
  if (MainFrame* frame = deps_.frame ? deps_.frame() : nullptr) frame->seams.ChatLayerEnter();
}

void HomeLayer::onMainList() {
  sdkEvent("onClickRanks");
  const json* self = userSelf();
  // Level 9 gets the note and level 10 passes. A missing player record is treated like a level
  // that is too low, so no request is sent.
  if (!self || jsonx::numberOr(*self, "level", 0) < 10) {
    CommonNote(text("GG_open_6"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("rank/list", {}, [this, alive](const json& reply) {
    // The token comes first, because the next line reads deps_ through this. A failed reply ends
    // here without a message.
    if (!alive || !Reply(reply).succeeded()) return;
    if (deps_.totleList) deps_.totleList(Reply(reply).payload());
  });
}

void HomeLayer::onMainMore() {
  if (deps_.openMore) deps_.openMore();
}

void HomeLayer::onUserDetailClick() {
  if (deps_.openProfile) deps_.openProfile();
}

void HomeLayer::onHomeFbClick() {
  if (deps_.openSocial) deps_.openSocial();
}
