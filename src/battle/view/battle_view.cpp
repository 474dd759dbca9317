/*
 * Builds the battle view out of a layout and then acts as the screen that the battle loop writes
 * to. CommonBattleLayerInit has to run first: it fills the bound widget pointers, creates the loop
 * and sets up the log, and the handlers rely on all of these. After that, log entries flow through
 * AddDescContent, which keeps one running position for the whole log, and statistics flow through
 * SetFightData, which remembers the last values to colour the next ones. The player record is read
 * through selfRecord on each use, because the loop can replace the one the host supplied.
 */
#include "battle/view/battle_view.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr engine::Color3 kNextLevelColour{150, 230, 221};
// One format per statistics row. Rows 5 and 6 start with the format of row 1; SetFightData
// replaces the entries for rows 4 to 6 on certain activity days.
constexpr const char* kFormatKeys[6] = {"GBLa_fastBttl_7",  "GBLa_fastBttl_8", "GBLa_fastBttl_9",
                                        "GBLa_fastBttl_10", "GBLa_fastBttl_7", "GBLa_fastBttl_7"};

// The writer holds only a weak handle, because the label may be trimmed from the log while a
// countdown still owns the writer. A write after that does nothing.
CountLabel writerOf(engine::Label* label) {
  engine::WeakHandle<engine::Label> handle(label);
  return [handle](const std::string& text) {
    if (handle) handle->setString(text);
  };
}

constexpr float kFightAreaStepsPerSecond = 15;

}  // namespace

// Ties layout names to members, so a name here must match the one in the layout. The row names
// count from 1 and the arrays from 0: "mFightDesc1" is mFightDesc[0]. The pointers stay null until
// CommonBattleLayerInit loads the layout.
BattleView::BattleView(FightTexts texts, BattleLinks links, engine::LifetimeToken runToken)
    : texts_(std::move(texts)), runToken_(std::move(runToken)), links_(std::move(links)) {
  bindMember("mFightLayer", mFightLayer);
  bindMember("mBattleDescScrollLayer", mBattleDescScrollLayer);
  bindMember("mBattleMapName", mBattleMapName);
  bindMember("mNextFightLabel", mNextFightLabel);
  bindMember("mSpBtnTalkout", mSpBtnTalkout);
  bindMember("fight_map", fight_map);
  bindMember("mBattleMapLabel", mBattleMapLabel);
  bindMember("mFightBossLabel", mFightBossLabel);
  bindMember("mBattleSetLabel", mBattleSetLabel);
  bindMember("mBattleQuickLabel", mBattleQuickLabel);
  bindMember("mFightDataRows", mFightDataRows);
  bindMember("mFightDesc7", mFightDesc7);
  for (int i = 0; i < 6; ++i) {
    bindMember("mFightDesc" + std::to_string(i + 1), mFightDesc[i]);
    bindMember("mFightData" + std::to_string(i + 1), mFightData[i]);
  }
}

BattleView::~BattleView() = default;

// A call without a battle layer returns before setUp_ is set, so the set-up can still be done
// later with a complete host.
void BattleView::CommonBattleLayerInit(const BattleViewHost& host) {
  if (setUp_ || !host.battleLayer) return;
  setUp_ = true;
  host_ = host;
  engine::SpriteFrameCache::instance().loadSheet("MonsterIcon");
  engine::SpriteFrameCache::instance().loadSheet("MapIcon");
  engine::SpriteFrameCache::instance().loadSheet("BattleIcon");

  engine::LayoutResult layout = engine::loadLayout("battle/view/BattleView", *this);
  host.battleLayer->addChild(std::move(layout.root), -1);
  // What moves in the fight area (the rising numbers, a hit's shake and sparks, the fight's opening words) moves
  // a few pixels at a time for a second or so after each step of the fight: it steps on the decorations' grid at
  // a rate of its own, so a step of the fight is drawn in about fifteen frames, not in a second of every frame.
  mFightLayer->setAmbientRate(kFightAreaStepsPerSecond);

  // The chat button takes the place and size of its place holder.
  if (engine::Node* parent = mSpBtnTalkout->getParent()) {
    // The handler looks up host_.onMainTalk when the button is pressed, so it depends on this view
    // being alive but not on the caller's host object.
    auto talk = CreateCommonButton("button_talkout.png", mSpBtnTalkout->getPosition(), mSpBtnTalkout->getContentSize(),
                                   [this](engine::Button&) {
                                     if (host_.onMainTalk) host_.onMainTalk();
                                   });
    BattleTalkButton_ = parent->addChild(std::move(talk));
    mSpBtnTalkout->removeFromParent();
    // The place holder has just left the tree, so the bound pointer is cleared rather than left
    // dangling.
    mSpBtnTalkout = nullptr;
  }

  mBattleMapLabel->setString(text("GBLa_battleBttn_1"));
  mFightBossLabel->setString(text("GBLa_battleBttn_2"));
  mBattleSetLabel->setString(text("GBLa_battleBttn_3"));
  mBattleQuickLabel->setString(text("GBLa_battleBttn_4"));
  if (host.mapButton) CommonMoveLabelUnderBtn(*host.mapButton, *mBattleMapLabel);
  if (host.setButton) CommonMoveLabelUnderBtn(*host.setButton, *mBattleSetLabel);
  if (host.quickButton) CommonMoveLabelUnderBtn(*host.quickButton, *mBattleQuickLabel);

  // The statistics rows live in the frame's panel.
  fightData_ = host.fightDataLayer ? host.fightDataLayer : mFightDataRows;
  // The rows move with their children, so the labels bound in mFightDesc and mFightData stay valid
  // under the new parent. Without a host panel the rows node itself becomes the panel that is
  // shown and hidden.
  if (host.fightDataLayer) host.fightDataLayer->addChild(mFightDataRows->detachFromParent());
  fightData_->setVisible(false);

  // Touches that begin on the battle view stay there, so the stage list beneath does not react.
  SetTouchEventForLayer(*host.battleLayer, [](const engine::Touch&) {});

  // Each value is left-aligned 5 beyond the right edge of its caption, which depends on the
  // caption's text and anchor, so the text must be set first. With x 100, width 80 and anchor 0.5
  // the edge is 100 + 80 * 0.5 = 140 and the value starts at 145.
  for (int i = 0; i < 6; ++i) {
    mFightDesc[i]->setString(text("GBLa_fastBttl_" + std::to_string(i + 1)));
    const engine::Vec2 p = mFightDesc[i]->getPosition();
    const float right = p.x + mFightDesc[i]->getContentSize().width * (1 - mFightDesc[i]->getAnchorPoint().x);
    mFightData[i]->setAnchorPoint({0, 0.5f});
    mFightData[i]->setPosition(right + 5, p.y);
  }
  engine::Node* panel = fightData_;
  SetTouchEventForLayer(*panel, [panel](const engine::Touch&) { panel->setVisible(false); });
  // Puts dashes in the rows until the first real values arrive. The loop does not exist yet, so
  // the activity day comes from the host's record.
  SetFightData(std::nullopt);

  // The loop receives this view as its screen. descLayer_ and descView_ are still null while start
  // runs, so nothing may append to the log from inside it. The title below reads the loop's
  // targets and therefore has to follow.
  loop_ = std::make_unique<BattleLoop>(*this, texts_, links_, runToken_);
  loop_->start(host.userSelfInfo, host.pveInfo);
  BattleDescInit();
  setMapTitle(loop_->targets.NextPvepassId);
  mNextFightLabel->setColor(COLOR_RED);
  mNextFightLabel->setString("");
}

void BattleView::BattleDescInit() {
  // The log is as high as its area in the layout; entries start 5 below its top.
  logHeight_ = mBattleDescScrollLayer->getContentSize().height;
  auto content = std::make_unique<engine::Layer>();
  content->setContentSize({kBattleLogContentWidth, logHeight_});
  // CurrentPosition is the y of the next entry's top edge, measured from the bottom of the
  // content. It counts down as entries are added and goes negative once the log is full.
  CurrentPosition = logHeight_ - 5;
  descView_ = CreateScrollViewByFather(*mBattleDescScrollLayer, std::move(content), {0, 0});
  descView_->setTouchEnabled(false);
  descLayer_ = descView_->getContainer();
}

void BattleView::setFightBackground(const std::string& frame) { fight_map->setSpriteFrame(frame); }

// An entry takes at least 25 of the log, even if its text is lower or empty.
void BattleView::AddDescContent(const LogEntry& entry) {
  auto rich = drawLogEntry(entry, kBattleLogWidth, kLogParchment);
  float height = std::max(rich->getLaidOutSize().height, 25.0f);
  AddDescContent(std::move(rich), height);
}

// Trims before adding, so at most kBattleLogKept entries remain. With a log height of 200 and
// entries of 25, the position starts at 195 and stands at -330 after 21 entries. The next call
// removes 25 at the top, lifts everything to -305 and ends at -330 again.
void BattleView::AddDescContent(std::unique_ptr<engine::Node> content, float height) {
  float gone = 0;
  while (shown_.size() >= kBattleLogKept) {
    gone += shown_.front().second;
    shown_.front().first->removeFromParent();
    shown_.pop_front();
  }
  if (gone > 0) {
    for (auto& [node, h] : shown_) node->setPosition(node->getPosition().x, node->getPosition().y + gone);
    CurrentPosition += gone;
  }
  // Anchoring at the top left makes the node's y its top edge, which both the running position and
  // the visibility test below count on.
  content->setAnchorPoint({0, 1});
  content->setPosition(5, CurrentPosition);
  engine::Node* added = descLayer_->addChild(std::move(content));
  // The layer owns the node and shown_ keeps a plain pointer, so an entry must leave both
  // together, as the trimming above does.
  shown_.push_back({added, height});
  CurrentPosition -= height;
  descLayer_->setContentSize({kBattleLogContentWidth, logHeight_ + std::max(0.0f, -CurrentPosition)});
  // Keeps a margin of 20 under the newest entry. At position -330 the offset is 350, which makes
  // the visible top 200 - 350 = -150: an entry whose top is at -155 is shown, one at -130 is
  // hidden.
  const float offset = std::max(0.0f, 20 - CurrentPosition);
  descView_->setContentOffset({0, offset});
  // The log does not scroll by hand: an entry that the newest ones pushed partly over the top edge is left out
  // rather than shown cut through.
  const float visibleTop = logHeight_ - offset;
  for (auto& [node, h] : shown_) node->setVisible(node->getPosition().y <= visibleTop);
}

// The height is measured once, from the first text. Later writes through the returned writer do
// not move the entries below, so the text should keep its number of lines.
CountLabel BattleView::addLogCountLabel(const std::string& text, float fontSize) {
  auto label = std::make_unique<engine::Label>(text, fontSize);
  label->setColor(engine::kWhite);
  engine::Label* raw = label.get();
  raw->setString(text);
  float height = raw->getContentSize().height;
  AddDescContent(std::move(label), height);
  return writerOf(raw);
}

// Removes an earlier countdown first, so only one pair of number and caption is tracked. Both are
// held weakly because FightPlayback::InitFightLayer clears the whole fight layer and may destroy
// them before removeRestCountdown runs.
CountLabel BattleView::showRestCountdown(int seconds) {
  removeRestCountdown();
  auto number = std::make_unique<engine::BitmapLabel>(std::to_string(seconds), "countdown_number");
  number->setFallbackFontSize(40);
  number->setPosition(POS_FIGHT_MIDDLE);
  engine::BitmapLabel* shown = mFightLayer->addChild(std::move(number), 30);
  auto searching = CreateCommonLabel(texts_.khText("battle_value_search"),
                                     POS_FIGHT_DOWN, FontSize4, COLOR_FNT_UserTilte);
  restText_ = engine::WeakHandle<engine::Node>(mFightLayer->addChild(std::move(searching), 30));
  restNumber_ = engine::WeakHandle<engine::Node>(shown);
  engine::WeakHandle<engine::BitmapLabel> handle(shown);
  return [handle](const std::string& text) {
    if (handle) handle->setString(text);
  };
}

void BattleView::removeRestCountdown() {
  if (restNumber_) restNumber_->removeFromParent();
  if (restText_) restText_->removeFromParent();
  restNumber_.reset();
  restText_.reset();
}

json* BattleView::selfRecord() const {
  // Once the loop found the document it waited for, the loop's record is the one to read.
  if (loop_ && loop_->userSelfInfo()) return loop_->userSelfInfo();
  return host_.userSelfInfo;
}

const json* BattleView::activityRecord() const {
  if (host_.userActiveInfo) return host_.userActiveInfo;
  const UserInfo* info = links_.userInfo ? links_.userInfo() : nullptr;
  const json* data = info ? info->data() : nullptr;
  return data ? jsonx::member(*data, "activity") : nullptr;
}

// Up to 8 registered days the day is "regdays" itself; beyond that the activity record's "profit"
// replaces it when it is an integer. So 3 gives 3, 12 with profit 4 gives 4, and 12 without a
// profit stays 12, which selects no special format in SetFightData.
int BattleView::getActivityDay() const {
  const json* self = selfRecord();
  const int regdays = self ? jsonx::integerOr<int>(*self, "regdays", 0) : 0;
  if (const json* activity = regdays > 8 ? activityRecord() : nullptr) {
    if (auto profit = jsonx::integer<int>(*activity, "profit")) return *profit;
  }
  return regdays;
}

void BattleView::SetFightData(const std::optional<FightData>& values) {
  std::string formats[6];
  for (int i = 0; i < 6; ++i) formats[i] = text(kFormatKeys[i]);
  const int day = getActivityDay();
  if (day == 1 || day == 2) formats[3] = text("GBLa_fastBttl_11");
  if (day == 3) formats[5] = text("GBLa_fastBttl_12");
  if (day == 4) formats[4] = text("GBLa_fastBttl_12");

  // Only the labels are reset. The remembered values stay, so the next real values are coloured
  // against the last ones shown before the dashes.
  if (!values) {
    for (engine::Label* l : mFightData) {
      l->setString("--");
      l->setColor(engine::kWhite);
    }
    mFightDesc7->setString("");
    return;
  }
  ExpPerHour = (*values)[4];
  for (int i = 0; i < 6; ++i) {
    const double v = (*values)[i];
    engine::Color3 colour = engine::kWhite;
    // A value shown for the first time, or unchanged, is white. For row 2 the sense is turned
    // round: going from 30 to 25 seconds counts as a rise and is drawn green.
    if (ShowedFightData_[i] && *ShowedFightData_[i] != v) {
      bool rose = v > *ShowedFightData_[i];
      if (i == 1) rose = !rose;  // fewer seconds per fight is better
      colour = rose ? COLOR_GREEN : COLOR_RED;
    }
    mFightData[i]->setColor(colour);
    mFightData[i]->setString(formatTextOf(formats[i], jsonx::numberText(v)));
    ShowedFightData_[i] = v;
  }
  nextLevelLine();
}

// The line is emptied first, so each early return leaves it blank instead of showing an outdated
// estimate.
void BattleView::nextLevelLine() {
  mFightDesc7->setString("");
  const json* self = selfRecord();
  if (!self || !texts_.data() || !ExpPerHour || !(*ExpPerHour > 0)) return;  // no time can be given
  const double level = jsonx::numberOr(*self, "level", 0);
  const json* row = texts_.data()->getTableRow("exp", level);
  if (!row) return;  // the highest level
  const double need = jsonx::numberOr(*row, "exp", 0) - jsonx::numberOr(*self, "exp", 0);
  // Splits the time into days, hours and minutes, each rounded down. 300 experience at 120 an hour
  // is 2.5 hours, shown as 2 hours 30 minutes. 10 at 1200 an hour is half a minute, which would
  // come out as nothing and is raised to 1 minute.
  double hours = need / *ExpPerHour;
  const double days = std::floor(hours / 24);
  hours -= 24 * days;
  double minutes = std::floor((hours - std::floor(hours)) * 60);
  hours = std::floor(hours);
  if (days == 0 && hours == 0 && minutes == 0) minutes = 1;
  MarkupChanges changes = {{"{#level}", jsonx::numberText(level + 1)}, {"{#exp}", jsonx::numberText(need)}};
  std::string key = "GBLa_remindTime_1";
  if (days < 1) {
    key = "GBLa_remindTime_2";
    std::string time;
    if (hours != 0) time += jsonx::numberText(hours) + " " + text("lan_hour") + " ";
    if (minutes != 0) time += jsonx::numberText(minutes) + " " + text("lan_minute") + " ";
    changes.push_back({"{#time}", time});
  }
  mFightDesc7->setString(joinSegments(CreateCommonColorLabel(text(key), changes)));
  // The line is drawn a little smaller than the rows, and smaller still when a long level and experience
  // would carry it past the panel's edges.
  float room = 380;
  if (engine::Node* panel = mFightDesc7->getParent(); panel && panel->getContentSize().width > 40)
    room = panel->getContentSize().width - 20;
  const float width = mFightDesc7->getContentSize().width;
  // With room 380, a text 300 wide keeps the scale 0.8 and one 500 wide gets 380 / 500 = 0.76. An
  // empty text has width 0 and must not be divided by.
  mFightDesc7->setScale(width > 0 ? std::min(0.8f, room / width) : 0.8f);
  mFightDesc7->setColor(kNextLevelColour);
}

void BattleView::hideNextFightLabel() { mNextFightLabel->setVisible(false); }

void BattleView::showNextFight(const std::string& line) {
  mNextFightLabel->setString(line);
  mNextFightLabel->setVisible(true);
}

void BattleView::setMapTitle(int passId) {
  const json* pass = texts_.data() ? texts_.data()->getPass(passId) : nullptr;
  mBattleMapName->setString(pass ? text(jsonx::textOr(*pass, "name")) : std::string());
}

void BattleView::onBattleCount() {
  if (fightData_) fightData_->setVisible(!fightData_->isVisible());
}

// Uncovers the stage map by hiding the whole battle layer; showBattleView is the way back. The
// loop is not stopped here.
void BattleView::onBattleMap() {
  if (host_.battleLayer) host_.battleLayer->setVisible(false);
  if (showTitleStrip) showTitleStrip(true);
}

// Without an attempt left, neither the next-fight line nor the loop's target changes. The loop
// needs no null test further down: selfRecord gives null until the set-up has stored the host, and
// the same set-up call creates the loop.
void BattleView::onBossChoosed(int passId) {
  json* self = selfRecord();
  if (!self || jsonx::numberOr(*self, "boss_num", 0) <= 0) {
    if (links_.BossNumNeed) {
      links_.BossNumNeed(2, passId);
    } else {
      engine::logLine("battle: no boss attempt left, and the offer of attempts is not built");
    }
    return;
  }
  const GameData* data = texts_.data();
  const json* pass = data ? data->getPass(passId) : nullptr;
  const json* boss = pass && data ? data->getMonster(jsonx::numberOr(*pass, "boss", 0)) : nullptr;
  const std::string lead = text("map_desc9");
  // A pass or monster that is not in the data leaves the name out of the note, but the boss fight
  // is queued all the same.
  if (links_.CommonNote) links_.CommonNote(lead + (boss ? text(jsonx::textOr(*boss, "name")) : std::string()), std::nullopt);
  showNextFight(lead + (pass ? text(jsonx::textOr(*pass, "name")) : std::string()));
  loop_->targets.bFightWithBoss = passId;
  showBattleView();
}

void BattleView::showBattleView() {
  if (host_.battleLayer) host_.battleLayer->setVisible(true);
  if (showTitleStrip) showTitleStrip(false);
  if (shownOverMap) shownOverMap();
}
