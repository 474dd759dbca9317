/*
 * Runs the team clash page: a grid of enemy teams, the cooldown between fights, the reward boxes,
 * the reset and the inspiration. UserTeamInfo is the record behind it all: the Set methods draw
 * from it, and replies change it first and then redraw the parts concerned. TeamEnter loads the
 * page, writes the fixed texts once and refreshes the rest; TeamExit drops the page's timer. Enemy
 * popups run a timer of their own, started from the page's remaining time. Callbacks can arrive
 * after the page has gone, so they check the life token, page_ or both.
 */
#include "battle/pvp/clash/team_layer.h"

#include <algorithm>
#include <cmath>

#include "battle/pvp/hub/pvp_hub.h"
#include "battle/pvp/raid/game_team_cell.h"
#include "battle/pvp/raid/group_raid.h"
#include "battle/pvp/raid/group_report.h"
#include "battle/rankings/rank_layer.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr engine::Size kTileSize{119, 136};
constexpr engine::Size kBoxSize{96, 86};
// SetTeamEnemy adds the cover under this tag and onChallenge finds it again by it.
constexpr int kBeatenCoverTag = 20;
// Four rows take 560 and fit the list height of 640 below; five take 700 and make it scroll.
constexpr float kPopupRow = 140;
constexpr engine::Size kPopupList{570, 640};
constexpr engine::Color3 kCooldownWhite{255, 255, 255};

}  // namespace

// Works out what a locked box shows before it can be opened; the gains themselves come from the
// server's reply. For box 4 at level 35 the pills are (3 - 1) * 2 + 1 = 5 of item 100302, the gold
// is 2000 * 4 * 35 = 280000 and the prestige is 100.
std::array<ClashPreviewItem, 3> clashBoxPreview(int box, double level) {
  const double pills = (std::floor(level / 10) - 1) * 2 + 1;
  static constexpr double kPrestige[4] = {10, 30, 50, 100};
  // Box numbers start at 1; the clamp keeps the prestige index b - 1 from falling below 0.
  const int b = std::clamp(box, 1, kTeamBoxCount);
  return {{{b == 4 ? 100302 : 100301, pills},
           {PROP_ID_GOLD, 2000.0 * b * level},
           {PROP_ID_PRESTIGE, kPrestige[b - 1]}}};
}

int clashBeaten(const json& record) {
  // A team counts once, beaten or not, and only the teams the grid shows count: no status the server sends can
  // push the sum past the number of tiles.
  const json& list = jsonx::arrayOrEmpty(record, "list");
  // Statuses 1, 0 and 2 add up to 2, as a status other than 0 counts as one; a record without a
  // list gives 0.
  int beaten = 0;
  for (size_t i = 0; i < list.size() && i < static_cast<size_t>(TEAM_ENEMY_COUNT); ++i)
    beaten += jsonx::numberOr(list[i], "status", 0) != 0 ? 1 : 0;
  return beaten;
}

// Box numbers start at 1 and box n needs 3 * n beaten teams: with 6 beaten, boxes 1 and 2 are
// ready and box 3 is locked. A missing award list means that nothing has been taken.
ClashBox clashBoxState(const json& record, int box, int beaten) {
  const json& award = jsonx::arrayOrEmpty(record, "award");
  const size_t i = static_cast<size_t>(box - 1);
  // Tested before the count, so a box that has been paid out does not turn ready again while its
  // teams still count as beaten.
  if (i < award.size() && jsonx::numberOr(award[i], 0) == 1) return ClashBox::Taken;
  return beaten >= 3 * box ? ClashBox::Ready : ClashBox::Locked;
}

// Gives row and column, both from 1, for tile n of a grid four wide: n = 4 is row 1, column 4; n =
// 5 is row 2, column 1; n = 6 is row 2, column 2.
std::pair<int, int> clashTileCell(int n) {
  const int row = (n + 3) / 4;
  return {row, n - 4 * (row - 1)};
}

// ---- TeamLayer

TeamLayer::TeamLayer() {
  bindMember("mTeamEnemyLayer", mTeamEnemyLayer);
  bindMember("mTeamBoxLayer", mTeamBoxLayer);
  bindMember("mTeamButtonInspire", mTeamButtonInspire);
  bindMember("mTeamButtonReset", mTeamButtonReset);
  // The layout counts from 1 and the array from 0, so mTeamDesc[2] in the code is "mTeamDesc3" in
  // the layout.
  for (int i = 0; i < 7; ++i) bindMember("mTeamDesc" + std::to_string(i + 1), mTeamDesc[i]);
  bindHandler("onTeamResetClick", &TeamLayer::onTeamResetClick);
  bindHandler("onTeamInspireClick", &TeamLayer::onTeamInspireClick);
  bindHandler("onClickTeam_Close", &TeamLayer::onClickTeam_Close);
}

std::string TeamLayer::text(const std::string& key) const { return pvpText(deps_, key); }

// Missing player data reads as 0, so callers need no check of their own.
double TeamLayer::selfNumber(const char* key) const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* self = info ? info->userSelfInfo() : nullptr;
  return self ? jsonx::numberOr(*self, key, 0) : 0;
}

// Asks the running clock and not the record, whose countdown is only the value at the time of the
// reply. No clock, no timer id or a negative rest all give 0, which callers take as ready to
// fight.
double TeamLayer::cooldownLeft() const {
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  return clock && TeamTimerId > 0 ? std::max(0.0, clock->getTimeById(TeamTimerId)) : 0;
}

void TeamLayer::ensurePage() {
  // A page that has been cleaned up counts as gone even while its handle still resolves, and is
  // loaded anew.
  if (page_.get() && !page_.get()->isCleanedUp()) return;
  engine::Node* layer = deps_.frameNode ? deps_.frameNode("mTeamLayer") : nullptr;
  if (!layer) return;
  engine::SpriteFrameCache::instance().loadSheet("Pvp");
  loadRankingSheets();  // portraits, sect icons and row boards
  engine::LayoutResult layout = engine::loadLayout("battle/pvp/clash/TeamLayer", *this);
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root)));
  // The new layout brings new labels and buttons, so TeamLayerInit has to write the fixed texts
  // again.
  bTeamInited = false;
}

void TeamLayer::TeamEnter() {
  if (PvpHub* hub = deps_.hub ? deps_.hub() : nullptr) hub->showModePanel();
  ensurePage();
  // Without a frame layer there is no page, and the bound labels used by the next two calls would
  // not be there.
  if (!page_.get()) return;
  TeamLayerInit();
  RefreshTeamLayer();
}

void TeamLayer::TeamExit() {
  if (TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr) clock->unregister(TeamTimerId);
  // Id 0 means no timer: cooldownLeft then gives 0, and a later SetTeamCountdown registers from 0.
  TeamTimerId = 0;
}

void TeamLayer::TeamLayerInit() {
  // The texts written here do not depend on the record, so one pass per loaded page is enough;
  // RefreshTeamLayer handles whatever changes.
  if (bTeamInited) return;
  bTeamInited = true;
  mTeamDesc[0]->setString(text("team_desc1"));
  mTeamDesc[1]->setString(text("team_desc2"));
  // The label takes one string and one colour, so the coloured segments are joined into plain text
  // and the colour is set afterwards.
  mTeamDesc[3]->setString(
      joinSegments(CreateCommonColorLabel(text("GFL_inspire_2"), {{"{#addnum}", "10"}, {"{#cost}", "20"}})));
  mTeamDesc[3]->setColor(COLOR_CYAN);
  mTeamDesc[4]->setString(text("GFL_inspire_1"));
  mTeamDesc[5]->setColor(COLOR_CYAN);
  mTeamButtonInspire->setTitle(engine::Button::State::Normal, text("GFL_unionBoss_4"));
  mTeamButtonReset->setTitle(engine::Button::State::Normal, text("button_reset"));
}

void TeamLayer::RefreshTeamLayer() {
  if (!page_.get()) return;
  // Later code writes fields by key, which the JSON library refuses on an array, a string or a
  // number. An empty object draws as no teams, locked boxes and no cooldown.
  if (!UserTeamInfo.is_object()) UserTeamInfo = json::object();
  SetTeamEnemy();
  SetTeamCountdown();
  SetTeamBox();
  SetResetLabel();
  SetInspireLabel();
}

void TeamLayer::SetResetLabel() {
  const double limit = deps_.heroGroupLimit ? deps_.heroGroupLimit() : 0;
  // The record counts resets already used: with a limit of 3 and 1 used the label shows 2.
  mTeamDesc[6]->setString(text("team_desc10") + numberText(limit - jsonx::numberOr(UserTeamInfo, "reset", 0)));
}

void TeamLayer::SetInspireLabel() {
  mTeamDesc[5]->setString(" " + numberText(jsonx::numberOr(UserTeamInfo, "inspire", 0)) + "%");
  // Runs again with each new percent, so the number stays next to its caption.
  placeRightOf(*mTeamDesc[4], *mTeamDesc[5], 0);
}

void TeamLayer::SetTeamEnemy() {
  const engine::Size area = mTeamEnemyLayer->getContentSize();
  // Rounds up to whole rows, so a last row that is only partly filled still gets its full height.
  const int rows = (TEAM_ENEMY_COUNT + 3) / 4;
  const engine::Size cell{area.width / 4, area.height / static_cast<float>(rows)};
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(area);
  const json& list = jsonx::arrayOrEmpty(UserTeamInfo, "list");
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  engine::LifetimeToken alive = life_.token();
  for (int n = 1; n <= TEAM_ENEMY_COUNT; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    // An absent or malformed entry leaves its cell empty. The others keep their places, because
    // the position comes from n and not from the number of tiles made.
    if (i >= list.size() || !list[i].is_object()) continue;
    const json& team = list[i];
    const auto [row, column] = clashTileCell(n);
    // Tile 6 sits in row 2, column 2, so its centre is 1.5 cells from the left and 1.5 cells below
    // the top; y grows upward, hence the subtraction from the area's height.
    const engine::Vec2 centre(cell.width * (static_cast<float>(column) - 0.5f),
                              area.height - cell.height * (static_cast<float>(row) - 0.5f));
    // The callback keeps the tile number and not the team, so a tap reads the record as it is
    // then, even after a reply has replaced it.
    auto tile = CreateCommonButton("board_diduim.png", centre, kTileSize, [this, alive, n](engine::Button&) {
      if (alive) onEnemyClicked(n);
    });
    tile->setTag(n);
    tile->setName("teamEnemy" + std::to_string(n));
    tile->setSwallowTouches(false);
    const json& members = jsonx::arrayOrEmpty(team, "team");
    // The first member stands for the team on its tile. The conditional yields a temporary json,
    // which this reference keeps alive to the end of the loop pass; an empty team gives an empty
    // object.
    const json& first = members.empty() ? json::object() : members[0];
    const json* heroRow = data ? data->getRoleDataById(jsonx::numberOr(first, "id", 0)) : nullptr;
    // A hero id without a table row costs the tile its portrait and sect icon only; the level, the
    // cover and the tap remain.
    if (heroRow) {
      const int role = jsonx::integerOr<int>(*heroRow, "role", 0);
      tile->addChild(CreateCommonSprite(rankPortrait(role, jsonx::integerOr<int>(first, "sex", 0)),
                                        engine::Vec2(kTileSize.width / 2, 78), 0.85f),
                     1);
      tile->addChild(CreateCommonSprite("school_icon_" + std::to_string(role) + ".png", engine::Vec2(22, 118)), 2);
    }
    auto level = CreateCommonLabel("Lv." + jsonx::textOrNumber(first, "level"), engine::Vec2(kTileSize.width / 2, 16), 20,
                                   engine::Color3{255, 236, 180});
    level->enableOutline({30, 20, 10, 255});
    tile->addChild(std::move(level), 2);
    // The cover is added to unbeaten teams as well, hidden, so that a win can reveal it by its
    // tag.
    auto cover = CreateCommonSprite("pic_overman.png", Pos(kTileSize));
    cover->setVisible(jsonx::numberOr(team, "status", 0) != 0);
    tile->addChild(std::move(cover), 3, kBeatenCoverTag);
    content->addChild(std::move(tile));
  }
  engine::ScrollView* view = CreateScrollViewByFather(*mTeamEnemyLayer, std::move(content), {0, 0});
  // The three rows fit the area.
  if (view) view->setTouchEnabled(false);
}

// Puts the ready text in the caption's place and hides the caption. SetTeamCountdown undoes each
// of these changes when a new cooldown starts, so a property changed here has to be restored
// there.
void TeamLayer::showReady() {
  mTeamDesc[2]->setString(text("team_desc3"));
  mTeamDesc[2]->setColor(COLOR_GREEN);
  mTeamDesc[2]->setPosition(mTeamDesc[1]->getPosition());
  mTeamDesc[1]->setVisible(false);
}

void TeamLayer::SetTeamCountdown() {
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  const double countdown = jsonx::numberOr(UserTeamInfo, "countdown", 0);
  // A cooldown without a clock could not run down, so it takes the ready path like a countdown of
  // 0.
  if (countdown > 0 && clock) {
    // Set from this record's value every time, so a later cooldown is shown even while an earlier one runs.
    TeamTimerId = clock->registerEntry(TeamTimerId);
    mTeamDesc[1]->setString(text("team_desc2"));
    mTeamDesc[1]->setColor(kCooldownWhite);
    // Shown again because an earlier showReady may have hidden it; colour and position of the time
    // label are reset below for the same reason.
    mTeamDesc[1]->setVisible(true);
    mTeamDesc[2]->setColor(kCooldownWhite);
    placeRightOf(*mTeamDesc[1], *mTeamDesc[2], 5);
    engine::LifetimeToken alive = life_.token();
    clock->setTimeInfo(TeamTimerId, countdown, TimeDown::LabelRef(mTeamDesc[2]),
                       [this, alive] {
                         // The expiry can come after the page was removed, and then the labels
                         // that showReady writes to no longer exist.
                         if (alive && page_.get()) showReady();
                       },
                       TimeDown::MM_SS);
    // Writes the starting time into the label directly, beside handing the label to the clock.
    SetDownTimeForLabel(mTeamDesc[2], countdown, TimeDown::MM_SS);
    return;
  }
  // A timer left from an earlier cooldown would go on writing into the label that now says ready.
  if (clock) clock->unregister(TeamTimerId);
  TeamTimerId = 0;
  showReady();
}

void TeamLayer::SetTeamBox() {
  const int beaten = clashBeaten(UserTeamInfo);
  // The boxes are built from scratch, so a change of state needs no update of the old nodes and
  // names such as "teamBox2" stay single.
  mTeamBoxLayer->removeAllChildren();
  engine::LifetimeToken alive = life_.token();
  for (int i = 1; i <= kTeamBoxCount; ++i) {
    // Puts the boxes at x 90, 230, 370 and so on, 140 apart.
    const engine::Vec2 at(140.0f * static_cast<float>(i) - 50, 50);
    const ClashBox state = clashBoxState(UserTeamInfo, i, beaten);
    // A taken box is a plain picture without a callback, so it can be neither claimed nor
    // previewed.
    if (state == ClashBox::Taken) {
      auto taken = CreateCommonSprite("pic_hfbox1.png", at);
      taken->setTag(i);
      taken->setName("teamBox" + std::to_string(i));
      mTeamBoxLayer->addChild(std::move(taken));
      continue;
    }
    auto box = CreateCommonButton(state == ClashBox::Ready ? "pic_hfbox2.png" : "pic_hfbox3.png", at, kBoxSize,
                                  [this, alive, i, beaten](engine::Button&) {
                                    // The count is fixed when the box is built, so SetTeamBox has
                                    // to run again whenever a team is beaten, as onChallenge does
                                    // after a win.
                                    if (alive) onBoxClicked(i, beaten);
                                  });
    box->setTag(i);
    box->setName("teamBox" + std::to_string(i));
    // The unique_ptr is empty after the move, so the pointer that addChild returns is what the
    // note is attached to.
    engine::Button* placed = mTeamBoxLayer->addChild(std::move(box));
    if (state == ClashBox::Ready && deps_.setButtonNote) deps_.setButtonNote(*placed, {87, 87}, 1);
  }
}

// A tap does one of two things: with enough beaten teams it claims the box from the server,
// otherwise it opens a popup with the preview of the box's contents. The test repeats the
// threshold of clashBoxState.
void TeamLayer::onBoxClicked(int box, int beaten) {
  if (beaten >= 3 * box) {
    engine::LifetimeToken alive = life_.token();
    HttpSend("herogroup/award", {"idx=" + std::to_string(box)}, [this, alive, box](const json& reply) {
      const Reply r(reply);
      // A late reply after the layer's end and a refused claim both leave the record as it was, so
      // the box can still be claimed.
      if (!alive || !r.succeeded()) return;
      // The gains and the box's flag belong together: gains the client cannot read apply neither.
      ReplyChanges changes(r, "herogroup/award");
      if (!changes.gains("item", ReplyNeed::Optional).ok()) return;
      if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
        changes.apply(*info);
        info->addPropNote(r.array("item"));
      }
      const json& payload = r.payload();
      // A list of flags in the reply replaces the held one as a whole; without it only the claimed
      // box is marked.
      if (const json* flags = jsonx::member(payload, "award"); flags && flags->is_array()) {
        UserTeamInfo["award"] = *flags;
      } else {
        // The box the request named is taken, whether or not the reply lists the flags.
        json& held = UserTeamInfo["award"];
        // A record that came without flags gets an array here, which the loop below fills with
        // zeros up to the number of boxes.
        if (!held.is_array()) held = json::array();
        while (held.size() < static_cast<size_t>(kTeamBoxCount)) held.push_back(0);
        // Box 2 sets element 1. The padding before this has made sure that the element exists.
        held[static_cast<size_t>(box - 1)] = 1;
      }
      // The record is updated even when the page is closed; only the drawing is skipped.
      if (page_.get()) SetTeamBox();
    });
    return;
  }
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({560, 340});
  content->setAnchorPoint({0.5f, 0.5f});
  content->addChild(CreateCommonLabel(text("team_desc6"), engine::Vec2(280, 300), FontSize3, EQUIP_COLOR_ARR[3]));
  content->addChild(CreateCommonLabel("+", engine::Vec2(280, 262), FontSize3, COLOR_WHITE));
  const auto items = clashBoxPreview(box, selfNumber("level"));
  for (size_t k = 0; k < items.size(); ++k) {
    const json reward = {{"prop_id", items[k].propId}, {"amount", items[k].amount}};
    // The three items stand at x 140, 280 and 420, centred in the 560 wide popup.
    const engine::Vec2 at(140.0f + 140.0f * static_cast<float>(k), 175);
    std::unique_ptr<engine::Node> icon = deps_.rewardIcon ? deps_.rewardIcon(reward) : nullptr;
    // The fallback draws the item's picture with its amount when the seam is unset or returns no
    // icon.
    if (!icon) {
      icon = CreateCommonSprite("prop_" + std::to_string(items[k].propId) + ".png");
      icon->addChild(CreateCommonLabel(numberText(items[k].amount), engine::Vec2(50, 10), FontSize2));
    }
    icon->setPosition(at);
    content->addChild(std::move(icon));
  }
  auto close = CreateCommonButton("Event_btn_01.png", engine::Vec2(280, 50), {144, 50},
                                  [](engine::Button& b) { closePopupOf(b); },
                                  ButtonTitle{text("button_close"), FontSize6, COLOR_WHITE});
  close->setName("popup_close");
  // Taken before the move, since the popup needs the button afterwards as the one its back action
  // uses.
  engine::Button* closeButton = close.get();
  content->addChild(std::move(close));
  PopupRoot* popup = CommonCreatePopupSmall("qzbaoxi", std::move(content), false);
  if (popup) popup->setBackButton(closeButton);
}

// Opens the popup of one enemy team: its members, their total strength, the cooldown and the
// challenge button. The index is checked again because the record may have changed since the tile
// was built; a beaten team gets a note and no popup.
void TeamLayer::onEnemyClicked(int n) {
  const json& list = jsonx::arrayOrEmpty(UserTeamInfo, "list");
  const size_t i = static_cast<size_t>(n - 1);
  if (n < 1 || i >= list.size() || !list[i].is_object()) return;
  const json& team = list[i];
  if (jsonx::numberOr(team, "status", 0) != 0) {
    CommonNote(text("team_desc5"));
    return;
  }
  engine::SpriteFrameCache::instance().loadSheet("SkillIcon");
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  const json& members = jsonx::arrayOrEmpty(team, "team");
  const double inspire = jsonx::numberOr(team, "inspire", 0);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(POPUP_SIZE_MAX);
  // Limits the rows drawn, however many members the server lists; the total strength further down
  // is still given the whole member list.
  const size_t count = std::min(members.size(), kClashTeamRowsMost);
  // The content is at least as high as the list, so a short team starts at the top: with 2 rows
  // the height stays 640 and they stand at 500 and 360. With 5 rows it is 700 and the first stands
  // at 560.
  const float height = std::max(kPopupList.height, kPopupRow * static_cast<float>(count));
  auto rows = std::make_unique<engine::Node>();
  rows->setContentSize({kPopupList.width, height});
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  for (size_t k = 0; k < count; ++k) {
    GameTeamCellData cell;
    cell.teamInfo = members[k];
    cell.mytype = "team";
    cell.i = static_cast<int>(k + 1);
    cell.inspire = inspire;
    cell.roleRow = [data](double id) { return data ? data->getRoleDataById(id) : nullptr; };
    auto row = GameTeamCell::create(std::move(cell));
    row->setPosition(0, height - kPopupRow * static_cast<float>(k + 1));
    rows->addChild(std::move(row));
  }
  auto host = std::make_unique<engine::Node>();
  host->setContentSize(kPopupList);
  host->setAnchorPoint({0.5f, 0.5f});
  host->setScale(0.98f);
  host->setPosition(320, 470);
  engine::Node* listHost = content->addChild(std::move(host));
  // For 5 rows the offset is 640 - 700 = -60, which brings the top of the content level with the
  // top of the list, so that it opens at the first member. Shorter teams get 0.
  engine::ScrollView* view =
      CreateScrollViewByFather(*listHost, std::move(rows), {0, std::min(0.0f, kPopupList.height - height)});
  if (view) view->setTouchEnabled(kPopupRow * static_cast<float>(count) >= kPopupList.height);

  const UserAttr* attr = deps_.userAttr ? deps_.userAttr() : nullptr;
  const double total =
      ::CalGroupTotalFightnum(members, selfNumber("uid"), attr ? attr->getFightNum() : 0);
  content->addChild(CreateCommonLabel(text("GGL_declare_5") + numberText(std::floor(total)), engine::Vec2(320, 134),
                                      FontSize2, COLOR_WHITE));
  auto caption = CreateCommonLabel(text("team_desc2"), engine::Vec2(320, 100), FontSize2, COLOR_WHITE,
                                   engine::Vec2(1, 0.5f));
  auto left = CreateCommonLabel("", engine::Vec2(326, 100), FontSize2, COLOR_RED, engine::Vec2(0, 0.5f));
  engine::Label* captionLabel = content->addChild(std::move(caption));
  engine::Label* leftLabel = content->addChild(std::move(left));
  // Holds plain pointers to two labels of the popup, so it may run only while those live: directly
  // below, or from the timer after its check of captionAlive.
  auto ready = [this, captionLabel, leftLabel] {
    captionLabel->setString(text("team_desc3"));
    captionLabel->setColor(COLOR_GREEN);
    captionLabel->setAnchorPoint({0.5f, 0.5f});
    leftLabel->setVisible(false);
  };
  // A timer left over from an earlier popup is dropped first; overwriting its id would leave it
  // registered with no way to remove it.
  if (clock) clock->unregister(TeamPopupTimerId);
  TeamPopupTimerId = 0;
  // Taken from the page's running timer, so the popup starts at the time that is really left and
  // not at the record's original countdown.
  const double remaining = cooldownLeft();
  if (remaining > 0 && clock) {
    // The popup gets an entry of its own, because an entry is set with one label and one expiry
    // callback, and the page's entry is already using both.
    TeamPopupTimerId = clock->registerEntry();
    engine::LifetimeToken alive = life_.token();
    engine::WeakHandle<engine::Node> captionAlive(captionLabel);
    clock->setTimeInfo(TeamPopupTimerId, remaining, TimeDown::LabelRef(leftLabel),
                       [alive, captionAlive, ready] {
                         if (alive && captionAlive.get()) ready();
                       },
                       TimeDown::MM_SS);
    SetDownTimeForLabel(leftLabel, remaining, TimeDown::MM_SS);
  } else {
    ready();
  }
  engine::LifetimeToken alive = life_.token();
  auto challenge = CreateCommonButton("Event_btn_04.png", engine::Vec2(320, 46), {180, 56},
                                      [this, alive, n](engine::Button&) {
                                        if (alive) onChallenge(n);
                                      },
                                      ButtonTitle{text("button_challenge"), FontSize6, COLOR_WHITE});
  challenge->setName("teamChallenge");
  content->addChild(std::move(challenge));
  // Closing the popup ends its timer and clears the id, which onChallenge also reads to tell
  // whether a cooldown was shown.
  PopupRoot* popup = CommonCreatePopupMax("hfqunp", std::move(content), [this, alive] {
    if (!alive) return;
    if (TimeDown* c = deps_.timeDown ? deps_.timeDown() : nullptr) c->unregister(TeamPopupTimerId);
    TeamPopupTimerId = 0;
  });
  // Held weakly: the popup can be closed by the player, and onChallenge then finds null and not a
  // dead node.
  enemyPopup_ = engine::WeakHandle<engine::Node>(popup);
}

// Sends the fight and applies its reply in a fixed order: the win goes into the record, tiles and
// boxes are redrawn, the cooldown restarts, and then the report and the result picture appear.
void TeamLayer::onChallenge(int n) {
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  // The popup's id stays set after its countdown has run out, so the page's remaining time has to
  // be above 0 as well before the tap is refused.
  if (TeamPopupTimerId != 0 && cooldownLeft() > 0) {
    CommonNote(text("team_desc4"));
    return;
  }
  if (clock) clock->unregister(TeamPopupTimerId);
  TeamPopupTimerId = 0;
  // The popup goes before the request is sent, so its button cannot send the same fight twice.
  if (engine::Node* popup = enemyPopup_.get()) popup->removeFromParent();
  setSDKEvent("MPBattle_AllyClash_Battle");
  fetchPayload("herogroup/fight", {"idx=" + std::to_string(n)}, life_.token(), [this, n](const json& payload) {
    // The report is what the fight was: without one the reply is applied as one that never came.
    const json* report = jsonx::member(payload, "log");
    if (!report || !report->is_object()) {
      engine::logLine("herogroup/fight: the reply holds no report; nothing applied");
      return;
    }
    const json& log = *report;
    // Only status 1 in the report is a win; a missing status counts as a loss and leaves the team
    // unbeaten.
    const bool won = jsonx::numberOr(log, "status", 0) == 1;
    json& list = UserTeamInfo["list"];
    const size_t i = static_cast<size_t>(n - 1);
    // The record may have been replaced while the request was under way, so the entry is checked
    // again before it is marked.
    if (won && list.is_array() && i < list.size() && list[i].is_object()) {
      list[i]["status"] = 1;
      if (page_.get()) {
        if (engine::Node* tile = mTeamEnemyLayer->getChildByName("teamEnemy" + std::to_string(n)); tile)
          if (engine::Node* cover = tile->getChildByTag(kBeatenCoverTag)) cover->setVisible(true);
        SetTeamEnemy();
        // A win can complete a box: going from 2 to 3 beaten teams makes box 1 ready. The rebuild
        // also hands the new count to the box callbacks.
        SetTeamBox();
      }
    }
    // Stored first, because SetTeamCountdown reads the cooldown from the record and takes no
    // argument.
    if (const std::optional<double> countdown = jsonx::number(payload, "countdown"))
      UserTeamInfo["countdown"] = *countdown;
    if (page_.get()) SetTeamCountdown();
    if (GroupReports* reports = deps_.reports ? deps_.reports() : nullptr) reports->ShowGroupFight(log);
    showResult(won);
    if (deps_.setPreTaskById) deps_.setPreTaskById(7);
    if (deps_.setMainTaskByIndex) deps_.setMainTaskByIndex(23);
  });
}

// Drops the win or defeat picture onto the popup layer: it shrinks from triple size to normal in
// 0.15 s while it fades in, jolts the scene, holds for 0.7 s, fades out in 0.5 s and removes
// itself. Nothing has to be cleaned up by the caller.
void TeamLayer::showResult(bool won) {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  auto picture = CreateCommonSprite(won ? "pic_hfwin.png" : "pic_hffail.png", engine::Vec2(320, 960 * 0.7f), 3.0f,
                                    std::nullopt, uint8_t{64});
  picture->setName(won ? "teamResultWin" : "teamResultFail");
  engine::Sprite* shown = layer->addChild(std::move(picture), 10);
  engine::Node* scene = layer->getParent();
  // The jolt comes 0.15 s later, so the scene is held weakly in case it has been left by then.
  engine::WeakHandle<engine::Node> sceneAlive(scene);
  shown->runAction(engine::sequence(
      engine::spawn(engine::fadeTo(0.15f, 255), engine::scaleTo(0.15f, 1.0f)), engine::callFunc([sceneAlive] {
        // A jolt of what lies under the picture.
        if (engine::Node* s = sceneAlive.get()) {
          // The current scale is read and put back at the end, so a scene scaled to 0.8 dips to
          // 0.792 and returns to 0.8, not to 1.
          const float sx = s->getScaleX(), sy = s->getScaleY();
          s->runAction(engine::sequence(engine::scaleTo(0.01f, sx * 0.99f, sy * 0.99f), engine::scaleTo(0.01f, sx, sy)));
        }
      }),
      engine::delayTime(0.7f), engine::spawn(engine::fadeTo(0.5f, 0), engine::scaleTo(0.4f, 1.1f)), engine::removeSelf()));
}

void TeamLayer::onTeamResetClick(engine::Node&) {
  const double limit = deps_.heroGroupLimit ? deps_.heroGroupLimit() : 0;
  // With a limit of 3, a third reset is still offered when 2 are used, and the fourth tap gets the
  // note.
  if (jsonx::numberOr(UserTeamInfo, "reset", 0) >= limit) {
    CommonNote(text("team_desc7"));
    // The pay popup comes in addition to the note, and only below this VIP level; players at or
    // above it see just the note.
    if (selfNumber("vip") < kTeamResetOfferBelowVip) {
      auto offer = CreateCommonLabel(text("team_desc11"), std::nullopt, FontSize3, COLOR_WHITE, std::nullopt,
                                     engine::Size(460, 100), engine::HAlign::Center, engine::VAlign::Center);
      CreateSmallPopupWithPay("prompt", std::move(offer));
    }
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // Nothing is sent until the player confirms; closing the popup leaves the record as it is.
  CreateSmallPopupWithCancel("prompt", CreateCommonLabel(text("team_desc8"), std::nullopt, FontSize3), [this, alive] {
    if (!alive) return;
    fetchPayload("herogroup/reset", {}, life_.token(), [this](const json& payload) {
      if (!payload.is_object()) {
        engine::logLine("herogroup/reset: the reply holds no record; nothing applied");
        return;
      }
      // The reply is a whole new record and not a set of changes, so it replaces the old one and
      // each part of the page is drawn again.
      UserTeamInfo = payload;
      RefreshTeamLayer();
      CommonNote(text("team_desc9"));
    });
  });
}

// Checks the cap first and the cash second, so a player at the maximum is not asked to buy cash
// for something that can't be bought.
void TeamLayer::onTeamInspireClick(engine::Node&) {
  if (jsonx::numberOr(UserTeamInfo, "inspire", 0) >= kTeamInspireMost) {
    CommonNote(text("GFL_inspire_3"));
    return;
  }
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  // A missing player record is treated like too little cash; the price itself is exactly enough.
  if (!info || info->getCash() < kTeamInspirePrice) {
    if (deps_.CommonCashNeed) deps_.CommonCashNeed();
    return;
  }
  setSDKEvent("MPBattle_AllyClash_Inspire");
  fetchPayload("herogroup/inspire", {}, life_.token(), [this](const json& payload) {
    // The new percent is what the inspiration did: a reply without it is applied as one that never came.
    const std::optional<double> inspire = jsonx::number(payload, "inspire");
    // Checked before any cash is deducted, so a reply without the percent changes neither the cash
    // nor the record.
    if (!inspire) {
      engine::logLine("herogroup/inspire: the reply holds no percent; nothing applied");
      return;
    }
    // The amount deducted is the one the server names, not the price tested above; without it the
    // held cash stays as it is.
    const std::optional<double> spent = jsonx::number(payload, "use_cash");
    if (UserInfo* user = deps_.userInfo ? deps_.userInfo() : nullptr; user && spent)
      user->setCash(user->getCash() - *spent);
    UseCash(spent);
    UserTeamInfo["inspire"] = *inspire;
    // The new percent touches one label, so the grid and the boxes are left alone.
    if (page_.get()) SetInspireLabel();
    if (deps_.setPreTaskById) deps_.setPreTaskById(8);
    CommonNote(text("GFL_inspire_4"));
  });
}

// The hub decides what is shown next; without one the tap has no effect. The page's timer is not
// touched here, as that is the work of TeamExit.
void TeamLayer::onClickTeam_Close(engine::Node&) {
  if (PvpHub* hub = deps_.hub ? deps_.hub() : nullptr) hub->backToHub();
}
