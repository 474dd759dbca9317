/*
 * Draws the cost line, bonus list and icons from the values callers pass in, and applies the
 * charge a reply reports to the player. The drawing functions keep no state and do nothing when
 * their label or holder is null.
 */
#include "workshop/artifact/artifact_panel.h"

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/widget_builders.h"
#include "workshop/common/workshop_common.h"

namespace artifact {

namespace {
constexpr float kBonusLineHeight = 28;
constexpr double kBonusFontSize = 22;
}  // namespace

void drawCostLine(const RunView& view, engine::Label* line, double cost) {
  if (!line) return;
  // Without a player the held amount counts as 0, so a positive cost shows red; a cost equal to
  // the held gold stays white.
  UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
  const double gold = info ? info->getGold() : 0;
  line->setString(view.text("desc_need_gold") + jsonx::numberText(cost) + "(" + view.text("desc_now_have") +
                  jsonx::numberText(gold) + ")");
  line->setColor(cost > gold ? COLOR_RED : COLOR_WHITE);
}

void drawBonusList(engine::Node* holder, const std::vector<std::string>& lines) {
  if (!holder) return;
  holder->removeAllChildren();
  const float top = holder->getContentSize().height;
  // Labels are anchored at their left middle, so the first sits half a line below the top: a
  // holder 100 high gives y 86, 58, 30. Further lines run on below the holder's bottom edge.
  float y = top - kBonusLineHeight / 2;
  for (const std::string& text : lines) {
    holder->addChild(CreateCommonLabel(text, engine::Vec2(0, y), kBonusFontSize, COLOR_RED, engine::Vec2(0, 0.5f)));
    y -= kBonusLineHeight;
  }
}

BagItem* iconIn(engine::Node* holder, int tag, int type, bool touch) {
  if (!holder) return nullptr;
  auto icon = BagItem::create();
  icon->setItemType(type);
  icon->setCanTouch(touch);
  icon->setTag(tag);
  const engine::Size s = holder->getContentSize();
  icon->setPosition(s.width / 2, s.height / 2);
  return holder->addChild(std::move(icon));
}

double staticLevel(const RunView& view, const nlohmann::json& record) {
  const nlohmann::json* row = workshop::staticRow(view, jsonx::numberOr(record, "prop_id", 0));
  return row ? jsonx::numberOr(*row, "level", 0) : 0;
}

void chargeReported(UserInfo& info, const Reply& reply, double computedCost) {
  const std::optional<double> charged = reply.number("gold");
  if (!charged) return;
  // The reply's figure is the one deducted: computed 500 and charged 450 shows both and takes 450.
  if (computedCost != *charged) CommonNote(jsonx::numberText(computedCost) + " " + jsonx::numberText(*charged));
  info.setGold(info.getGold() - *charged);
}

}  // namespace artifact
