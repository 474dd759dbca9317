/*
 * Shows a popup in which the player picks filter options from four groups, working on a private
 * copy until it is confirmed. The groups' labels and places come from one table, and each option
 * becomes a box button with a tick on it. A tap changes the copy and then redraws all ticks from
 * it, so the picture follows the state. OK passes the copy to the caller; cancel closes without
 * calling back.
 */
#include "shops/market/market_filter.h"

#include <memory>
#include <vector>

#include "core/data/constants.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "engine/widgets/sprite.h"
#include "shops/market/create_mxn.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

namespace {

constexpr engine::Size kOptionSize{128, 46};
// The grade-5 equipment colour of the first kind's label.
constexpr engine::Color3 kGradeFiveColour{255, 150, 40};

struct FilterGroup {
  int columns;
  int rows;
  float top;  // the group area's top edge in the content
  std::vector<std::string> labels;
};

// The order here is the index into the filter, so moving a group would change which value its
// options set. Tops are spaced for a gap of 20: the third group starts at 428, is 2 x 46 = 92 high
// and ends at 336, and the fourth starts at 316.
std::vector<FilterGroup> filterGroups() {
  std::vector<FilterGroup> groups = {
      {3, 1, 560, {"market_filter_desc11", "market_filter_desc12", "market_filter_desc13"}},
      {3, 1, 494, {"market_filter_desc21", "market_filter_desc22"}},
      {3, 2, 428, {"market_filter_desc31", "market_filter_desc32", "market_filter_desc33", "market_filter_desc34",
                   "market_filter_desc35"}},
      {4, 3, 316, {}}};
  // Ten labels in a grid of 4 x 3 leave the last two cells empty.
  for (int place = 1; place <= 10; ++place) groups[3].labels.push_back("equip_place_" + std::to_string(place));
  return groups;
}

// The popup's own copy of the filter and the ticks that show it.
struct FilterState {
  // One number for each group, counted from 1: a 2 ticks the second option, and a 0 matches none,
  // so the group shows no tick.
  MarketFilter filter{};
  // Weak, because the buttons share ownership of this state; it must not hold on to the nodes in
  // turn.
  std::vector<std::vector<engine::WeakHandle<engine::Node>>> ticks;
  void showTicks() {
    for (size_t g = 0; g < ticks.size(); ++g)
      for (size_t o = 0; o < ticks[g].size(); ++o)
        if (engine::Node* tick = ticks[g][o].get()) tick->setVisible(filter[g] == static_cast<int>(o) + 1);
  }
};

}  // namespace

engine::Node* openMarketFilterPopup(const MarketFilter& current, const std::function<std::string(const std::string&)>& text,
                                    std::function<void(const MarketFilter& chosen)> onOk) {
  // The tick is the home sheet's.
  engine::SpriteFrameCache::instance().loadSheet("Home");
  // Shared, since the button callbacks go on using it after this function has returned.
  auto state = std::make_shared<FilterState>();
  state->filter = current;
  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  const std::vector<FilterGroup> groups = filterGroups();
  // Sized before the loop, which appends to ticks[g] by group index.
  state->ticks.resize(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    const FilterGroup& group = groups[g];
    std::vector<std::unique_ptr<engine::Node>> options;
    for (size_t o = 0; o < group.labels.size(); ++o) {
      auto option = CreateLayer(kOptionSize);
      auto box = CreateCommonButton("board_skill03.png", engine::Vec2(20, 23), {36, 36},
                                    [state, g, o](engine::Button&) {
                                      // Options are indexed from 0 here but stored from 1, hence
                                      // the + 1.
                                      toggleMarketFilter(state->filter, static_cast<int>(g), static_cast<int>(o) + 1);
                                      state->showTicks();
                                    });
      box->setName("market_filter_" + std::to_string(g + 1) + "_" + std::to_string(o + 1));
      // The pointer is taken from addChild because box has been moved from by then, and the tick
      // still has to be attached to it.
      engine::Button* boxNode = option->addChild(std::move(box));
      auto tick = CreateCommonSprite("pic_hook.png", engine::Vec2(18, 18), 0.8f);
      state->ticks[g].push_back(engine::WeakHandle<engine::Node>(boxNode->addChild(std::move(tick))));
      std::optional<engine::Color3> colour = COLOR_WHITE;
      // Only the second group is coloured: its first option in the grade colour, the other in red.
      if (g == 1) colour = o == 0 ? kGradeFiveColour : COLOR_RED;
      option->addChild(CreateCommonLabel(text(group.labels[o]), engine::Vec2(42, 23), 17, colour, engine::Vec2(0, 0.5f),
                                         engine::Size(86, 0)));
      options.push_back(std::move(option));
    }
    const engine::Size area{static_cast<float>(group.columns) * (kOptionSize.width + 4),
                            static_cast<float>(group.rows) * kOptionSize.height};
    // The holder is placed by its centre, so half the height comes off the top edge: the fourth
    // group is 138 high and sits at 316 - 69 = 247.
    auto holder = CreateLayer(area, std::nullopt, engine::Vec2(POPUP_SIZE_MID.width / 2, group.top - area.height / 2));
    // A fixed area keeps the table's row count, so a group with fewer labels than cells still has
    // its options at the same spacing.
    CreateMxN(*holder, group.columns, group.rows, std::move(options), std::nullopt, area);
    content->addChild(std::move(holder));
  }
  // Shows the filter passed in before the first tap; the ticks are created without regard to it.
  state->showTicks();
  // A plain pointer is taken before content is moved into the popup, so that both buttons can name
  // the popup to close.
  engine::Node* contentNode = content.get();
  auto cancel = CreateCommonButton("Event_btn_01.png", engine::Vec2(POPUP_SIZE_MID.width / 2 - 120, 80), {170, 60},
                                   [contentNode](engine::Button&) { closePopupOf(*contentNode); },
                                   ButtonTitle{text("button_cancel"), 22, std::nullopt});
  cancel->setName("popup_cancel");
  content->addChild(std::move(cancel));
  auto ok = CreateCommonButton("Event_btn_01.png", engine::Vec2(POPUP_SIZE_MID.width / 2 + 120, 80), {170, 60},
                               [state, contentNode, onOk = std::move(onOk)](engine::Button&) {
                                 // Copied before the popup is closed, so the value handed to onOk
                                 // does not depend on the popup's state.
                                 const MarketFilter chosen = state->filter;
                                 closePopupOf(*contentNode);
                                 if (onOk) onOk(chosen);
                               },
                               ButtonTitle{text("button_ok"), 22, std::nullopt});
  ok->setName("popup_ok");
  content->addChild(std::move(ok));
  return CommonCreatePopupMid("sjwpsxuan", std::move(content), true);
}
