/*
 * Keeps the `boss` entry of the shared guild record in step with the server's replies and draws
 * the guild boss panel from it; the daily sign-in and the shop entry work on the same record. A
 * button handler checks its conditions locally, sends a request, and on a usable reply writes the
 * record first and then calls SetBossInfo, which loads the panel on demand and reads everything
 * back from the record. The countdown feeds the same path: when it runs out, its callback edits
 * the record and redraws without a request. The damage list takes the boss's full hp from the row
 * that SetBossInfo stored, so it relies on a drawing having come first. Callbacks that outlive a
 * call are tied to the object's lifetime token.
 */
#include "guild/boss/family_boss.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/scale9_sprite.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
// Reported to setMainTaskByIndex from two places: a successful join, and each drawing of a boss
// the player has joined.
constexpr int kTaskGuildBoss = 15;
// Reported with a count of 1 for each inspire whose reply was accepted.
constexpr int kDailyBossInspire = 9;
constexpr float kDamagePitch = 50;
constexpr float kDamageTrim = 5;
}  // namespace

// Sorts in place and leaves anything but an array untouched. A missing damage or level counts as
// 0, so such entries sink to the end, and entries equal in both keep the order in which they came.
// For example (damage 500, level 10), (500, 30), (900, 5) becomes (900, 5), (500, 30), (500, 10).
void sortDamageList(json& list) {
  if (!list.is_array()) return;
  std::stable_sort(list.begin(), list.end(), [](const json& a, const json& b) {
    const double da = jsonx::numberOr(a, "damage", 0), db = jsonx::numberOr(b, "damage", 0);
    if (da != db) return da > db;
    return jsonx::numberOr(a, "level", 0) > jsonx::numberOr(b, "level", 0);
  });
}

// Only registers names against members and handlers; the widget pointers stay null until
// ensurePanel loads the layout with this object as its owner. A widget added to the layout needs
// its binding here before that load. `hpBar` has no binding because ensurePanel builds it in code.
FamilyBoss::FamilyBoss(GuildContext& context) : ctx_(context) {
  bindMember("mBossState1", mBossState1);
  bindMember("mBossState2", mBossState2);
  bindMember("mBossLevel", mBossLevel);
  bindMember("mBossExp", mBossExp);
  bindMember("mBossHp", mBossHp);
  bindMember("mBossBlood", mBossBlood);
  bindMember("mBossDesc1", mBossDesc1);
  bindMember("mBossDesc2", mBossDesc2);
  bindMember("mBossDesc3", mBossDesc3);
  bindMember("lbBossCountDown", lbBossCountDown);
  bindMember("mBossCountDown", mBossCountDown);
  bindMember("mFamilyBossOpen", mFamilyBossOpen);
  bindMember("mFamilyBossJoin", mFamilyBossJoin);
  bindMember("mFamilyBossAdd", mFamilyBossAdd);
  bindMember("mFamilyBossList1", mFamilyBossList1);
  bindMember("mFamilyBossList2", mFamilyBossList2);
  bindHandler("onFamilyBossOpen", &FamilyBoss::onFamilyBossOpen);
  bindHandler("onFamilyBossJoin", &FamilyBoss::onFamilyBossJoin);
  bindHandler("onFamilyBossAdd", &FamilyBoss::onFamilyBossAdd);
  bindHandler("onFamilyBossList", &FamilyBoss::onFamilyBossList);
}

// Hands out a reference into the shared record, creating the guild record and its boss entry as
// empty objects where needed, so callers can read and write without testing for null. The
// reference dies when the guild record is replaced; for that reason callbacks call this again
// instead of keeping an earlier reference.
json& FamilyBoss::boss() {
  json& record = ctx_.record.UserFamilyInfo;
  if (!record.is_object()) record = json::object();
  json& b = record["boss"];
  // A boss that is not a record is a boss that is not open.
  if (!b.is_object()) b = json::object();
  return b;
}

// Loads the panel at most once per life of its node: the weak handle shows whether the last one
// still exists, and a panel that was cleaned up is loaded afresh. Without the scene layer it
// returns with no panel, which is why SetBossInfo tests the handle before touching a widget.
void FamilyBoss::ensurePanel() {
  if (panel_.get() && !panel_.get()->isCleanedUp()) return;
  engine::Node* scene = ctx_.frameNode("mFamilySceneLayer");
  if (!scene) return;
  // The panel's buttons are the popup kit's pictures.
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  engine::LayoutResult layout = engine::loadLayout("guild/boss/FamilyBossPanel", *this);
  panel_ = engine::WeakHandle<engine::Node>(scene->addChild(std::move(layout.root), -1));
  // The one-time set-up of the panel.
  using State = engine::Button::State;
  // Titles must follow loadLayout, which fills the button pointers. These texts do not depend on
  // the boss, so SetBossInfo leaves them alone.
  mFamilyBossOpen->setTitle(State::Normal, ctx_.text("GFL_unionBoss_1"));
  mFamilyBossList1->setTitle(State::Normal, ctx_.text("GFL_unionBoss_2"));
  mFamilyBossList2->setTitle(State::Normal, ctx_.text("GFL_unionBoss_3"));
  mFamilyBossJoin->setTitle(State::Normal, ctx_.text("GFL_enter"));
  mFamilyBossAdd->setTitle(State::Normal, ctx_.text("GFL_unionBoss_4"));
  mBossHp->setString(ctx_.text("GFL_unionBoss_5"));
  auto bar = CreateCommonBar("pic_bossblood2.png", Pos(mBossBlood->getContentSize()));
  bar->setPercentage(0);
  hpBar = mBossBlood->addChild(std::move(bar));
}

// Draws one of two states: a closed boss shows only its level and reward, an open one shows hp,
// inspire bonus, countdown and the buttons that fit the player's status. It can be called at any
// time, since it loads the panel itself and gives up quietly when there is nowhere to put it.
void FamilyBoss::SetBossInfo(bool init) {
  ensurePanel();
  if (!panel_.get()) return;
  json& b = boss();
  const GameData* data = ctx_.gameData();
  const json* row = data ? data->getFamilyBoss(jsonx::numberOr(b, "id", 0)) : nullptr;
  // Stored as a copy, so the damage list can use it later without another lookup. With no game
  // data or no row for the id it becomes an empty object, and the hp read from it is then 0.
  FamilyBossData = row ? *row : json::object();
  // A record without a status counts as not open, so the empty object made by boss() draws the
  // closed state.
  const int status = jsonx::integerOr<int>(b, "status", STATE_NOT_OPEN);
  if (status == STATE_NOT_OPEN) {
    mBossState1->setVisible(true);
    mBossState2->setVisible(false);
    mBossLevel->setString("Lv." + jsonx::textOrNumber(FamilyBossData, "level") + " " + ctx_.text("GFL_master"));
    mBossExp->setString(ctx_.text("GFL_masterExp") + " " + jsonx::textOrNumber(FamilyBossData, "contribution"));
    return;
  }
  mBossState1->setVisible(false);
  mBossState2->setVisible(true);
  if (hpBar)
    hpBar->setPercentage(
        static_cast<float>(barPercent(jsonx::numberOr(b, "hp", 0), jsonx::numberOr(FamilyBossData, "hp", 0))));
  mBossDesc1->setString(ctx_.text("GFL_inspire_1"));
  mBossDesc2->setString(jsonx::textOrNumber(b, "inspire") + "%");
  // The percentage sits directly behind the first label, so this needs that label's final text:
  // its width is measured here.
  mBossDesc2->setPositionX(mBossDesc1->getPositionX() + mBossDesc1->getContentSize().width);
  mBossDesc3->setString(
      joinSegments(CreatePlainValueColorLabel(ctx_.text("GFL_inspire_2"), {{"{#addnum}", "20"}, {"{#cost}", "20"}})));
  for (engine::Label* l : {mBossDesc1, mBossDesc2, mBossDesc3}) outlineBlack(*l);

  // Type 1 counts down to the start of the fight and type 2 to the boss's retreat; any other value
  // has no clock, and both countdown labels are hidden.
  const int type = jsonx::integerOr<int>(b, "type", 0);
  if (type == 1 || type == 2) {
    lbBossCountDown->setVisible(true);
    mBossCountDown->setVisible(true);
    lbBossCountDown->setString(ctx_.khText(type == 1 ? "lbBossCountDown_start" : "lbBossCountDown_retreat"));
    // `count` is the time as it was received and is not lowered while the clock runs. Restarting
    // on every redraw would throw the clock back: with a count of 600, an inspire 200 seconds
    // later would show 600 again instead of 400. Only callers that have just written a new `count`
    // pass `init` as true.
    if (init) startCountdown(jsonx::numberOr(b, "count", 0), type == 1);
  } else {
    lbBossCountDown->setVisible(false);
    mBossCountDown->setVisible(false);
  }
  mFamilyBossJoin->setVisible(status == STATE_NOT_JOIN);
  mFamilyBossList2->setVisible(status == STATE_IS_JOIN);
  mFamilyBossAdd->setVisible(status == STATE_IS_JOIN);
  if (status == STATE_IS_JOIN && ctx_.deps.setMainTaskByIndex) ctx_.deps.setMainTaskByIndex(kTaskGuildBoss);
}

// Registers the clock entry under the kept id and gives it the action for when time runs out. The
// start phase leads into the retreat phase through SetBossInfo(true), which calls this again with
// `start` false; the retreat phase ends the chain by closing the boss.
void FamilyBoss::startCountdown(double seconds, bool start) {
  TimeDown* clock = ctx_.deps.timeDown ? ctx_.deps.timeDown() : nullptr;
  if (!clock) return;
  FamalyTimerId = clock->registerEntry(FamalyTimerId);
  // The clock holds the callback and may still have it after this object is gone, so the token is
  // tested before any member is touched.
  engine::LifetimeToken alive = life_.token();
  std::function<void()> end;
  if (start) {
    end = [this, alive] {
      if (!alive) return;
      // The switch to the retreat phase happens locally: type and count are written first because
      // the redraw below takes the new countdown from them.
      json& b = boss();
      b["type"] = 2;
      b["count"] = kBossRetreatSeconds;
      SetBossInfo(true);
    };
  } else {
    end = [this, alive] {
      if (!alive) return;
      // Only the status changes; the redraw then takes the closed branch and starts no clock.
      boss()["status"] = STATE_NOT_OPEN;
      SetBossInfo(false);
    };
  }
  clock->setTimeInfo(FamalyTimerId, seconds, TimeDown::LabelRef(mBossCountDown), std::move(end), TimeDown::HH_MM_SS);
  SetDownTimeForLabel(mBossCountDown, seconds, TimeDown::HH_MM_SS);
}

void FamilyBoss::stopCountdown() {
  TimeDown* clock = ctx_.deps.timeDown ? ctx_.deps.timeDown() : nullptr;
  if (clock) clock->unregister(FamalyTimerId);
}

// ---- sign-in and shop

void FamilyBoss::onFamilySign() {
  // Any value but 0 means that today's sign-in is done; the player gets a note and no request goes
  // out.
  if (jsonx::numberOr(ctx_.record.UserFamilyInfo, "signin", 0) != 0) {
    CommonNote(ctx_.text("GFL_sign_5"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/signin", {}, [this, alive](const json& e) {
    Reply reply(e);
    if (!alive || !reply.succeeded()) return;
    UserInfo* user = ctx_.deps.userInfo ? ctx_.deps.userInfo() : nullptr;
    // The item gains are checked here but applied further down. If the check fails or there is no
    // user, the function leaves before the first write, so the guild record and the player both
    // stay as they were.
    ReplyChanges changes(reply, "union/signin");
    changes.gains("prop", ReplyNeed::Optional);
    if (!changes.ok() || !user) return;
    // The sign-in is done; each amount is applied and announced only when the reply gives it as a number.
    json* info = ctx_.record.info();
    if (info) {
      // Guild level and experience are new totals and replace the old values, while the
      // contribution below is an amount to add: a member with 120 of 900 in total who receives 20
      // ends with 140 of 920.
      if (const auto level = reply.number("level")) (*info)["level"] = *level;
      if (const auto exp = reply.number("exp")) (*info)["exp"] = *exp;
    }
    const std::optional<double> contribution = reply.number("contribution");
    if (json* me = ctx_.myMember(); me && contribution) {
      (*me)["contribution"] = jsonx::numberOr(*me, "contribution", 0) + *contribution;
      (*me)["total_contribution"] = jsonx::numberOr(*me, "total_contribution", 0) + *contribution;
    }
    // Marks the sign-in in the record, so a further tap meets the test at the top.
    ctx_.record.UserFamilyInfo["signin"] = 1;
    changes.apply(*user);
    const json& prop = reply.array("prop");
    std::vector<std::string> notes = {ctx_.text("GFL_sign_1")};
    if (contribution) notes.push_back(ctx_.text("GFL_sign_2") + numberText(*contribution));
    // A sign-in without items has no item line.
    if (!prop.empty()) notes.push_back(ctx_.text("GFL_sign_3") + jsonx::textOrNumber(prop[0], "num"));
    if (const auto added = reply.number("addexp")) {
      notes.push_back(" ");
      notes.push_back(ctx_.text("GFL_sign_4") + numberText(*added));
    }
    CommonNote(notes);
    if (engine::Node* sign = ctx_.frameNode("mFamilyButton5"); sign && ctx_.deps.setButtonNote)
      ctx_.deps.setButtonNote(*sign, false);
    if (ctx_.page.SetFamilyInfo) ctx_.page.SetFamilyInfo();
  });
}

void FamilyBoss::onFamilyShop() {
  fetchPayload("shop/info", {"id=" + std::to_string(SHOP_TYPE_FAMILY)}, life_.token(), [this](const json& data) {
    // The contribution shop spends the player's member entry: without one nothing opens.
    if (!ctx_.myMember()) return;
    // Must be stored before the popup is created: the popup call is given only the shop type, not
    // the data.
    ctx_.CommonShopInfo = data;
    if (ctx_.page.CommonCreateShopPopup) ctx_.page.CommonCreateShopPopup(SHOP_TYPE_FAMILY);
  });
}

// ---- the boss

void FamilyBoss::onFamilyBossOpen(engine::Node&) {
  // Higher position numbers are lower ranks, so everyone below vice leader is turned away here.
  if (ctx_.myPosition() > kPositionViceLeader) {
    CommonNote(ctx_.text("GFL_openBoss_1"));
    return;
  }
  // `num` from the boss record decides both the price and the free openings named in the question.
  // The price is captured by value, so the confirmation tests the same amount that the player was
  // shown, even if the record changes while the popup is open.
  const double num = jsonx::numberOr(boss(), "num", 0);
  const double cost = bossOpenCost(num);
  std::vector<RichTextItem> items = {
      {ctx_.text("GFL_openBoss_3"), FontSize3, COLOR_WHITE},
      {cost > 0 ? formatTextOf(ctx_.text("GFL_openBoss_4"), cost) : ctx_.text("GFL_openBoss_5"), FontSize3,
       COLOR_WHITE},
      {formatTextOf(ctx_.text("GFL_openBoss_6"), bossFreeOpenings(num)), FontSize3, COLOR_WHITE}};
  auto text = std::make_unique<engine::Node>();
  text->setContentSize({460, 160});
  text->setAnchorPoint({0.5f, 0.5f});
  CreateRichtextByFather(*text, &items, true);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(std::string("startboss"), std::move(text), [this, alive, cost] {
    if (alive) sendOpenBoss(cost);
  });
}

// `cost` serves only as the local test and is not sent; what is deducted comes from the reply.
// Cash equal to the cost is enough: with a cost of 50, a player holding 50 goes on and one holding
// 49 gets the shortage prompt.
void FamilyBoss::sendOpenBoss(double cost) {
  if (ctx_.cash() < cost) {
    if (ctx_.deps.CommonCashNeed) ctx_.deps.CommonCashNeed();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/openboss", {}, [this, alive](const json& e) {
    Reply reply(e);
    if (!alive || !reply.succeeded()) return;
    const json& record = reply.object("boss");
    // A reply without a boss record would leave a blank panel reported as opened: it changes nothing.
    if (record.empty() || !jsonx::integer<int>(record, "status")) {
      CommonNote(ctx_.text("GFL_noBossRecord"), COLOR_RED);
      return;
    }
    // The first opening is free: a reply without `cash` spent none; one that is no number spends nothing either.
    UserInfo* user = ctx_.deps.userInfo ? ctx_.deps.userInfo() : nullptr;
    ReplyChanges changes(reply, "union/openboss");
    if (!changes.spendOf("cash", "cash", ReplyNeed::Optional).ok() || !user) return;
    // Written only after the spending has been checked, and before SetBossInfo(true), which reads
    // status, type and `count` from it to draw the panel and start the clock.
    boss() = record;
    changes.apply(*user);
    SetBossInfo(true);
    CommonNote(ctx_.text("GFL_openBoss_2"));
  });
}

void FamilyBoss::onFamilyBossJoin(engine::Node&) {
  // Joining is possible only from the open but not joined state; the Join button is shown in that
  // state alone, and this test covers a state that has changed since the drawing.
  if (jsonx::integerOr<int>(boss(), "status", 0) != STATE_NOT_JOIN) return;
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/joinboss", {}, [this, alive](const json& e) {
    Reply reply(e);
    if (!alive || !reply.succeeded()) return;
    // A successful reply can still carry a refusal: `join_status` 1 brings no boss record, so it
    // must be sorted out before the status test below.
    if (reply.numberOr("join_status", 0) == 1) {
      CommonNote(ctx_.text("GFL_openBoss_7"), COLOR_RED);
      return;
    }
    if (!reply.payload().is_object() || !reply.integer<int>("status")) {
      CommonNote(ctx_.text("GFL_noBossRecord"), COLOR_RED);
      return;
    }
    if (ctx_.deps.setMainTaskByIndex) ctx_.deps.setMainTaskByIndex(kTaskGuildBoss);
    // Here the whole payload is the boss record, unlike the opening reply, which nests it under
    // `boss`.
    boss() = reply.payload();
    SetBossInfo(true);
    CommonNote(ctx_.text("GFL_openBoss_8"));
  });
}

void FamilyBoss::onFamilyBossAdd(engine::Node&) {
  json& b = boss();
  if (jsonx::integerOr<int>(b, "status", 0) != STATE_IS_JOIN) return;
  // The bonus is tested against the cap before the request; a boss already at the cap costs
  // nothing and sends nothing.
  if (jsonx::numberOr(b, "inspire", 0) >= kInspireCap) {
    CommonNote(ctx_.text("GFL_inspire_3"));
    return;
  }
  if (ctx_.cash() <= INSPIRE_CASH) {
    if (ctx_.deps.CommonCashNeed) ctx_.deps.CommonCashNeed();
    return;
  }
  // Logged after the local tests, so refused attempts are not counted, but before the reply, so a
  // request that fails still is.
  setSDKEvent("GuildBossInspire");
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/inspire", {}, [this, alive](const json& e) {
    Reply reply(e);
    if (!alive || !reply.succeeded()) return;
    // The bonus and its price go in together, or nothing is shown as inspired.
    UserInfo* user = ctx_.deps.userInfo ? ctx_.deps.userInfo() : nullptr;
    ReplyChanges changes(reply, "union/inspire");
    if (!changes.require("add", ReplyField::Number).spendOf("cash", "cash").ok() || !user) return;
    // Fetched again because the record may have been replaced while the request was under way; the
    // outer `b` is deliberately not captured.
    json& b = boss();
    // `add` is a step and not the new total: a bonus of 40 with an `add` of 20 becomes 60.
    b["inspire"] = jsonx::numberOr(b, "inspire", 0) + reply.numberOr("add", 0);
    changes.apply(*user);
    CommonNote(std::vector<std::string>{ctx_.text("GFL_inspire_4"), ctx_.text("GFL_inspire_5")});
    if (ctx_.deps.setPreTaskById) ctx_.deps.setPreTaskById(kDailyBossInspire, 1);
    // False, because the inspire reply brings no new `count` and the running countdown must go on
    // undisturbed.
    SetBossInfo(false);
  });
}

// The refusal depends on status and type together, and a missing value of either counts as 0. The
// lifetime token goes to fetchPayload, so the callback makes no test of its own.
void FamilyBoss::onFamilyBossList(engine::Node&) {
  const json& b = boss();
  if (damageListRefused(jsonx::integerOr<int>(b, "status", 0), jsonx::integerOr<int>(b, "type", 0))) {
    CommonNote(ctx_.text("GFL_bossRank_6"));
    return;
  }
  fetchPayload("union/damage", {}, life_.token(), [this](const json& data) { showDamageList(data); });
}

// Builds the popup from a copy of the reply, since the order is changed; a reply that is no array
// gives a popup without rows.
void FamilyBoss::showDamageList(const json& data) {
  json list = data.is_array() ? data : json::array();
  sortDamageList(list);
  // The share column sets each damage against the boss's full hp, not against the sum of the
  // listed damage.
  const double fullHp = jsonx::numberOr(FamilyBossData, "hp", 0);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(kMaxPopupContent);
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition(kMaxPopupCentre);
  std::vector<std::unique_ptr<engine::Node>> rows;
  std::optional<size_t> own;
  const json uid = ctx_.selfUid();
  // The cap limits the rows built and also the search for the player's own entry, which runs in
  // the same loop. It applies after sorting, so the entries left out are those with the least
  // damage.
  for (size_t i = 0; i < list.size() && i < kMaxGuildMembersShown; ++i) {
    const json& entry = list[i];
    // Both ids must be integers to match, so an entry without an id is never taken for the player,
    // and the first match is kept. The index counts from 0: an `own` of 2 is shown as rank 3 in
    // the heading.
    if (jsonx::integer<int64_t>(entry, "id") && jsonx::integer<int64_t>(uid) &&
        *jsonx::integer<int64_t>(entry, "id") == *jsonx::integer<int64_t>(uid) && !own)
      own = i;
    auto row = std::make_unique<engine::Node>();
    row->setContentSize({570, 34});
    row->setAnchorPoint({0.5f, 0.5f});
    auto panel = std::make_unique<engine::Scale9Sprite>("board_guildrow.png", engine::Insets(10));
    panel->setPreferredSize({570, 34});
    panel->setPosition({285, 17});
    row->addChild(std::move(panel));
    row->addChild(leftLabel(std::to_string(i + 1), {20, 17}, 20, COLOR_YELLOW));
    row->addChild(leftLabel(jsonx::textOr(entry, "name"), {80, 17}, 20, COLOR_WHITE));
    row->addChild(leftLabel(jsonx::textOrNumber(entry, "damage"), {320, 17}, 20, COLOR_WHITE));
    row->addChild(leftLabel(damageShare(jsonx::numberOr(entry, "damage", 0), fullHp), {470, 17}, 20, COLOR_GREEN));
    rows.push_back(std::move(row));
  }
  // Both headings hang on `own`: with an entry they show rank and damage, without one they fall
  // back to their own two texts.
  const std::string left = own ? ctx_.text("GFL_bossRank_3") + std::to_string(*own + 1) : ctx_.text("GFL_bossRank_1");
  const std::string right =
      own ? ctx_.text("GFL_bossRank_4") + jsonx::textOrNumber(list[*own], "damage") : ctx_.text("GFL_bossRank_2");
  content->addChild(leftLabel(left, {20, 664}, 22, COLOR_GREEN));
  content->addChild(leftLabel(right, {320, 664}, 22, COLOR_GREEN));
  auto strip = std::make_unique<engine::Scale9Sprite>("board_guildthings.png", engine::Insets(10));
  strip->setPreferredSize({590, 40});
  strip->setPosition({300, 626});
  content->addChild(std::move(strip));
  content->addChild(CreateCommonLabel(ctx_.text("GFL_bossRank_5"), engine::Vec2(300, 626), 22, COLOR_YELLOW));
  // The row area is 580 high from 22, so it ends at 602, just below the title strip, which is 40
  // high around 626 and starts at 606.
  auto holder = std::make_unique<engine::Node>();
  holder->setContentSize({600, 580});
  holder->setPosition({0, 22});
  fillRowList(*content->addChild(std::move(holder)), std::move(rows), kDamagePitch, kDamageTrim);
  auto close = CreateCommonButton(
      "Event_btn_01.png", engine::Vec2(300, -38), engine::Size(144, 50), [](engine::Button& b) { closePopupOf(b); },
      ButtonTitle{ctx_.text("button_close")});
  close->setName("popup_close");
  // The raw pointer is taken while `content` is still held here; moving `content` into the popup
  // passes on ownership without moving the button, so the pointer stays good for setBackButton.
  // The popup may come back null and is tested first.
  engine::Button* closeButton = content->addChild(std::move(close));
  if (PopupRoot* root = CommonCreatePopupMax(std::string("bossdamage"), std::move(content), true))
    root->setBackButton(closeButton);
}
