/*
 * Runs a prize wheel: it draws the prizes and the spins left, sends one or ten spins, turns the
 * pointer to the slot the answer names and then tells the gains. setZhuanAct fills the panel from
 * the activity's record. spin applies an accepted answer to the player and the record at once,
 * then hands over to turnTo for the animation, or straight to turned when no slot fits. turned
 * unlocks the buttons, shows the notes and refills a panel still on show. `turning_` holds off new
 * spins from turnTo until turned.
 */
#include "events/charge/turntable/zhuan_panel.h"

#include <cmath>
#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/scene/actions.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

ZhuanPanel::ZhuanPanel() {
  bindMember("mActZhuan", mActZhuan);
  bindMember("pic_Title_ActZhuan", pic_Title_ActZhuan);
  bindMember("lb_fkzzz_time", lb_fkzzz_time);
  bindMember("lb_fkzzz_timenub", lb_fkzzz_timenub);
  bindMember("mActZhuanDesc1", mActZhuanDesc1);
  bindMember("mActZhuanDesc2", mActZhuanDesc2);
  bindMember("mActZhuanDesc3", mActZhuanDesc3);
  // Slots are named from 1 in the layout and indexed from 0 here: `mActZhuanItem1` is
  // mActZhuanItem[0].
  for (int i = 0; i < kWheelPrizes; ++i) bindMember("mActZhuanItem" + std::to_string(i + 1), mActZhuanItem[i]);
  bindMember("mActZhuanZhen", mActZhuanZhen);
  bindMember("btZhuanpan1", btZhuanpan1);
  bindMember("btZhuanpan10", btZhuanpan10);
  bindMember("mActZhuanBack", mActZhuanBack);
  bindMember("mActZhuanPay", mActZhuanPay);
  bindHandler("onZhuanpanClick", &ZhuanPanel::onZhuanpanClick);
  bindHandler("onZhuanpanClick10", &ZhuanPanel::onZhuanpanClick10);
  bindHandler("onActZhuanBack", &ZhuanPanel::onActZhuanBack);
  bindHandler("onActZhuanPay", &ZhuanPanel::onActZhuanPay);
  bindHandler("onActZhuanHelp", &ZhuanPanel::onActZhuanHelp);
}

ActivityPanel ZhuanPanel::make(const ActivityPanelContext& context, ChargeDeps deps) {
  auto object = std::make_unique<ZhuanPanel>();
  ZhuanPanel* self = object.get();
  self->deps_ = std::move(deps);
  self->context_ = context;
  loadChargeSheets();
  // The last argument receives the layout's timelines; setZhuanAct plays the opening one from
  // there and does without it if the pointer is null.
  ActivityPanel panel = layoutPanel(context, std::move(object), "events/charge/turntable/ActZhuan",
                                    &ZhuanPanel::setZhuanAct, &self->timelines_);
  if (!panel.object) return panel;
  // The fixed captions and the spins line's colour, once.
  self->mActZhuanDesc3->setColor(COLOR_GREEN);
  self->mActZhuanPay->setTitle(engine::Button::State::Normal, uiText("GAL_actDescDetail_3"));
  self->btZhuanpan1->setTitle(engine::Button::State::Normal, uiText("GAL_zhuan_button1"));
  self->btZhuanpan10->setTitle(engine::Button::State::Normal, uiText("GAL_zhuan_button10"));
  self->mActZhuanBack->setTitle(engine::Button::State::Normal, uiText("button_back"));
  return panel;
}

void ZhuanPanel::setZhuanAct() {
  // The wheel comes in as the panel opens (not at the refills while it shows), and the home screen's more-menu
  // closes.
  if (!mActZhuan->isVisible() && timelines_) timelines_->play(kOpeningTimeline);
  if (deps_.closeHomeMore) deps_.closeHomeMore();
  // Must come after the opening test above, which reads the visibility from before this filling.
  mActZhuan->setVisible(true);
  layActTitle(*pic_Title_ActZhuan, ACT_KIND_ZHUAN);
  setCaptionAndValue(lb_fkzzz_time, uiText("GAL_remindTime"), lb_fkzzz_timenub,
                     TurnSecendsToDay(secondsLeft(deps_, context_.timerId), 1, uiText));
  const json* rec = record();
  // The conditional yields a temporary copy, whose life the reference extends, so the empty object
  // for a missing record does not dangle.
  const json& r = rec ? *rec : json::object();
  const double left = jsonx::numberOr(r, "left", 0);
  const double count = jsonx::numberOr(r, "count", 0);
  mActZhuanDesc1->setString(uiText("GAL_zhuan_desc2"));
  mActZhuanDesc2->setString(uiText("GAL_zhuan_desc3"));
  // The second figure is the sum of both counters: `left` 3 and `count` 7 read 3/10. Without a
  // record the line reads 0/0.
  mActZhuanDesc3->setString(uiText("GAL_zhuan_desc4") + " " + jsonx::numberText(left) + "/" +
                            jsonx::numberText(left + count));
  // Once per panel: a second build would stack new icons over those already in the slots.
  if (!prizesBuilt_) buildPrizes();
}

void ZhuanPanel::buildPrizes() {
  prizesBuilt_ = true;
  const json* rec = record();
  const json& award = rec ? jsonx::arrayOrEmpty(*rec, "award") : json::array();
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  // Bounded by the list and by the wheel: surplus prizes are dropped, and a short list leaves the
  // last slots empty.
  for (std::size_t i = 0; i < award.size() && i < static_cast<std::size_t>(kWheelPrizes); ++i) {
    const json& prize = award[i];
    // A prize without `prop_id` counts as prop 0, and one without a data row gets grade 0; an icon
    // is placed in either case.
    const json id = jsonx::member(prize, "prop_id") ? prize["prop_id"] : json(0);
    const json* row = data ? data->getPropDataTable(id) : nullptr;
    const int grade = row ? jsonx::integerOr<int>(*row, "color", 0) : 0;
    auto icon = BagItem::create();
    icon->setItemBack(std::string("board_baseboard.png"));
    icon->setItemSprite(propFrameName(id));
    // Qualities count from 1 (1 grey, 2 green, ...).
    icon->setItemOutLine(std::string(frameIconForQuality(grade)));
    icon->setItemCount(jsonx::numberOr(prize, "num", 0));
    icon->setScale(0.7f);
    // The position is worked out from the slot's own size because the icon becomes the slot's
    // child.
    icon->setPosition(Pos(mActZhuanItem[i]->getContentSize()));
    mActZhuanItem[i]->addChild(std::move(icon));
  }
}

void ZhuanPanel::onZhuanpanClick(engine::Node&) { spin(1); }
void ZhuanPanel::onZhuanpanClick10(engine::Node&) { spin(10); }

void ZhuanPanel::spin(int times) {
  const json* rec = record();
  // Returns without a note while the pointer turns, without a record, once the time has run out or
  // with too few spins: with 7 left, a single spin goes out but ten do not.
  if (turning_ || !rec || secondsLeft(deps_, context_.timerId) <= 0 || jsonx::numberOr(*rec, "left", 0) < times) return;
  engine::LifetimeToken alive = life_.token();
  HttpSend(times == 10 ? "activity/lotteryTen" : "activity/lottery", {}, [this, alive, times](const json& envelope) {
    const Reply reply(envelope);
    if (!alive || !reply.succeeded()) return;
    // A spin whose prizes cannot be read turns nothing and changes nothing.
    UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
    // A single spin carries its gains in `item`, ten spins in `items`. The endpoint, the check and
    // the copy below must follow the same `times`.
    ReplyChanges changes(reply, times == 10 ? "activity/lotteryTen" : "activity/lottery");
    if (!changes.gains(times == 10 ? "items" : "item").ok() || !info) return;
    const json gains = reply.array(times == 10 ? "items" : "item");
    // The gains reach the player now and their notes wait for turned, so a panel destroyed during
    // the turn does not cost the player the prizes.
    changes.apply(*info);
    // Fetched anew, since the pointer read before the request may be stale by now.
    json* r = record();
    if (r) {
      // Each counter is overwritten only when the answer has it as a number, so a partial answer
      // keeps the old value of the other. Both come before IsZhuanCanReward, which reads this
      // record.
      if (jsonx::number(reply.payload(), "count")) (*r)["count"] = reply.payload()["count"];
      if (jsonx::number(reply.payload(), "left")) (*r)["left"] = reply.payload()["left"];
      if (ActivityRegistry* reg = registryOf(deps_)) reg->claimed(ACT_KIND_ZHUAN, IsZhuanCanReward(*r));
    }
    const int idx = reply.integerOr<int>("idx", 0);
    if (!wheelHolds(idx)) {
      // No slot holds that prize: the gains are told at once and the pointer stays where it is.
      turned(gains);
      return;
    }
    turnTo(idx, gains);
  });
}

void ZhuanPanel::turnTo(int idx, json gains) {
  // Worked out from the pointer's present rotation, because rotateBy adds to it: the pointer is
  // not reset between spins and starts where the last turn stopped.
  const WheelTurn turn = wheelTurn(mActZhuanZhen->getRotation(), idx);
  turning_ = true;
  // Both spin buttons and the way back are locked during the turn; turned has to unlock the same
  // three.
  for (engine::Button* b : {btZhuanpan1, btZhuanpan10, mActZhuanBack}) b->setEnabled(false);
  engine::LifetimeToken alive = life_.token();
  std::vector<engine::FiniteActionPtr> steps;
  // `angle` and `seconds` run in parallel, one pair a step, played in order.
  for (std::size_t i = 0; i < turn.angle.size(); ++i)
    steps.push_back(engine::rotateBy(static_cast<float>(turn.seconds[i]), static_cast<float>(turn.angle[i])));
  // Last in the sequence, so that the gains are told once the pointer has stopped. The closure
  // owns them, as the answer is gone by then.
  steps.push_back(engine::callFunc([this, alive, gains = std::move(gains)] {
    if (alive) turned(gains);
  }));
  mActZhuanZhen->runAction(engine::sequence(std::move(steps)));
}

// The node's own flag is not enough: getVisibleRecur is asked as well, and the selected tab must
// be this activity's position. Without `showTag` the tag counts as 0.
bool ZhuanPanel::onShow() const {
  ActivityRegistry* reg = registryOf(deps_);
  const int tag = deps_.showTag ? deps_.showTag() : 0;
  return mActZhuan->isVisible() && getVisibleRecur(mActZhuan) && reg && tag == reg->position(ACT_KIND_ZHUAN);
}

// Adds up entries of the same `prop_id` at the place of the first: 2 of prop 5, 1 of prop 7 and 1
// of prop 5 give 3 of prop 5, then 1 of prop 7. It works on copies and leaves the input unchanged;
// a non-array gives an empty array.
json sameGainsJoined(const json& gains) {
  json joined = json::array();
  if (!gains.is_array()) return joined;
  // Equipment (a record with attributes) is told piece by piece.
  auto single = [](const json& g) {
    // An entry can be joined if it is an object with a numeric `prop_id` and its `obj`, if there
    // is one, has no `attr`.
    const json* obj = g.is_object() ? jsonx::member(g, "obj") : nullptr;
    return g.is_object() && !(obj && jsonx::present(*obj, "attr")) && jsonx::number(g, "prop_id");
  };
  for (const json& g : gains) {
    json* same = nullptr;
    if (single(g))
      for (json& j : joined)
        if (single(j) && jsonx::number(j, "prop_id") == jsonx::number(g, "prop_id")) {
          // Points into `joined`. An append happens only when no match was found, so the array
          // cannot grow while this pointer is in use.
          same = &j;
          break;
        }
    if (same)
      (*same)["num"] = jsonx::numberOr(*same, "num", 0) + jsonx::numberOr(g, "num", 0);
    else
      joined.push_back(g);
  }
  return joined;
}

// Also reached straight from spin, without a turn before it, when no slot holds the prize.
void ZhuanPanel::turned(const json& gains) {
  turning_ = false;
  for (engine::Button* b : {btZhuanpan1, btZhuanpan10, mActZhuanBack}) b->setEnabled(true);
  // Ten spins draw some prizes more than once: one note a prize, not ten notes piled over the wheel.
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) info->addPropNote(sameGainsJoined(gains));
  // setZhuanAct makes the panel visible, so a refill after the player left the tab would bring it
  // back. Here it is visible already, so the opening timeline is not replayed.
  if (onShow()) setZhuanAct();
}

void ZhuanPanel::onActZhuanBack(engine::Node&) {
  // The panel does not hide itself here; without the callback the button does nothing.
  if (context_.resetActLayer) context_.resetActLayer();
}

void ZhuanPanel::onActZhuanPay(engine::Node&) { openStore(deps_); }

void ZhuanPanel::onActZhuanHelp(engine::Node&) {
  if (deps_.help) deps_.help();
}
