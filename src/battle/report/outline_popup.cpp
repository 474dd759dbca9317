/*
 * Describes the result of a stretch of idle fights and shows it in a popup with one OK button.
 * `outlineReportLines` turns the server's record into coloured log lines, using `offlineTimeText`
 * for the duration and `BattleAddBoxDesc` for the boxes. `OutlinePopup` lays those lines out, puts
 * them in a scroll view and raises the UI context's `showOutlinePopup`, which the OK handler
 * lowers again. Missing numbers in the record read as 0, so a sparse record still gives a report.
 */
#include "battle/report/outline_popup.h"

#include <algorithm>
#include <cmath>

#include "battle/reward/battle_reward.h"
#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

constexpr engine::Size kOkButtonSize{144, 50};
constexpr float kOutlineAreaMiddle = 336;  // the middle frame's inner panel reaches from about 80 to 582
constexpr float kOkButtonMiddle = 42;

// Fills the placeholders, splits the text into its coloured pieces and ends the line, so a caller
// adds no break of its own.
void addMarkup(LogEntry& entry, const std::string& text, const MarkupChanges& changes) {
  for (const ColorSegment& s : CreateCommonColorLabel(text, changes)) entry.add(s.str, s.color);
  entry.br();
}

void addPair(LogEntry& entry, const std::string& caption, const std::string& value) {
  entry.add(caption, engine::kWhite);
  entry.add(value, COLOR_GREEN);
  entry.br();
}

// Without a UI context there is no flag to keep, and the call does nothing.
void setOutlineShown(bool shown) {
  if (UiContext* ctx = currentUiContext()) ctx->showOutlinePopup = shown;
}

}  // namespace

std::string offlineTimeText(double seconds, const FightTexts& texts) {
  // Negative and non-finite times become 0 and fractions are dropped, so the divisions below work
  // on whole seconds.
  const double total = std::isfinite(seconds) ? std::max(0.0, std::floor(seconds)) : 0;
  const double h = std::floor(total / 3600);
  // For 3725 seconds h is 1, m is 62 - 60 = 2 and s is 3725 - 3600 - 120 = 5. A time of 0 gives an
  // empty text.
  const double m = std::floor(total / 60) - 60 * h;
  const double s = total - 3600 * h - 60 * m;
  std::string out;
  if (h > 0) out += jsonx::numberText(h) + " " + texts.text("lan_hour");
  if (m > 0) out += " " + jsonx::numberText(m) + " " + texts.text("lan_minute");
  if (s > 0) out += " " + jsonx::numberText(s) + " " + texts.text("lan_second");
  return out;
}

LogEntry outlineReportLines(const json& info, int passId, const FightTexts& texts, bool boxBlessing) {
  LogEntry entry;
  entry.fontSize = kOutlineFontSize;
  const GameData* data = texts.data();
  entry.add(texts.text("CP_isCalResult"), engine::kWhite);
  entry.br();
  addMarkup(entry, texts.text("CP_offlineReport_1"),
            {{"{#offlineTime}", offlineTimeText(jsonx::numberOr(info, "time", 0), texts)}});
  // Without game data, or for an unknown pass, the line is still written with an empty place name.
  const json* pass = data ? data->getPass(passId) : nullptr;
  const double wins = jsonx::numberOr(info, "wnum", 0);
  const double losses = jsonx::numberOr(info, "lnum", 0);
  addMarkup(entry, texts.text("CP_offlineReport_2"),
            {{"{#mapName}", pass ? texts.text(jsonx::textOr(*pass, "name")) : std::string()},
             {"{#fightNum}", jsonx::numberText(wins + losses)}});
  addPair(entry, texts.text("CP_offlineReport_6"), jsonx::numberText(wins));
  addPair(entry, texts.text("CP_offlineReport_7"), jsonx::numberText(losses));
  addPair(entry, texts.text("CP_offlineReport_8"), jsonx::numberText(jsonx::numberOr(info, "exp", 0)));
  const json& expinfo = jsonx::objectOrEmpty(info, "expinfo");
  // `level` is the level reached and `levelup` the number gained: 12 and 2 read as from 10 to 12.
  // Without a gain the line is left out.
  if (const double up = jsonx::numberOr(expinfo, "levelup", 0); up > 0) {
    const double level = jsonx::numberOr(expinfo, "level", 0);
    addMarkup(entry, texts.text("CP_offlineReport_9"),
              {{"{#oldLevel}", jsonx::numberText(level - up)}, {"{#newLevel}", jsonx::numberText(level)}});
  }
  addPair(entry, texts.text("CP_offlineReport_11"), jsonx::numberText(jsonx::numberOr(info, "gold", 0)));

  const json& items = jsonx::arrayOrEmpty(info, "items");
  // The limit counts entries looked at, not lines written, so entries that are skipped below use
  // it up as well.
  for (size_t i = 0; i < items.size() && i < kRewardLinesMost; ++i) {
    const json& item = items[i];
    const json* row = data && item.is_object() ? data->getPropDataTable(rewardField(item, "prop_id")) : nullptr;
    if (!row || jsonx::numberOr(item, "prop_id", 0) == PROP_ID_GOLD || jsonx::numberOr(*row, "ptype", 0) != 13)
      continue;
    entry.add(texts.text("lan_get") + texts.text(jsonx::textOr(*row, "name")) + ": " + jsonx::textOrNumber(item, "num"),
              equipColorForQuality(jsonx::integerOr<int>(*row, "color", 1)));
    entry.br();
  }

  const json& kept = jsonx::arrayOrEmpty(info, "equip_num");
  const json& sold = jsonx::arrayOrEmpty(info, "sell");
  // The index is the quality minus 1 in both lists, and the first five qualities are reported. A
  // `sell` list that is shorter or absent counts as 0 sold.
  for (size_t i = 0; i < kept.size() && i < 5; ++i) {
    const double sell = i < sold.size() ? jsonx::numberOr(sold[i], 0) : 0;
    // Sold pieces are not part of `equip_num`, so they are added back: 3 kept and 2 sold at index
    // 1 show quality 2 with "*5", followed by the note on the 2 sold.
    const double total = jsonx::numberOr(kept[i], 0) + sell;
    if (total <= 0) continue;
    const int quality = static_cast<int>(i) + 1;
    entry.add(texts.text("CP_offlineReport_12"), engine::kWhite);
    entry.add(texts.text("CD_equipColor_" + std::to_string(quality)) + "*" + jsonx::numberText(total),
              equipColorForQuality(quality));
    if (sell > 0) entry.add(formatTextOf(texts.text("CP_offlineReport_13"), jsonx::numberText(sell)), engine::kWhite);
    entry.br();
  }
  // Adds nothing unless the record has both `box_num` and `box_item`.
  BattleAddBoxDesc(info, entry, texts, boxBlessing);
  return entry;
}

PopupRoot* OutlinePopup(const OutlineDeps& deps, const std::string& title, const json& outlineInfo, int passId) {
  if (outlineInfo.is_null() || !outlineInfo.is_object()) return nullptr;
  if (deps.guideActive && deps.guideActive()) return nullptr;
  // Raised only after the two checks above, so a report they refuse leaves the flag as it was.
  setOutlineShown(true);
  const bool blessing = deps.boxBlessing && deps.boxBlessing();
  auto text = rewardRichText(outlineReportLines(outlineInfo, passId, deps.texts, blessing), kOutlineTextWidth);
  // Never less than the visible area. A text 300 high gets a holder of 490 and scroll offset 0;
  // one 800 high keeps 800 and starts at offset -310.
  const float height = std::max(kOutlineTextHeight, text->getLaidOutSize().height);

  // The content fills the middle frame; the text stands in its inner panel, the button below it.
  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  auto* area = content->addChild(CreateLayer({kOutlineTextWidth, kOutlineTextHeight}, std::nullopt,
                                             engine::Vec2(POPUP_SIZE_MID.width / 2, kOutlineAreaMiddle)));
  auto holder = std::make_unique<engine::Layer>();
  holder->setContentSize({kOutlineTextWidth, height});
  text->setAnchorPoint({0, 1});
  // Anchored at its top left corner and placed at the holder's top, so a short text begins at the
  // top and leaves the space below it.
  text->setPosition(0, height);
  holder->addChild(std::move(text));
  // The view opens at the top of the text; a text shorter than the view does not move.
  engine::ScrollView* view =
      CreateScrollViewByFather(*area, std::move(holder), {0, -(height - kOutlineTextHeight)});
  view->setTouchEnabled(height > kOutlineTextHeight);

  auto ok = CreateCommonButton("Event_btn_03.png", engine::Vec2(POPUP_SIZE_MID.width / 2, kOkButtonMiddle), kOkButtonSize,
                               [](engine::Button& b) {
                                 // The handler captures nothing and does not use the button after
                                 // this call, so it does not depend on the button outliving the
                                 // popup.
                                 closePopupOf(b);
                                 setOutlineShown(false);
                               },
                               ButtonTitle{deps.texts.text("button_ok"), FontSize6});
  ok->setName("popup_ok");
  engine::Button* button = content->addChild(std::move(ok));
  PopupRoot* root = CommonCreatePopupMid(title, std::move(content));
  // The back key takes the same path as OK, so leaving that way lowers `showOutlinePopup` too.
  if (root) root->setBackButton(button);
  return root;
}
