/*
 * Gives the charge panels their common helpers: null-tolerant access to the run, applying a
 * claim's gains, and building and scrolling reward rows. A panel typically makes each row with
 * makeRewardRow, sets its button with setClaimButton and hands all the rows to placeRows, which
 * owns them from then on. After a claim, applyGains changes the player's data, and refillShown can
 * redraw the panel if it is the one on show.
 */
#include "events/charge/charge_panel_kit.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "engine/widgets/scroll_view.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

ActivityRegistry* registryOf(const ChargeDeps& deps) { return deps.registry ? deps.registry() : nullptr; }

json* selfOf(const ChargeDeps& deps) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

double secondsLeft(const ChargeDeps& deps, int timerId) {
  TimeDown* clock = deps.timeDown ? deps.timeDown() : nullptr;
  // A timer id of 0 means no countdown and gives 0 without asking the clock.
  return clock && timerId ? clock->getTimeById(timerId) : 0;
}

ItemRowDeps itemRowDepsOf(const ChargeDeps& deps) {
  return ItemRowDeps{deps.gameData ? deps.gameData() : nullptr, uiText, {}};
}

bool applyGains(const ChargeDeps& deps, const ReplyChanges& changes, const json& items) {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  // Both checks come before the first change, so a false result means that nothing was applied.
  if (!info || !changes.ok()) return false;
  changes.apply(*info, {.reportCash = false});
  // Items that are not a list are announced as an empty one; the gains themselves come from
  // changes and are not affected.
  info->addPropNote(items.is_array() ? items : json::array());
  return true;
}

void openStore(const ChargeDeps& deps) {
  // The nullptr becomes a JSON null, which the hook takes as no flag.
  if (deps.onMainPay) deps.onMainPay(nullptr);
}

void loadChargeSheets() {
  for (const char* sheet : {kEventsSheet, kChargeSheet, "Popup", kItemIconSheet})
    engine::SpriteFrameCache::instance().loadSheet(sheet);
}

void setCaptionAndValue(engine::Label* caption, const std::string& captionText, engine::Label* value,
                        const std::string& valueText) {
  if (!caption || !value) return;
  caption->setString(captionText);
  value->setString(valueText);
  // The width is read after the new text is set, since it depends on it. A caption at x 20 that is
  // 60 wide puts the value at 80; this fits a caption whose x is its left edge.
  value->setPositionX(caption->getPositionX() + caption->getContentSize().width);
}

void greyButton(engine::Button& button, const std::string& caption) {
  for (engine::Button::State s :
       {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
    button.setBackground(s, "Event_btn_06.png");
  button.setTitle(engine::Button::State::Normal, caption);
  button.setTitle(engine::Button::State::Disabled, caption);
  button.setEnabled(false);
}

void setClaimButton(engine::Button& button, ClaimRowState state, const std::string& caption,
                    const std::string& claimedCaption) {
  switch (state) {
    case ClaimRowState::Claimed:
      greyButton(button, claimedCaption);
      break;
    case ClaimRowState::NotReached:
      greyButton(button, caption);
      break;
    case ClaimRowState::Claimable:
      // All backgrounds are set again, because the same button may have been greyed by an earlier
      // call.
      for (engine::Button::State s :
           {engine::Button::State::Normal, engine::Button::State::Highlighted, engine::Button::State::Disabled})
        button.setBackground(s, "Event_btn_03.png");
      button.setTitle(engine::Button::State::Normal, caption);
      button.setTitle(engine::Button::State::Disabled, caption);
      button.setEnabled(true);
      break;
  }
}

RewardRow makeRewardRow(engine::Size size, const std::string& caption, const json& items, int tag,
                        const ItemRowDeps& rowDeps, engine::Button::Handler onClaim) {
  // The sheets must be in the frame cache before the board and the button below ask for their
  // frames by name.
  loadChargeSheets();
  RewardRow row;
  auto node = CreateLayer(size, std::nullopt, engine::Vec2(0, 0), engine::Vec2(0, 0));
  node->addChild(CreateLayerBackSprite("Event_board_11.png", size, Pos(size)));
  // Keeps 180 of the width free for the button: a row 600 wide gets a box 420 wide about x 222,
  // with the button at x 520.
  const float boxWidth = size.width - 180;
  auto box = CreateCommonColorLayer({0, 0, 0, 120}, engine::Size(boxWidth, size.height - 52),
                                    engine::Vec2(12 + boxWidth / 2, (size.height - 40) / 2));
  node->addChild(std::move(box));
  auto title = CreateCommonLabel(caption, engine::Vec2(16, size.height - 20), FontSize1, COLOR_YELLOW,
                                 engine::Vec2(0, 0.5f));
  title->enableOutline({30, 18, 8, 255});
  node->addChild(std::move(title));
  auto icons = rewardIcons(items, rowDeps);
  icons->setPosition(16, size.height / 2 + 2);
  node->addChild(std::move(icons));
  auto button = CreateCommonButton("Event_btn_03.png", engine::Vec2(size.width - 80, size.height / 2 - 8),
                                   {144, 50}, std::move(onClaim), ButtonTitle{"", FontSize2});
  button->setScale(0.8f);
  button->setTag(tag);
  button->setSwallowTouches(false);
  button->setName("claimRow" + std::to_string(tag));
  // The node owns the button and row.button only points to it, so the pointer is good as long as
  // the row lives. The caption is still empty here; setClaimButton fills it in.
  row.button = node->addChild(std::move(button));
  row.node = std::move(node);
  return row;
}

// With a view 300 high and 5 rows of 100, the content is 500 high and the rows sit at y 400 down
// to 0. With only 2 rows it stays 300 high, and they sit at 200 and 100, leaving the gap at the
// bottom.
void placeRows(engine::Node& area, std::vector<std::unique_ptr<engine::Node>> rows, float rowHeight, int firstRow) {
  const engine::Size view = area.getContentSize();
  const float height = std::max(view.height, rowHeight * static_cast<float>(rows.size()));
  auto content = CreateLayer({view.width, height}, std::nullopt, engine::Vec2(0, 0), engine::Vec2(0, 0));
  float y = height;
  for (auto& r : rows) {
    y -= rowHeight;
    r->setPosition((view.width - r->getContentSize().width) / 2, y);
    content->addChild(std::move(r));
  }
  // Row `firstRow` at the top as far as the list allows: the offset runs from (view - height) (row 1 at the top)
  // up to 0 (the last rows at the bottom).
  const float top = view.height - height;
  // In the same example top is -200, so row 1 gives -200 and row 2 gives -100. Row 5 would give
  // 200 and is held at 0, so the list never scrolls past its end. A firstRow below 1 counts as 1.
  const float offset = std::min(0.0f, top + rowHeight * static_cast<float>(std::max(firstRow, 1) - 1));
  engine::ScrollView* scroll = CreateScrollViewByFather(area, std::move(content), engine::Vec2(0, offset));
  // The rows' item icons take taps only where the list shows them.
  if (scroll) clipItemIcons(*scroll->getContainer(), CommonScrollViewRect(*scroll));
}

// Walks the whole tree, as the icons lie several levels below the list's content. The rectangle is
// fixed at the time of the call, so it has to be set again if the list itself moves.
void clipItemIcons(engine::Node& root, engine::Rect visible) {
  for (const auto& child : root.getChildren()) {
    if (auto* icon = dynamic_cast<BagItem*>(child.get())) icon->setScrollViewRect(visible);
    clipItemIcons(*child, visible);
  }
}

void refillShown(ActivityRegistry& registry, int showTag, ActKind kind) {
  const int pos = registry.position(kind);
  // Position 0 means the kind has no entry. It must be ruled out first, because a tag of 0 stands
  // for the list and would otherwise match.
  if (pos == 0 || pos != showTag || !registry.entry(pos)) return;
  ActivityPanel* p = registry.panel(pos);
  if (!p || !p->callback || !p->layer.get() || !getVisibleRecur(p->layer.get())) return;
  // Runs a copy, so the function being executed stays alive even if the fill replaces the panel
  // that holds it.
  std::function<void()> fill = p->callback;
  fill();
}
