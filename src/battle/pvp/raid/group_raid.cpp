/*
 * Runs the group raid view: the information panel with its countdown and buttons, and the team
 * roster. What it draws comes mainly from one JSON record, `UserGroupInfo`; a server reply changes
 * that record first, and `setGroupInfoLayer` or `refreshTeam` then redraws from it. `GroupEnter`
 * has to build the page and run the one-time set-up before anything is drawn. Requests whose reply
 * may find the state out of date go through `send`, which handles that case before the caller's
 * own code runs. The free functions at the top hold the rules and work on their arguments alone.
 */
#include "battle/pvp/raid/group_raid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "battle/pvp/hub/pvp_hub.h"
#include "battle/pvp/raid/game_team_cell.h"
#include "battle/rankings/rank_layer.h"
#include "core/data/constants.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/scroll_view.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

// ---- the rules of the view

GroupButtons groupButtonsFor(std::optional<int> fightStatus, std::optional<int> userStatus) {
  GroupButtons b;
  // While a raid runs, no button is switched on whatever the player's status, and the waiting note
  // goes away.
  if (fightStatus == GROUP_STATE_BEGIN) {
    b.wait = GroupButtons::Wait::Hidden;
    return b;
  }
  // Without a known fight status or any user status the record goes back as constructed, with
  // nothing chosen here.
  if (fightStatus != GROUP_STATE_END || !userStatus) return b;
  switch (*userStatus) {
    case USER_STATE_INIT:
      b.create = b.join = true;
      b.wait = GroupButtons::Wait::Hidden;
      break;
    // Waiting to be matched: the one thing offered is to leave the queue.
    case USER_STATE_MATCH:
      b.cancel = true;
      b.wait = GroupButtons::Wait::Text;
      b.waitText = "GGL_groupBttn_1";
      break;
    case USER_STATE_MEMBER:
      b.team = true;
      b.teamCaption = "GGL_groupBttn_2";
      b.wait = GroupButtons::Wait::Text;
      b.waitText = "GGL_groupBttn_3";
      break;
    // The leader has the same team button as a member, under another caption, and the refresh
    // button besides.
    case USER_STATE_LEADER:
      b.team = b.refresh = true;
      b.teamCaption = "GGL_groupBttn_4";
      b.wait = GroupButtons::Wait::Text;
      b.waitText = "GGL_groupBttn_5";
      break;
    default:
      break;
  }
  return b;
}

// Each kick makes the next one dearer: a `limit` of 0 gives 10, a `limit` of 3 gives 40. A missing
// counter counts as 0.
double groupKickPrice(const json& info) { return 10 * (jsonx::numberOr(info, "limit", 0) + 1); }

// True only between raids and for a player who is in no team and no queue. A missing record or a
// missing `user_status` gives false.
bool IsGroupCanBaomin(const json* info) {
  if (!info || !info->is_object()) return false;
  const std::optional<double> user = jsonx::number(*info, "user_status");
  return jsonx::numberOr(*info, "fight_status", -1) == GROUP_STATE_END && user && *user == USER_STATE_INIT;
}

// The player's own entry counts with the fight number passed in, not with the power in the list.
// For selfUid 7 and fightNum 500, a list of uid 7 with power 450 and uid 8 with power 300 gives
// 800. An entry without a uid counts with its listed power.
double CalGroupTotalFightnum(const json& list, double selfUid, double fightNum) {
  double total = 0;
  if (!list.is_array()) return total;
  for (const json& entry : list) {
    const std::optional<double> uid = jsonx::number(entry, "uid");
    total += uid && *uid == selfUid ? fightNum : jsonx::numberOr(entry, "power", 0);
  }
  return total;
}

void sortGroupMembers(json& members, double selfUid) {
  if (!members.is_array()) return;
  // The key sorts ascending, so negated fields run from high to low: the leader first, then the
  // player himself, then the others by rising power, and at equal power the higher level first.
  // Powers 300 and 200 therefore come out as 200, 300.
  auto rank = [selfUid](const json& m) {
    const bool self = jsonx::number(m, "uid") == std::optional<double>(selfUid);
    return std::make_tuple(-jsonx::numberOr(m, "lead", 0), self ? 0 : 1, jsonx::numberOr(m, "power", 0),
                           -jsonx::numberOr(m, "level", 0));
  };
  // Stable, so the order of equals stays the server's.
  std::stable_sort(members.begin(), members.end(), [&rank](const json& a, const json& b) { return rank(a) < rank(b); });
}

// The content is never shorter than the view. Rows are placed downwards from the content's top, so
// a short list still hangs from the top of the view.
float groupRosterHeight(size_t count, float viewHeight) {
  return std::max(viewHeight, kGroupRowHeight * static_cast<float>(count));
}

// Rows totalling 700 in a view of 600 give an offset of -100; rows totalling 280 give a content of
// 600 and an offset of 0.
float groupRosterOffset(size_t count, float viewHeight) {
  // The content's top at the view's top, whatever the number of rows.
  return std::min(0.0f, viewHeight - groupRosterHeight(count, viewHeight));
}

// ---- GroupRaid

GroupRaid::GroupRaid() {
  // These names tie the members to the layout's widgets; the pointers are usable only once
  // `ensurePage` has loaded the layout.
  bindMember("mGroupInfoLayer", mGroupInfoLayer);
  bindMember("mGroupTeamLayer", mGroupTeamLayer);
  bindMember("mGroupButtonCreate", mGroupButtonCreate);
  bindMember("mGroupButtonJoin", mGroupButtonJoin);
  bindMember("mGroupButtonCancel", mGroupButtonCancel);
  bindMember("mGroupButtonTeam", mGroupButtonTeam);
  bindMember("mGroupButtonRefresh", mGroupButtonRefresh);
  bindMember("mGroupCountdownLabel", mGroupCountdownLabel);
  bindMember("mGroupRoundDesc", mGroupRoundDesc);
  bindMember("mTitleWarState", mTitleWarState);
  bindMember("mGroupWaitLabel", mGroupWaitLabel);
  bindMember("mGroupDescLayer", mGroupDescLayer);
  bindMember("mGroupDesc1", mGroupDesc1);
  bindMember("mGroupDesc2", mGroupDesc2);
  for (int i = 0; i < 4; ++i) bindMember("mGroupRewardDesc" + std::to_string(i + 1), mGroupRewardDesc[i]);
  bindMember("mGroupTeamTitle", mGroupTeamTitle);
  bindMember("mGroupTeamFightnum", mGroupTeamFightnum);
  bindMember("mGroupTeamCount", mGroupTeamCount);
  bindMember("mGroupTeam", mGroupTeam);
  bindHandler("onGroupCreate", &GroupRaid::onGroupCreate);
  bindHandler("onGroupJoin", &GroupRaid::onGroupJoin);
  bindHandler("onGroupCancel", &GroupRaid::onGroupCancel);
  bindHandler("onGroupTeam", &GroupRaid::onGroupTeam);
  bindHandler("onGroupRefresh", &GroupRaid::onGroupRefresh);
  bindHandler("onClickGroupClose", &GroupRaid::onClickGroupClose);
}

std::string GroupRaid::text(const std::string& key) const { return pvpText(deps_, key); }
std::string GroupRaid::khText(const std::string& key) const { return pvpKhText(deps_, key); }

// A missing status reads as -1, here and in `fightStatus`.
int GroupRaid::userStatus() const { return jsonx::integerOr<int>(UserGroupInfo, "user_status", -1); }
int GroupRaid::fightStatus() const { return jsonx::integerOr<int>(UserGroupInfo, "fight_status", -1); }

double GroupRaid::selfUid() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, "uid", 0) : 0;
}

double GroupRaid::cash() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->getCash() : 0;
}

// Takes the amount the server says it charged off the balance held on the device. A reply without
// an amount changes nothing.
void GroupRaid::spendCash(std::optional<double> amount) {
  if (!amount) return;
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) info->setCash(info->getCash() - *amount);
  UseCash(amount);
}

double GroupRaid::CalGroupTotalFightnum(const json& list) const {
  const UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  // The leading `::` is needed: the member of the same name hides the free function.
  return ::CalGroupTotalFightnum(list, selfUid(), attr ? attr->getFightNum() : 0);
}

// Asks for the visibility of the page's parent and the nodes above it, because the tab switch
// hides a layer and leaves the page's own flag alone.
bool GroupRaid::tabShown() const {
  const engine::Node* page = page_.get();
  if (!page || page->isCleanedUp()) return false;
  return getVisibleRecur(page->getParent());
}

// The page handle is tested before the layer is touched, since the bound pointer says nothing
// about whether its node still exists.
bool GroupRaid::rosterShown() const { return mGroupTeamLayer && page_.get() && mGroupTeamLayer->isVisible(); }

// Builds the page on first use and again when the old one has been cleaned up. When the frame has
// no layer to offer, it returns without a page, so callers test `page_` afterwards.
void GroupRaid::ensurePage() {
  if (page_.get() && !page_.get()->isCleanedUp()) return;
  engine::Node* layer = deps_.frameNode ? deps_.frameNode("mGroupLayer") : nullptr;
  if (!layer) return;
  engine::SpriteFrameCache::instance().loadSheet("Pvp");
  loadRankingSheets();  // portraits, sect icons and row boards
  engine::LayoutResult layout = engine::loadLayout("battle/pvp/raid/GroupLayer", *this);
  // The frame's layer owns the page; the weak handle only tells whether it is still there.
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root)));
  bGroupInited = false;  // a new frame layout: the one-time set-up runs again
}

// The order matters: the hub shows the panel, the page is built, the timer of an earlier visit is
// dropped, and only then is the set-up run and the state drawn. Passing true starts the countdown
// from the record.
void GroupRaid::GroupEnter() {
  if (PvpHub* hub = deps_.hub ? deps_.hub() : nullptr) hub->showModePanel();
  ensurePage();
  if (!page_.get()) return;
  if (TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr) clock->unregister(GroupTimerId);
  // 0 means that no timer entry is held.
  GroupTimerId = 0;
  GroupLayerInit();
  setGroupInfoLayer(true);
}

// Stops only the flashing note. The countdown stays registered, so `onCountdownEnd` can run while
// another tab is showing.
void GroupRaid::GroupExit() { setGroupWaitLabel(); }

void GroupRaid::GroupLayerInit() {
  if (bGroupInited) return;
  bGroupInited = true;
  // The items with empty text separate the rules from one another.
  std::vector<RichTextItem> rules = {{text("GGL_declare_1"), FontSize2, COLOR_CYAN},  {"", std::nullopt, std::nullopt},
                                     {text("GGL_declare_2"), FontSize2, COLOR_WHITE}, {"", std::nullopt, std::nullopt},
                                     {text("GGL_declare_3"), FontSize2, COLOR_WHITE}, {"", std::nullopt, std::nullopt},
                                     {text("GGL_declare_4"), FontSize2, COLOR_WHITE}};
  CreateRichtextByFather(*mGroupDescLayer, &rules, true);
  mGroupRoundDesc->setColor(COLOR_GREEN);
  mGroupRoundDesc->setScale(1.1f);
  mGroupCountdownLabel->setScale(1.4f);
  const engine::Color3 rewardColours[] = {COLOR_ORANGE, COLOR_YELLOW, COLOR_ORANGE, COLOR_YELLOW};
  for (int i = 0; i < 4; ++i) {
    // The four rewards use the keys `GGL_declare_7` to `GGL_declare_10`.
    mGroupRewardDesc[i]->setString(text("GGL_declare_" + std::to_string(7 + i)));
    mGroupRewardDesc[i]->setColor(rewardColours[i]);
  }
  mGroupDesc1->setString(text("GGL_declare_5"));
  mGroupDesc2->setString(text("GGL_declare_6"));
  mGroupTeamFightnum->setColor(COLOR_GREEN);
  mGroupTeamCount->setColor(COLOR_CYAN);
  auto caption = [this](engine::Button* b, const char* key) { b->setTitle(engine::Button::State::Normal, text(key)); };
  caption(mGroupButtonCreate, "GGL_declare_11");
  caption(mGroupButtonJoin, "GGL_declare_12");
  caption(mGroupButtonCancel, "GGL_declare_13");
  caption(mGroupButtonTeam, "GGL_groupBttn_2");
  caption(mGroupButtonRefresh, "GGL_declare_14");
  // The label must start hidden: `setGroupWaitLabel` takes a visible label as one already flashing
  // and would not start the animation.
  mGroupWaitLabel->setVisible(false);
}

// Shows the information panel, closing the roster, and redraws it by fight status. `bInit` says
// that the countdown is to start from the record's `countdown`. Other calls leave a running clock
// alone, because that field holds the seconds as of the record's arrival and would set the clock
// back.
void GroupRaid::setGroupInfoLayer(bool bInit) {
  if (!page_.get()) return;
  mGroupInfoLayer->setVisible(true);
  mGroupTeamLayer->setVisible(false);
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  // The id held so far is passed in; the branches without a countdown give the entry up again and
  // reset the id.
  if (clock) GroupTimerId = clock->registerEntry(GroupTimerId);
  const int fight = fightStatus();
  if (fight == GROUP_STATE_END) {
    mGroupCountdownLabel->setVisible(true);
    mGroupRoundDesc->setVisible(false);
    if (bInit && clock) {
      const double seconds = jsonx::numberOr(UserGroupInfo, "countdown", 0);
      // The clock may call back after this object is gone, so the callback tests the token before
      // it uses `this`.
      engine::LifetimeToken alive = life_.token();
      clock->setTimeInfo(GroupTimerId, seconds, TimeDown::LabelRef(mGroupCountdownLabel),
                         [this, alive] {
                           if (alive) onCountdownEnd();
                         },
                         TimeDown::HH_MM_SS);
      // Writes the starting time into the label straight away.
      SetDownTimeForLabel(mGroupCountdownLabel, seconds, TimeDown::HH_MM_SS);
    }
    mTitleWarState->setString(khText("mTitleWarStateWillStart"));
  } else if (fight == GROUP_STATE_BEGIN) {
    mGroupCountdownLabel->setVisible(false);
    mGroupRoundDesc->setVisible(true);
    // A record without a round is shown as round 0.
    mGroupRoundDesc->setString(formatTextOf(text("GGL_roundRunning"), jsonx::numberOr(UserGroupInfo, "round", 0)));
    if (clock) clock->unregister(GroupTimerId);
    GroupTimerId = 0;
    mTitleWarState->setString(khText("mTitleWarStateBattling"));
  } else {
    // Any other status shows neither countdown nor round, and the state title keeps its last text.
    mGroupCountdownLabel->setVisible(false);
    mGroupRoundDesc->setVisible(false);
    if (clock) clock->unregister(GroupTimerId);
    GroupTimerId = 0;
  }
  // Comes last because it looks at which of the two panels is visible.
  setGroupButton();
}

// The device moves itself to the running state, at round 1, without asking the server.
void GroupRaid::onCountdownEnd() {
  // Writing by key needs an object; the record may not be one yet.
  if (!UserGroupInfo.is_object()) UserGroupInfo = json::object();
  UserGroupInfo["fight_status"] = GROUP_STATE_BEGIN;
  UserGroupInfo["round"] = 1;
  // With the tab hidden nothing of this view is redrawn, as the next `GroupEnter` does that. If
  // the home screen is showing instead, its raid mark is brought up to date.
  if (tabShown()) {
    setGroupInfoLayer();
    engine::screenShown("group running");
  } else if (engine::Node* home = deps_.frameNode ? deps_.frameNode("mHomeLayer") : nullptr;
             home && home->isVisible()) {
    if (deps_.setGroupButtonNote) deps_.setGroupButtonNote();
  }
}

void GroupRaid::setGroupButton() {
  if (!page_.get()) return;
  // Everything is hidden first, so no button of the earlier state stays up; the rules then switch
  // on those that apply.
  for (engine::Button* b : {mGroupButtonCreate, mGroupButtonJoin, mGroupButtonCancel, mGroupButtonTeam, mGroupButtonRefresh})
    b->setVisible(false);
  const json* user = jsonx::member(UserGroupInfo, "user_status");
  // Optionals keep a missing status apart from a real value, which `groupButtonsFor` depends on.
  std::optional<int> userState;
  if (user) userState = jsonx::integer<int>(*user);
  const json* fight = jsonx::member(UserGroupInfo, "fight_status");
  std::optional<int> fightState;
  if (fight) fightState = jsonx::integer<int>(*fight);
  const GroupButtons b = groupButtonsFor(fightState, userState);
  mGroupButtonCreate->setVisible(b.create);
  mGroupButtonJoin->setVisible(b.join);
  mGroupButtonCancel->setVisible(b.cancel);
  mGroupButtonTeam->setVisible(b.team);
  mGroupButtonRefresh->setVisible(b.refresh);
  if (b.teamCaption) mGroupButtonTeam->setTitle(engine::Button::State::Normal, text(*b.teamCaption));
  // When `wait` is neither Hidden nor Text, the label keeps what it shows.
  if (b.wait == GroupButtons::Wait::Hidden) setGroupWaitLabel();
  if (b.wait == GroupButtons::Wait::Text) setGroupWaitLabel(text(b.waitText));
  // With the roster open, this overrides the note just set: the leader gets a hint of his own,
  // everyone else none. It therefore has to follow the two lines above.
  if (!mGroupInfoLayer->isVisible() && mGroupTeamLayer->isVisible()) {
    if (userStatus() == USER_STATE_LEADER) {
      setGroupWaitLabel(text("GGL_groupBttn_6"));
    } else {
      setGroupWaitLabel();
    }
  }
}

// Without a note, stops the flashing and hides the label. With one, starts the flashing only if
// the label was hidden.
void GroupRaid::setGroupWaitLabel(std::optional<std::string> note) {
  if (!mGroupWaitLabel || !page_.get()) return;
  if (!note) {
    mGroupWaitLabel->stopAllActions();
    mGroupWaitLabel->setVisible(false);
    mGroupWaitLabel->setOpacity(255);
    return;
  }
  mGroupWaitLabel->setString(*note);
  // The label is already flashing: only its text changes, and a second endless action on top would
  // double the speed.
  if (mGroupWaitLabel->isVisible()) return;
  mGroupWaitLabel->setVisible(true);
  mGroupWaitLabel->setColor({32, 32, 32});
  mGroupWaitLabel->setOpacity(255);
  // All channels start at 0 and rising, which `flashStep` shows as 32, the grey set above.
  for (int c = 0; c < 3; ++c) {
    flash_[c] = 0;
    flashUp_[c] = true;
  }
  engine::LifetimeToken alive = life_.token();
  mGroupWaitLabel->runAction(engine::repeatForever(engine::sequence(engine::delayTime(0.1f), engine::callFunc([this, alive] {
    if (alive) flashStep();
  }))));
}

// Moves each colour channel up or down at a pace of its own, with one random shift `d` shared by
// all three. With d = 3, red rises by 7 + 3 = 10 and falls by 7 - 3 = 4.
void GroupRaid::flashStep() {
  static constexpr int kSteps[3] = {7, 13, 19};
  const int d = deps_.random ? deps_.random(-7, 10) : std::uniform_int_distribution<int>(-7, 10)(rng_);
  uint8_t rgb[3];
  for (int c = 0; c < 3; ++c) {
    flash_[c] += flashUp_[c] ? kSteps[c] + d : d - kSteps[c];
    // A channel turns round after it has passed a limit, so it may lie somewhat outside 32 to 192.
    if (flash_[c] > 192) {
      flashUp_[c] = false;
    } else if (flash_[c] < 32) {
      flashUp_[c] = true;
    }
    // The clamp keeps the value within a byte. It is needed because a falling red can still climb:
    // with d = 10 its step is 10 - 7 = +3.
    rgb[c] = static_cast<uint8_t>(std::clamp(32 + flash_[c], 0, 255));
  }
  mGroupWaitLabel->setColor({rgb[0], rgb[1], rgb[2]});
}

// Builds the whole roster anew from the record, so whatever changes the members has only to call
// this afterwards.
void GroupRaid::refreshTeam() {
  if (!page_.get()) return;
  if (!UserGroupInfo.is_object()) UserGroupInfo = json::object();
  // A reference into the record: a missing list is created there, and the sorting below reorders
  // the record itself. Members are therefore to be found by uid, not by an index kept from
  // earlier.
  json& members = UserGroupInfo["member"];
  if (!members.is_array()) members = json::array();
  mGroupTeamFightnum->setString(numberText(std::floor(CalGroupTotalFightnum(members))));
  mGroupTeamCount->setString(std::to_string(members.size()) + "/" + std::to_string(kGroupTeamMost));
  placeRightOf(*mGroupDesc1, *mGroupTeamFightnum, 5);
  placeRightOf(*mGroupDesc2, *mGroupTeamCount, 5);
  // The rows name skill pictures from this sheet, so it is loaded before they are made.
  engine::SpriteFrameCache::instance().loadSheet("SkillIcon");
  sortGroupMembers(members, selfUid());
  const engine::Size view = mGroupTeam->getContentSize();
  // Only the rows are capped; the total and the count above take in the full list.
  const size_t rows = std::min(members.size(), kGroupRosterRowsMost);
  const float height = groupRosterHeight(rows, view.height);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({view.width, height});
  const bool leader = userStatus() == USER_STATE_LEADER;
  engine::LifetimeToken alive = life_.token();
  for (size_t i = 0; i < rows; ++i) {
    GameTeamCellData data;
    // A copy, so the row does not depend on the record, which a later reply may replace.
    data.teamInfo = members[i];
    data.mytype = "group";
    data.viewerIsLeader = leader;
    data.kickMemberFunc = [this, alive](engine::Node& button) {
      if (alive) kickMember(button);
    };
    data.onPlayerDetailClick = deps_.onPlayerDetailClick;
    auto row = GameTeamCell::create(std::move(data));
    // Centred across the view. Row 0 has its lower edge one row height below the content's top,
    // and each further row lies one lower.
    row->setPosition((view.width - GameTeamCell::getCellSize().width) / 2,
                     height - kGroupRowHeight * static_cast<float>(i + 1));
    content->addChild(std::move(row));
  }
  engine::ScrollView* scroll =
      CreateScrollViewByFather(*mGroupTeam, std::move(content), {0, groupRosterOffset(rows, view.height)});
  // Dragging is allowed only when the rows do not fit into the view.
  if (scroll) scroll->setTouchEnabled(kGroupRowHeight * static_cast<float>(rows) > view.height);
}

// A payload with `status` 1 says that the device's state is out of date. True tells the caller to
// drop the reply, as the view has been redrawn here.
bool GroupRaid::staleState(const json& payload) {
  if (!payload.is_object() || jsonx::numberOr(payload, "status", 0) != 1) return false;
  // The device's state is stale either way; only a readable record replaces it and says so.
  const json* fresh = jsonx::member(payload, "info");
  if (fresh && fresh->is_object()) UserGroupInfo = *fresh;
  // This also leads back from the roster to the information panel.
  setGroupInfoLayer(true);
  if (fresh && fresh->is_object()) CommonNote(text("GGL_dataIsRefreshed"));
  return true;
}

void GroupRaid::send(const std::string& iface, std::vector<std::string> params,
                     std::function<void(const json& payload)> onFresh) {
  // The reply's lambda uses `this` without a test of its own and relies on the token handed over
  // here.
  fetchPayload(iface, std::move(params), life_.token(), [this, onFresh = std::move(onFresh)](const json& payload) {
    if (staleState(payload)) return;
    onFresh(payload);
  });
}

void GroupRaid::onGroupCreate(engine::Node&) {
  // The conditions are tested again on the press, whatever the button's visibility says.
  if (fightStatus() != GROUP_STATE_END || userStatus() != USER_STATE_INIT) return;
  setSDKEvent("MPBattle_TeamRaid_Create");
  auto label = CreateCommonLabel(formatTextOf(text("GGL_creatTeam_2"), kGroupCreatePrice), std::nullopt, FontSize3);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("creatdw", std::move(label), [this, alive] {
    if (!alive) return;
    // Tested on confirmation, not when the popup opens, because the balance may have changed in
    // between.
    if (cash() < kGroupCreatePrice) {
      if (deps_.CommonCashNeed) deps_.CommonCashNeed();
      return;
    }
    send("group/create", {}, [this](const json& payload) {
      // The new record is what the creation did: a reply without it is applied as one that never came.
      const json* created = jsonx::member(payload, "info");
      if (!created || !created->is_object()) {
        engine::logLine("group/create: the reply holds no record; nothing applied");
        return;
      }
      // The charge is the reply's amount, not the price shown, and is taken only after a usable
      // record has come.
      spendCash(jsonx::number(payload, "cash"));
      UserGroupInfo = *created;
      setGroupInfoLayer(true);
      CommonNote(text("GGL_creatTeam_1"));
      if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(18);
    });
  });
}

void GroupRaid::onGroupJoin(engine::Node&) {
  if (fightStatus() != GROUP_STATE_END || userStatus() != USER_STATE_INIT) return;
  setSDKEvent("MPBattle_TeamRaid_Join");
  send("group/join", {}, [this](const json& payload) {
    const std::optional<double> state = jsonx::number(payload, "user_status");
    if (!state) {
      engine::logLine("group/join: the reply holds no state; nothing applied");
      return;
    }
    // The reply brings only the new status, so the rest of the record stays and the redraw below
    // leaves the countdown running.
    UserGroupInfo["user_status"] = *state;
    setGroupInfoLayer();
    CommonNote(text("GFL_openBoss_8"));
    if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(18);
  });
}

void GroupRaid::onGroupCancel(engine::Node&) {
  // Leaving is possible only while waiting for a match; a member or a leader gets no further than
  // this line.
  if (fightStatus() != GROUP_STATE_END || userStatus() != USER_STATE_MATCH) return;
  send("group/cancel", {}, [this](const json&) {
    // The reply is not read: its coming means that the player is out of the queue, and creating
    // and joining are offered again.
    UserGroupInfo["user_status"] = USER_STATE_INIT;
    setGroupInfoLayer();
  });
}

// Opens the roster in place of the information panel. The panels are switched before
// `setGroupButton`, whose note depends on which one is showing.
void GroupRaid::onGroupTeam(engine::Node&) {
  if (!page_.get()) return;
  mGroupInfoLayer->setVisible(false);
  mGroupTeamLayer->setVisible(true);
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  mGroupTeamTitle->setString(formatTextOf(text("GGL_team"), self ? jsonx::textOrNumber(*self, "name") : ""));
  refreshTeam();
  setGroupButton();
  engine::screenShown("group roster");
}

void GroupRaid::onGroupRefresh(engine::Node&) {
  // Only a leader with the roster open may ask for a refresh, and only between raids.
  if (fightStatus() != GROUP_STATE_END || !rosterShown() || userStatus() != USER_STATE_LEADER) return;
  send("group/refresh", {}, [this](const json&) { refreshTeam(); });
}

void GroupRaid::kickMember(engine::Node& kickButton) {
  // Worked out once, so the price in the question is also the one tested on confirmation.
  const double price = groupKickPrice(UserGroupInfo);
  // Copied out of the button, which a rebuilt roster may have removed by the time the player
  // confirms.
  const std::string uid = kickButton.getName();
  auto label = CreateCommonLabel(formatTextOf(text("GGL_kick_2"), price), std::nullopt, FontSize3);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("changeboy", std::move(label), [this, alive, price, uid] {
    if (!alive) return;
    if (cash() < price) {
      if (deps_.CommonCashNeed) deps_.CommonCashNeed();
      return;
    }
    // For the uid 1234 the parameter is `del=1234`.
    send("group/kick", {"del=" + uid}, [this, uid](const json& payload) {
      std::string name;
      json& members = UserGroupInfo["member"];
      if (members.is_array()) {
        // The member the reply names, or else the one the request named: a success removed him.
        const std::optional<double> kicked = jsonx::number(payload, "kick");
        for (auto it = members.begin(); it != members.end(); ++it) {
          if (kicked ? jsonx::number(*it, "uid") == kicked : jsonx::textOrNumber(*it, "uid") == uid) {
            // The name is read before the erase, for the note below; if no member matches, it
            // stays empty.
            name = jsonx::textOrNumber(*it, "name");
            members.erase(it);
            // The erase invalidates the iterator, so the loop must end here.
            break;
          }
        }
      }
      spendCash(jsonx::number(payload, "cash"));
      // The kick counter prices the next kick: a reply without it keeps the one held.
      if (const std::optional<double> limit = jsonx::number(payload, "limit")) UserGroupInfo["limit"] = *limit;
      // Redraws the list, total and count from the shortened record.
      refreshTeam();
      CommonNote(formatTextOf(text("GGL_kick_1"), name), COLOR_RED);
    });
  });
}

// Page and record stay as they are, so the next `GroupEnter` uses them again.
void GroupRaid::onClickGroupClose(engine::Node&) {
  // The flashing would otherwise run on under the hub for as long as the run lasts.
  setGroupWaitLabel();
  if (PvpHub* hub = deps_.hub ? deps_.hub() : nullptr) hub->backToHub();
}
