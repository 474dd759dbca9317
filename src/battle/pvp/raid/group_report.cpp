/*
 * Turns a raid log into two popups: a list of rounds, and one round's fight with its two sides in
 * facing columns. The log is fetched, its reports become rows, and a row's button hands its own
 * copy of the report to the fight popup, which sorts both sides before it builds their tiles. Row
 * heights, content height and starting offset come from small free functions of the row count;
 * those of one list have to agree, or rows fall outside the scrolled content. Callbacks that use
 * the object behind the popups hold a lifetime token, since a reply or a click can come after that
 * object is gone.
 */
#include "battle/pvp/raid/group_report.h"

#include <algorithm>
#include <memory>

#include "battle/rankings/rank_layer.h"
#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/request_items.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// The visible part of the round list. The row functions below derive from it: a list shorter than
// 680 is laid out from the top of this area, a longer one makes the content grow.
constexpr engine::Size kRoundArea{600, 680};
constexpr float kRoundRow = 120;
constexpr engine::Size kFighterArea{580, 600};
constexpr float kFighterRow = 80;
// A fighter's name runs from 2 % of the row to 4 % short of its kills at 60 %.
constexpr float kFighterNameShare = 0.54f;
constexpr engine::Size kCloseButton{144, 50};
// A round row: the own side ends before the VS badge (at 240, 54 wide), both sides stand below the badge's and
// the View button's middle line, each shrunk to its room.
constexpr float kRoundOwnSideRight = 205;
// With the right edge at 205 the widest own label starts at 30, and it ends 8 short of the badge,
// whose left edge is 213.
constexpr float kRoundOwnSideWidth = 175;
constexpr float kRoundSideDrop = 28;
// The fight view's header: the strip (76 high) holds the result words in its upper half and the side names in
// its lower one, each name within its half of the strip, clear of the VS badge in the middle.
constexpr float kHeaderResultRise = 20;
constexpr float kHeaderNameDrop = 18;
constexpr float kHeaderNameWidth = 220;

// A report without a usable status gives -1, which equals none of the three results, so it is
// drawn without a winner.
int statusOf(const json& report) { return jsonx::integerOr<int>(report, "status", -1); }

// The anchor is the middle of the left edge, so `pos` is where the text begins and a longer text
// grows to the right only.
std::unique_ptr<engine::Label> leftLabel(const std::string& text, engine::Vec2 pos, double size, engine::Color3 colour) {
  auto label = CreateCommonLabel(text, pos, size, colour, engine::Vec2(0, 0.5f));
  // Red and green texts stay legible on the red and blue boards.
  label->enableOutline({0, 0, 0, 255});
  return label;
}

// A side label shrunk to fit its place when a long name would run into the next.
std::unique_ptr<engine::Label> fitted(std::unique_ptr<engine::Label> label, float width) {
  // Only shrinks: a label 350 wide in a place of 175 gets scale 0.5, a shorter one keeps its size.
  // The width is read unscaled, so the label should come here before any other scaling.
  const float w = label->getContentSize().width;
  if (w > width) label->setScale(width / w);
  return label;
}

// The list area of a report popup: a vertical scroll view over the content, starting at offset.
void putList(engine::Node& content, engine::Size area, float centreY, std::unique_ptr<engine::Node> rows, float height,
             float offset) {
  // The host gives the scroll view its visible area; the rows node is the content that moves
  // inside it and must have its full height before the view is built around it.
  auto host = std::make_unique<engine::Node>();
  host->setContentSize(area);
  host->setAnchorPoint({0.5f, 0.5f});
  host->setPosition(content.getContentSize().width / 2, centreY);
  engine::Node* placed = content.addChild(std::move(host));
  rows->setContentSize({area.width, height});
  engine::ScrollView* view = CreateScrollViewByFather(*placed, std::move(rows), {0, offset});
  // A list that fits has nothing to scroll, so dragging is switched on only when the content is
  // taller than the area. An empty list has exactly the area's height and stays still.
  if (view) view->setTouchEnabled(height > area.height);
}

// The popup's close button at 5.5 % of the content's height.
void putCloseButton(engine::Node& content) {
  auto close = CreateCommonButton("Event_btn_01.png", Pos(content.getContentSize(), 0.5, 0.055), kCloseButton,
                                  [](engine::Button& b) { closePopupOf(b); },
                                  ButtonTitle{uiText("button_close"), FontSize6, COLOR_WHITE});
  close->setName("reportClose");
  content.addChild(std::move(close), 5);
}

}  // namespace

// Five rounds need 600 and keep the 680 of the area; six need 720 and make the list scroll.
float groupRoundContentHeight(size_t n) { return std::max(kRoundArea.height, kRoundRow * static_cast<float>(n)); }
// `i` counts from 1; 0 would wrap in the unsigned subtraction. The first row's centre stays 60
// below the content's top: three rounds stand at 620, 500 and 380 in a content of 680, six start
// at 660 in one of 720 and end at 60.
float groupRoundRowY(size_t n, size_t i) {
  return std::max(620.0f, kRoundRow * (static_cast<float>(n) - 0.5f)) - kRoundRow * static_cast<float>(i - 1);
}
// Offset 0 shows the bottom of the content, so a longer list is moved down by its excess to start
// at the first round: six rounds give 680 - 720 = -40.
float groupRoundOffset(size_t n) { return std::min(0.0f, kRoundArea.height - kRoundRow * static_cast<float>(n)); }

float groupFighterContentHeight(size_t m) { return std::max(kFighterArea.height, kFighterRow * static_cast<float>(m)); }
// Same scheme with rows of 80 and the first centre 48 below the top: up to seven fighters start at
// 552 in a content of 600, eight start at 592 in one of 640 and end at 32. `j` counts from 1 here
// too.
float groupFighterY(size_t m, size_t j) {
  return std::max(552.0f, kFighterRow * (static_cast<float>(m) - 0.6f)) - kFighterRow * static_cast<float>(j - 1);
}
float groupFighterOffset(size_t m) { return std::min(0.0f, kFighterArea.height - kFighterRow * static_cast<float>(m)); }

// A missing kill count or score counts as 0. The sort is stable, so fighters equal in both keep
// the order of the list, and anything but an array is left as it is.
void sortGroupFighters(json& side) {
  if (!side.is_array()) return;
  std::stable_sort(side.begin(), side.end(), [](const json& a, const json& b) {
    const double ka = jsonx::numberOr(a, "kill", 0), kb = jsonx::numberOr(b, "kill", 0);
    if (ka != kb) return ka > kb;
    return jsonx::numberOr(a, "score", 0) > jsonx::numberOr(b, "score", 0);
  });
}

// The match may arrive as text or as a number and is sent as text either way. A reply without
// `log` is passed on as null.
void GroupReports::GetGroupBattleInfo(double logid, const json& match) {
  const std::string matchText = jsonx::textOrNumber(match);
  fetchPayload("group/log", {"logid=" + requestNumber(logid), "match=" + matchText}, life_.token(),
               [this](const json& payload) {
                 const json* log = jsonx::member(payload, "log");
                 ShowGroupBattleResult(log ? *log : json());
               });
}

PopupRoot* GroupReports::ShowGroupBattleResult(const json& log) {
  // The sheets are loaded before any row is built, because the sprites below are found by frame
  // name.
  engine::SpriteFrameCache::instance().loadSheet("Pvp");
  loadRankingSheets();
  const json* listed = jsonx::member(log, "log_list");
  const json reports = listed && listed->is_array() ? *listed : json::array();
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(POPUP_SIZE_MAX);
  // Rounds past the cap are dropped from the end. The capped `n` also has to be the one given to
  // the height and offset functions, or the content would be sized for rows that do not exist.
  const size_t n = std::min(reports.size(), kReportRoundsMost);
  auto rows = std::make_unique<engine::Node>();
  const std::string self = selfName();
  engine::LifetimeToken alive = life_.token();
  for (size_t i = 1; i <= n; ++i) {
    const json& report = reports[i - 1];
    const float y = groupRoundRowY(n, i);
    rows->addChild(CreateCommonSprite("board_dbresult.png", engine::Vec2(300, y)));
    rows->addChild(leftLabel(formatTextOf(uiText("GGL_round"), jsonx::numberOr(report, "round", 0)),
                             engine::Vec2(28, y + 20), FontSize3, COLOR_GREEN), 1);
    rows->addChild(CreateCommonSprite("pic_vspic.png", engine::Vec2(240, y)), 1);
    const int status = statusOf(report);
    const std::string ownSide = formatTextOf(uiText("GGL_team"), self);
    auto ownLabel = [&](engine::Color3 colour) {
      // Fitted while still anchored left, then anchored right, so a short name stands next to the
      // badge instead of at the row's start.
      auto label = fitted(leftLabel(ownSide, engine::Vec2(kRoundOwnSideRight, y - kRoundSideDrop), FontSize2, colour),
                          kRoundOwnSideWidth);
      label->setAnchorPoint({1, 0.5f});
      return label;
    };
    // A bye has no opponent and no fight to open, so the row ends here without a View button.
    if (status == kReportBye) {
      rows->addChild(ownLabel(COLOR_GREEN), 1);
      rows->addChild(leftLabel(uiText("GGL_bye"), engine::Vec2(351, y), FontSize3, EQUIP_COLOR_ARR[0]), 1);  // the first grade's colour
      continue;
    }
    // The report is captured by value: `reports` is local and gone by the time of the click.
    auto look = CreateCommonButton("Event_btn_04.png", engine::Vec2(535, y), {144, 50},
                                   [this, alive, report](engine::Button&) {
                                     if (alive) ShowGroupFight(report);
                                   },
                                   ButtonTitle{uiText("button_look"), FontSize6, COLOR_WHITE});
    look->setScale(0.6f);
    // Lets a drag that begins on the button still reach the scroll view.
    look->setSwallowTouches(false);
    look->setName("reportLook" + std::to_string(i));
    rows->addChild(std::move(look), 2);
    // The winner's label is green and the loser's gray, on whichever side it stands. Another
    // status leaves the row with its round, badge and button but no names.
    if (status == kReportWon || status == kReportLost) {
      const bool won = status == kReportWon;
      rows->addChild(ownLabel(won ? COLOR_GREEN : COLOR_GRAY), 1);
      rows->addChild(fitted(leftLabel(formatTextOf(uiText("GGL_team"), jsonx::textOrNumber(report, "vs")),
                                      engine::Vec2(351, y - kRoundSideDrop), FontSize2, won ? COLOR_GRAY : COLOR_GREEN),
                            240),
                     1);
    }
  }
  putList(*content, kRoundArea, POPUP_SIZE_MAX.height * 0.53f, std::move(rows), groupRoundContentHeight(n),
          groupRoundOffset(n));
  putCloseButton(*content);
  return CommonCreatePopupMax("battleresult", std::move(content), true);
}

// Takes the report by value because the sides are sorted in place; the copy held by the row's
// button stays untouched for the next click. A numeric status other than the three known ones
// still opens the popup, without result words.
PopupRoot* GroupReports::ShowGroupFight(json report) {
  const int status = statusOf(report);
  if (!jsonx::has(report, "status") || status == kReportBye || !jsonx::number(report, "status")) return nullptr;
  FightSides sides;
  sides.leftName = selfName();
  sides.rightName = jsonx::textOrNumber(report, "vs");
  sides.selfName = sides.leftName;
  sides.rowY = groupFighterY;
  engine::LifetimeToken alive = life_.token();
  sides.onPlayerDetailClick = [this, alive](engine::Button& b) {
    if (alive && deps_.onPlayerDetailClick) deps_.onPlayerDetailClick(b);
  };
  return showFightSides(report, sides);
}

PopupRoot* showFightSides(json& report, const FightSides& sides) {
  const int status = statusOf(report);
  engine::SpriteFrameCache::instance().loadSheet("Pvp");
  engine::SpriteFrameCache::instance().loadSheet("Guild");  // the header strip is the guild pages' strip
  loadRankingSheets();
  // These point into the caller's report, so the sorting below changes it. A missing list is
  // replaced by an empty one and its column stays empty.
  json* ownList = jsonx::arrayAt(report, "self_log");
  json* otherList = jsonx::arrayAt(report, "vs_log");
  if (ownList) sortGroupFighters(*ownList);
  if (otherList) sortGroupFighters(*otherList);
  static const json kNoFighters = json::array();
  const json& ownSide = ownList ? *ownList : kNoFighters;
  const json& otherSide = otherList ? *otherList : kNoFighters;
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(POPUP_SIZE_MAX);
  const engine::Size size = POPUP_SIZE_MAX;
  const std::string& self = sides.selfName;
  auto strip = std::make_unique<engine::Scale9Sprite>("board_guildthings.png", engine::Insets(10));
  strip->setPreferredSize({600, 76});
  strip->setPosition(Pos(size, 0.5, 0.855));
  content->addChild(std::move(strip));
  content->addChild(CreateCommonSprite("pic_vspic.png", Pos(size, 0.5, 0.855)), 1);
  const float header = size.height * 0.855f;
  content->addChild(
      fitted(CreateCommonLabel(sides.leftName, engine::Vec2(size.width * 0.26f, header - kHeaderNameDrop), FontSize2),
             kHeaderNameWidth),
      1);
  content->addChild(
      fitted(CreateCommonLabel(sides.rightName, engine::Vec2(size.width * 0.74f, header - kHeaderNameDrop), FontSize2),
             kHeaderNameWidth),
      1);
  const std::string win = uiTitleText("game_war_result_win"), lose = uiTitleText("game_war_result_lose");
  if (status == kReportWon || status == kReportLost) {
    const bool won = status == kReportWon;
    content->addChild(CreateCommonLabel(won ? win : lose, engine::Vec2(size.width * 0.25f, header + kHeaderResultRise),
                                        FontSize4, won ? COLOR_FNT_CommonYellow : COLOR_FNT_CommonDisableGray),
                      1);
    content->addChild(CreateCommonLabel(won ? lose : win, engine::Vec2(size.width * 0.75f, header + kHeaderResultRise),
                                        FontSize4, won ? COLOR_FNT_CommonDisableGray : COLOR_FNT_CommonYellow),
                      1);
  }
  // Both columns are placed with the longer side's count, so equal ranks share a height. With 10
  // against 4 fighters `m` is 10: the content is 800 high, both columns start at 752 and the
  // shorter one ends at 512.
  const size_t m = std::min(std::max(ownSide.size(), otherSide.size()), kReportFightersMost);
  auto rows = std::make_unique<engine::Node>();
  auto putSide = [&](const json& side, float x, const char* frame) {
    for (size_t j = 1; j <= side.size() && j <= m; ++j) {
      const json& f = side[j - 1];
      // The texts stand beside the background, not under it, so a dimmed background leaves them bright.
      auto back = CreateCommonSprite(frame);
      const engine::Size bs = back->getContentSize();
      auto cell = std::make_unique<engine::Node>();
      cell->setContentSize(bs);
      cell->setAnchorPoint({0.5f, 0.5f});
      cell->setPosition(x, sides.rowY ? sides.rowY(m, j) : groupFighterY(m, j));
      back->setPosition(Pos(bs));
      // Without a player id there is no detail to open, so the tile gets no button.
      const double uid = jsonx::numberOr(f, "uid", 0);
      if (uid != 0) {
        auto detail = CreateCommonButton("pvp_touch_clear.png", Pos(bs), {272, 76}, [open = sides.onPlayerDetailClick](engine::Button& b) {
          if (open) open(b);
        });
        // The click callback receives nothing but the button, so its name carries the player id.
        detail->setName(numberText(uid));
        detail->setSwallowTouches(false);
        cell->addChild(std::move(detail));
      }
      cell->addChild(leftLabel(uiText("GGL_score") + jsonx::textOrNumber(f, "score"),
                               engine::Vec2(bs.width * 0.02f, bs.height * 0.28f), FontSize5, COLOR_GREEN),
                     1);
      cell->addChild(leftLabel(uiText("GGL_kill") + jsonx::textOrNumber(f, "kill"),
                               engine::Vec2(bs.width * 0.60f, bs.height * 0.72f), FontSize5, COLOR_RED),
                     1);
      const std::string raw = jsonx::textOrNumber(f, "name");
      // An explicit id of 0 marks a name that is a text key and is looked up; an entry with no id
      // field at all shows its name as it stands.
      const bool keyed = jsonx::has(f, "uid") && uid == 0;
      // Compared before the lookup, and never for an empty name, so a nameless fighter is not
      // marked as the player when the player's own name is empty too.
      const bool own = !raw.empty() && raw == self;
      // The name keeps to the room left of the kills.
      cell->addChild(fitted(leftLabel(keyed ? uiText(raw) : raw, engine::Vec2(bs.width * 0.02f, bs.height * 0.72f),
                                      FontSize5, own ? COLOR_YELLOW : COLOR_WHITE),
                            bs.width * kFighterNameShare),
                     1);
      if (own) back->setOpacity(128);
      // Added last but at -1, which keeps the background below the detail button and the texts.
      cell->addChild(std::move(back), -1);
      rows->addChild(std::move(cell));
    }
  };
  // The team tile goes to the winning column, so a loss swaps the two frames. Any other status
  // keeps the arrangement of a win.
  const bool lost = status == kReportLost;
  putSide(ownSide, 145, lost ? "board_dbenemymb.png" : "board_dbteammb.png");
  putSide(otherSide, 435, lost ? "board_dbteammb.png" : "board_dbenemymb.png");
  putList(*content, kFighterArea, size.height * 0.47f, std::move(rows), groupFighterContentHeight(m),
          groupFighterOffset(m));
  putCloseButton(*content);
  return CommonCreatePopupMax("checkresult", std::move(content), true);
}
