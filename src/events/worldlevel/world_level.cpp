/*
 * Runs the panel that grants experience to a player far enough behind the world level. The filler
 * setPayLevel shows it and asks for the world level and the last claim time; redraw turns these
 * into the bonus, the collected hours and the prices, and stores what the claim needs. A button
 * goes through claim, which has paid choices confirmed, to send, which checks again and posts. An
 * accepted reply ends in claimed, which updates the player and asks for the new wait.
 */
#include "events/worldlevel/world_level.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "events/tab/act_helpers.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

// The bonus in percent grows with the square of the levels beyond REWARD_LEVEL, rounded up: 1
// level over gives 1, 5 over give 25 / 6, so 5. The negated comparison also sends a lag that is
// not a number to 0.
double worldLevelBonus(double lag) {
  if (!(lag > REWARD_LEVEL)) return 0;
  const double over = lag - REWARD_LEVEL;
  return std::ceil(over * over / 6);
}

// Splits the time since the last claim into two cases. From one full hour on, the whole hours
// count, up to kActLevelMostHours, so two and a half hours count as 2 if the cap allows. Before
// that the result is a wait for the rest of the hour. A lag too small leaves the hours at their
// default without reporting a wait.
WorldLevelWait worldLevelWait(double elapsed, double lag) {
  WorldLevelWait w;
  if (elapsed >= kActLevelHour) {
    if (lag > REWARD_LEVEL) w.hours = std::min(std::floor(elapsed / kActLevelHour), kActLevelMostHours);
    return w;
  }
  w.waiting = true;
  // A claim time ahead of the server clock makes `elapsed` negative; counting it as 0 keeps the
  // wait within one hour.
  w.waitLeft = kActLevelHour - std::max(elapsed, 0.0);
  return w;
}

// With 250 of 1000 the bar stands at 25. A missing row or a span of 0 shows a full bar, which also
// avoids the division by zero.
double worldLevelBarPercent(double exp, const json* expRow) {
  const double span = expRow ? jsonx::numberOr(*expRow, "exp", 0) : 0;
  if (!(span > 0)) return 100;
  return std::clamp(exp / span * 100, 0.0, 100.0);
}

namespace {

// One centred line of coloured segments, each a label in its colour. The labels stand side by side by their
// measured widths, which leave out a blank at either end, so blanks go in as no-break spaces.
std::unique_ptr<engine::Node> colouredLine(const std::vector<ColorSegment>& segments) {
  std::vector<std::unique_ptr<engine::Node>> labels;
  for (const ColorSegment& s : segments) {
    if (s.str.empty()) continue;
    std::string text;
    // Going byte by byte is fine for UTF-8 text, as the byte of a blank never occurs inside a
    // multi-byte character.
    for (char ch : s.str) text += ch == ' ' ? std::string("\xC2\xA0") : std::string(1, ch);
    auto label = CreateCommonLabel(text, std::nullopt, FontSize2, s.color);
    label->enableOutline({20, 14, 8, 255});
    labels.push_back(std::move(label));
  }
  return CreateMultiTextLine(std::move(labels));
}

}  // namespace

// The names are bound here because make loads the layout only after construction. The other
// methods use most of these pointers without a check, so each name must exist in the layout.
WorldLevelPanel::WorldLevelPanel() {
  bindMember("mActLevel", mActLevel);
  bindMember("pic_Title_ActLevel", pic_Title_ActLevel);
  bindMember("lb_thewordlv_dec1", lb_thewordlv_dec1);
  bindMember("lb_thewordlv_dec2", lb_thewordlv_dec2);
  bindMember("mActLevelDesc1", mActLevelDesc1);
  bindMember("mActLevelDesc2", mActLevelDesc2);
  bindMember("mActLevelDesc3", mActLevelDesc3);
  bindMember("mActLevelDesc4", mActLevelDesc4);
  bindMember("mActLevelDesc5", mActLevelDesc5);
  bindMember("mActLevelDesc6", mActLevelDesc6);
  bindMember("mActLevelTime", mActLevelTime);
  bindMember("mActLevelExp", mActLevelExp);
  bindMember("mActLevelHour", mActLevelHour);
  bindMember("mActLevelAdd", mActLevelAdd);
  bindMember("mActLevelCost1", mActLevelCost1);
  bindMember("mActLevelCost2", mActLevelCost2);
  bindMember("mActLevelBar", mActLevelBar);
  bindMember("layerActLevelDesc", layerActLevelDesc);
  bindMember("lbActLevelButton1", lbActLevelButton1);
  bindMember("lbActLevelButton2", lbActLevelButton2);
  bindMember("lbActLevelButton3", lbActLevelButton3);
  bindMember("lbActLevelMore", lbActLevelMore);
  bindMember("lbActLevelBack", lbActLevelBack);
  bindHandler("onWorleLevelReward", &WorldLevelPanel::onWorleLevelReward);
  bindHandler("onActLevelMore", &WorldLevelPanel::onActLevelMore);
  bindHandler("onActLevelBack", &WorldLevelPanel::onActLevelBack);
  bindHandler("onActLevelHelp", &WorldLevelPanel::onActLevelHelp);
}

// The raw pointer is taken before the object is moved into layoutPanel and stays good because the
// object itself does not move. The fixed texts need the loaded labels, so they are written only
// when the panel came back with its object.
ActivityPanel WorldLevelPanel::make(const ActivityPanelContext& context, WorldLevelDeps deps) {
  auto object = std::make_unique<WorldLevelPanel>();
  WorldLevelPanel* self = object.get();
  self->deps_ = std::move(deps);
  self->context_ = context;
  ActivityPanel panel =
      layoutPanel(context, std::move(object), "events/worldlevel/ActLevel", &WorldLevelPanel::setPayLevel);
  if (panel.object) self->setFixedTexts();
  return panel;
}

void WorldLevelPanel::setFixedTexts() {
  lb_thewordlv_dec1->setString(uiText("GAL_level_desc1"));
  lb_thewordlv_dec2->setString(uiText("GAL_level_desc2"));
  mActLevelDesc1->setString(uiText("GAL_level_desc10"));
  mActLevelDesc1->setColor(COLOR_GREEN);
  const std::pair<engine::Label*, const char*> fixed[] = {{mActLevelDesc2, "GAL_level_desc3"},
                                                          {mActLevelDesc3, "GAL_level_desc4"},
                                                          {mActLevelDesc4, "GAL_level_desc5"},
                                                          {mActLevelDesc5, "GAL_level_desc6"},
                                                          {mActLevelDesc6, "GAL_level_desc8"},
                                                          {lbActLevelButton1, "GAL_level_button1"},
                                                          {lbActLevelButton2, "GAL_level_button2"},
                                                          {lbActLevelButton3, "GAL_level_button3"},
                                                          {lbActLevelBack, "button_back"}};
  for (const auto& [label, key] : fixed) label->setString(uiText(key));
  lbActLevelMore->setString(uiTitleText("lbMainBtnMoreTtitle"));
  // These figures depend on the server's answer, so they stay blank until redraw fills them.
  for (engine::Label* l : {mActLevelExp, mActLevelHour, mActLevelAdd}) {
    l->setString("");
    l->setColor(COLOR_GREEN);
  }
  for (engine::Label* l : {mActLevelTime, mActLevelCost1, mActLevelCost2}) l->setString("");
}

json* WorldLevelPanel::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

double WorldLevelPanel::level() const {
  const json* me = self();
  return me ? jsonx::numberOr(*me, "level", 0) : 0;
}

// Without a clock this is 0, which claimAllowed takes as a wait that is over.
double WorldLevelPanel::timerLeft() const {
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  return clock ? clock->getTimeById(context_.timerId) : 0;
}

// Runs at every opening and again after a claim. The panel is visible at once with its previous
// figures, and the reply then redraws it. The lifetime token goes with the request because the
// callback uses this object.
void WorldLevelPanel::setPayLevel() {
  if (!mActLevel) return;
  mActLevel->setVisible(true);
  layActTitle(*pic_Title_ActLevel, ACT_KIND_LEVEL);
  fetchPayload("activity/exp", {}, life_.token(), [this](const json& payload) {
    // Each value is taken only as a number; a missing one keeps what the panel last heard.
    if (const auto world = jsonx::number(payload, "world_level")) ActWorldLevel = *world;
    if (const auto claimedAt = jsonx::number(payload, "get_time")) getTime = *claimedAt;
    redraw();
  });
}

// Works from the stored world level and claim time and the current clock, without a request, so
// the reply and the timer can both call it. A missing hourly rate is drawn as 0 here, while
// claimAllowed refuses it.
void WorldLevelPanel::redraw() {
  const std::optional<double> rate = deps_.expPerHour ? deps_.expPerHour() : std::nullopt;
  const double perHour = rate.value_or(0);
  const double lag = ActWorldLevel - level();
  bonus = worldLevelBonus(lag);
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  const double elapsed = (clock ? clock->serverTime() : 0) - getTime;
  const WorldLevelWait wait = worldLevelWait(elapsed, lag);
  // mActLevelDesc5 has two uses: a centred message once the hour is over, shown only with enough
  // lag, and during the wait a caption anchored at its right edge beside the countdown. Both
  // branches set text, anchor and visibility, as the other may have run before.
  if (!wait.waiting) {
    mActLevelDesc5->setVisible(lag > REWARD_LEVEL);
    mActLevelDesc5->setString(uiText("GAL_level_desc11"));
    mActLevelDesc5->setAnchorPoint({0.5f, 0.5f});
    mActLevelTime->setString("");
  } else {
    mActLevelDesc5->setVisible(true);
    mActLevelDesc5->setString(uiText("GAL_level_desc6"));
    mActLevelDesc5->setAnchorPoint({1, 0.5f});
    // The countdown runs under the activity's own timer id, the one timerLeft reads, so a claim is
    // refused while it lasts.
    if (clock && context_.timerId) {
      engine::LifetimeToken alive = life_.token();
      clock->setTimeInfo(
          context_.timerId, wait.waitLeft, TimeDown::LabelRef(mActLevelTime),
          [this, alive] {
            // The token is tested first, since mActLevel is a member and cannot be read once the
            // panel is gone. A hidden panel is left alone; its next opening redraws it.
            if (alive && mActLevel && mActLevel->isVisible()) redraw();
          },
          TimeDown::MM_SS);
    }
    SetDownTimeForLabel(mActLevelTime, wait.waitLeft, TimeDown::MM_SS);
  }
  // Kept for the prices below and for the claim, which reads this value and does not work the
  // hours out again.
  ActLevelRewardHour = wait.hours;
  mActLevelDesc1->setString(uiText("GAL_level_desc10") + jsonx::numberText(ActWorldLevel));
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  const json* row = data ? data->getTableRow("exp", level()) : nullptr;
  const json* me = self();
  const double exp = me ? jsonx::numberOr(*me, "exp", 0) : 0;
  // What is still missing for the next level: 1000 needed and 250 held show 750. Experience above
  // the span shows 0, not a negative number.
  mActLevelExp->setString(jsonx::numberText(std::max(0.0, (row ? jsonx::numberOr(*row, "exp", 0) : 0) - exp)));
  mActLevelBar->setPercentage(static_cast<float>(worldLevelBarPercent(exp, row)));
  mActLevelHour->setString(formatTextOf(uiText("GBLa_fastBttl_7"), perHour));
  mActLevelAdd->setString(jsonx::numberText(bonus) + "%");
  mActLevelCost1->setString(jsonx::numberText(ACT_LEVEL_COST1 * ActLevelRewardHour));
  mActLevelCost2->setString(jsonx::numberText(ACT_LEVEL_COST2 * ActLevelRewardHour));

  // Every redraw adds two new lines, so the previous ones must go first or they would pile up.
  layerActLevelDesc->removeAllChildren();
  const engine::Size area = layerActLevelDesc->getContentSize();
  // The distance is written without its sign: a player of level 53 in a world of level 50 reads 3.
  auto mine = colouredLine(CreateCommonColorLabel(
      uiText("GAL_level_mylevel1"),
      {{"{#level}", jsonx::numberText(level())}, {"{#worldworld}", jsonx::numberText(std::fabs(lag))}}));
  mine->setPosition(Pos(area, 0.5, 0.74));
  layerActLevelDesc->addChild(std::move(mine));
  // The hourly gain is rounded down before it is multiplied by the hours. A rate of 1250 with a
  // bonus of 5 gives 62.5, so 62, and three hours show 186, not 187.
  const double gain = std::floor(perHour * bonus / 100) * ActLevelRewardHour;
  auto reward = colouredLine(CreateCommonColorLabel(
      uiText("GAL_level_reward1"),
      {{"{#time}", jsonx::numberText(ActLevelRewardHour)}, {"{#exp}", jsonx::numberText(gain)}}));
  reward->setPosition(Pos(area, 0.5, 0.26));
  reward->setScale(1.1f);
  layerActLevelDesc->addChild(std::move(reward));
}

// Tests the hours and world level stored by the last redraw against the level, rate, registry and
// timer read now, so a level gained since then already counts. Position 0 means the activity is
// not in the registry. A refusal shows its note here, so callers only have to return.
bool WorldLevelPanel::claimAllowed() const {
  const std::optional<double> rate = deps_.expPerHour ? deps_.expPerHour() : std::nullopt;
  ActivityRegistry* reg = deps_.registry ? deps_.registry() : nullptr;
  const bool refused = !rate || *rate == 0 || ActLevelRewardHour == 0 || ActWorldLevel - level() <= REWARD_LEVEL ||
                       !reg || reg->position(ACT_KIND_LEVEL) == 0 || timerLeft() > 0;
  if (refused) CommonNote(uiText("GAL_level_desc9"));
  return !refused;
}

void WorldLevelPanel::onWorleLevelReward(engine::Node& sender) { claim(sender.getTag()); }

// Tag 1 is the free claim, 2 pays gold and 3 pays cash; other tags are ignored. Checking before
// the popup spares the player a question whose answer would be refused.
void WorldLevelPanel::claim(int tag) {
  if (tag < 1 || tag > 3) return;
  if (!claimAllowed()) return;
  if (tag == 1) {
    send(tag);
    return;
  }
  // Used only for the question's text; send compares the balance with the price as it stands at
  // that moment.
  const double cost = (tag == 2 ? ACT_LEVEL_COST1 : ACT_LEVEL_COST2) * ActLevelRewardHour;
  const std::string text = formatTextOf(uiText(tag == 2 ? "GAL_level_sure_gold" : "GAL_level_sure_cash"), cost);
  auto label = CreateCommonLabel(text, std::nullopt, FontSize3, std::nullopt, std::nullopt, engine::Size(455, 160),
                                 engine::HAlign::Center, engine::VAlign::Center);
  // The answer comes later, when the panel may already be gone, so the popup's callback carries
  // the token.
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("prompt", std::move(label), [this, alive, tag] {
    if (alive) send(tag);
  });
}

// Repeats the check because time, level or registry may have changed while the question was open.
// A balance equal to the price is enough, and a missing player is treated like one who cannot pay.
// Nothing is deducted here; the reply brings the spend.
void WorldLevelPanel::send(int tag) {
  if (!claimAllowed()) return;
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (tag == 2 && (!info || info->getGold() < ACT_LEVEL_COST1 * ActLevelRewardHour)) {
    if (deps_.CommonGoldNeed) deps_.CommonGoldNeed();
    return;
  }
  if (tag == 3 && (!info || info->getCash() < ACT_LEVEL_COST2 * ActLevelRewardHour)) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/getexp", {"etype=" + std::to_string(tag)}, [this, alive](const json& reply) {
    if (alive && Reply(reply).succeeded()) claimed(reply);
  });
}

// The reply is checked in full before anything is written: without an expinfo object, or without a
// player, the method returns and neither experience nor currency changes.
void WorldLevelPanel::claimed(const json& envelope) {
  const Reply reply(envelope);
  // The experience and its price go in together: the free claim names no spend, the paid ones one.
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  ReplyChanges changes(reply, "activity/getexp");
  if (!changes.require("expinfo", ReplyField::Object).spendEntry(ReplyNeed::Optional).ok() || !info) return;
  if (deps_.SetUserLevelInfo) deps_.SetUserLevelInfo(reply.object("expinfo"));
  changes.apply(*info);
  // The panel asks for its new wait only while it is on show; the next opening asks anyway.
  if (mActLevel && mActLevel->isVisible()) setPayLevel();
  // The gain comes from the reply, not from the figure redraw showed, and a reply without it gives
  // no note.
  if (const auto exp = reply.number("exp")) CommonNote(uiText("lan_exp") + "+" + jsonx::numberText(*exp));
}

void WorldLevelPanel::onActLevelMore(engine::Node&) {
  if (deps_.sendRoleList) deps_.sendRoleList(4);
}

// Leaves the hiding to the reset, which covers mActLevel by its name in kActPanelNodes.
void WorldLevelPanel::onActLevelBack(engine::Node&) {
  if (context_.resetActLayer) context_.resetActLayer();
}

void WorldLevelPanel::onActLevelHelp(engine::Node&) {
  if (deps_.help) deps_.help();
}
