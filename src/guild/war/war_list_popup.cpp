/*
 * Builds the guild war's scrolling list popups and the rows that fill them. A caller prepares a
 * content node of its final size, with its rows stacked from the top edge down, then hands it to
 * `openWarListPopup`, which wraps it in a scroll view, a frame and a close button. `showStandings`
 * runs that whole path for a bracket map: the sections and the height first, then the header and
 * match rows, then the popup. The ranking row is outside that path and goes back to its caller
 * unplaced. No state is kept between calls, so a row's button carries its own copy of the match.
 */
#include "guild/war/war_list_popup.h"

#include <algorithm>
#include <utility>

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "guild/home/guild_context.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr engine::Size kPopupSize{600, 780};
// 540 wide and 560 high. Placed at (30, 96) in the 600 x 780 popup, it leaves 30 free on both
// sides and ends at 656, below the description's position at 696.
constexpr engine::Size kListArea{kPopupSize.width - 60, 560};
constexpr engine::Color3 kWinner{0, 255, 0};
constexpr engine::Color3 kLoser{140, 140, 140};
constexpr engine::Color3 kOwnGuild{255, 255, 0};

std::unique_ptr<engine::Node> rowNode(engine::Size size) {
  auto row = std::make_unique<engine::Node>();
  row->setContentSize(size);
  return row;
}

// Takes the label and gives it back, so it can wrap a `CreateCommonLabel` call right inside
// `addChild`. The name lets other code find the label in the tree.
std::unique_ptr<engine::Label> named(std::unique_ptr<engine::Label> label, const std::string& name) {
  label->setName(name);
  label->enableOutline({0, 0, 0, 255});
  return label;
}

}  // namespace

// Only the board is shortened by `gap`; the row keeps its full size, so callers can stack rows by
// the plain row height. A 43 high row with a gap of 4 gets a board 39 high.
std::unique_ptr<engine::Node> warRow(engine::Size size, float gap) {
  auto row = rowNode(size);
  auto back = std::make_unique<engine::Scale9Sprite>("board_guildrow.png", engine::Insets(8));
  back->setPreferredSize({size.width, size.height - gap});
  back->setPosition(Pos(size));
  row->addChild(std::move(back));
  return row;
}

// `content` must not be null and must have its content size set already: the container's height,
// the centring, the opening offset and whether the list scrolls are all worked out from that size.
// Rows added later would not change them.
PopupRoot* openWarListPopup(const GuildContext& ctx, const std::string& titleKey, const std::string& descKey,
                            std::unique_ptr<engine::Node> content) {
  engine::SpriteFrameCache::instance().loadSheet("Guild");
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  auto popup = std::make_unique<engine::Node>();
  popup->setContentSize(kPopupSize);
  popup->setAnchorPoint({0.5f, 0.5f});
  auto back = std::make_unique<engine::Scale9Sprite>("board_guildpanel.png", engine::Insets(16));
  back->setPreferredSize(kPopupSize);
  back->setPosition(Pos(kPopupSize));
  popup->addChild(std::move(back));
  auto plate = std::make_unique<engine::Scale9Sprite>("board_guildthings.png", engine::Insets(10));
  plate->setPreferredSize({420, 48});
  plate->setPosition({kPopupSize.width / 2, kPopupSize.height - 36});
  popup->addChild(std::move(plate));
  popup->addChild(named(CreateCommonLabel(ctx.text(titleKey), engine::Vec2(kPopupSize.width / 2, kPopupSize.height - 36),
                                          FontSize5, engine::Color3{255, 236, 190}),
                        "title_hero_aura"));
  popup->addChild(named(CreateCommonLabel(ctx.text(descKey), engine::Vec2(kPopupSize.width / 2, kPopupSize.height - 84),
                                          FontSize1, COLOR_WHITE, std::nullopt, engine::Size(540, 44),
                                          engine::HAlign::Center, engine::VAlign::Center),
                        "lbDesc"));
  auto area = std::make_unique<engine::Node>();
  area->setName("scrollLayer");
  area->setContentSize(kListArea);
  area->setPosition({30, 96});
  engine::Node* holder = popup->addChild(std::move(area));
  // The content, centred across the area, in a container as high as the content; the view opens at its top.
  const engine::Size size = content->getContentSize();
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({kListArea.width, size.height});
  // With the anchor at the lower left corner the position is that corner's, so half of the spare
  // width centres the content: 494 wide in 540 gives x = 23.
  content->setAnchorPoint({0, 0});
  content->setPosition({(kListArea.width - size.width) / 2, 0});
  container->addChild(std::move(content));
  // The offset puts the container's top edge on the area's top edge. Content 860 high gives 560 -
  // 860 = -300, hiding the lowest 300 until the player scrolls; content 100 high gives 460, so a
  // short list hangs from the top instead of lying at the bottom.
  engine::ScrollView* view =
      CreateScrollViewByFather(*holder, std::move(container), engine::Vec2(0, kListArea.height - size.height));
  // A list that fits has nothing to scroll, so dragging is turned on only above 560. The view may
  // be null, and is tested again before the buttons are clipped.
  if (view) view->setTouchEnabled(size.height > kListArea.height);
  auto close = CreateCommonButton("Event_btn_01.png", engine::Vec2(kPopupSize.width / 2, 50), engine::Size(144, 50),
                                  [](engine::Button& b) { closePopupOf(b); }, ButtonTitle{ctx.text("button_close")});
  close->setName("btClose");
  engine::Button* closeButton = popup->addChild(std::move(close));
  // The popup takes over the node tree here. `closeButton` points into that tree, so it is used
  // only when a root came back; the back button then does the same as the close button.
  PopupRoot* root = CommonCreatePopup(std::move(popup), "guildwarlist");
  if (root) root->setBackButton(closeButton);
  // The rows' buttons take taps only inside the list, measured where the popup stands.
  if (root && view) clipButtonsIn(*view->getContainer(), CommonScrollViewRect(*view));
  return root;
}

// `round` goes into the text key as it is, so each round passed in needs its own "guilg_war_list_"
// text. The row has the same size as a match row, which lets `setStandingLayer` stack both with
// one step.
std::unique_ptr<engine::Node> makeWarHeaderRow(const GuildContext& ctx, int round) {
  auto row = rowNode({guildwar::kListRowWidth, guildwar::kListRowHeight});
  auto panel = std::make_unique<engine::Node>();
  panel->setName("layertype2");
  panel->setContentSize(row->getContentSize());
  auto strip = std::make_unique<engine::Scale9Sprite>("board_guildthings.png", engine::Insets(10));
  strip->setPreferredSize({guildwar::kListRowWidth, guildwar::kListRowHeight - 4});
  strip->setPosition(Pos(row->getContentSize()));
  panel->addChild(std::move(strip));
  panel->addChild(named(CreateCommonLabel(ctx.text("guilg_war_list_" + std::to_string(round)),
                                          Pos(row->getContentSize()), FontSize1, engine::Color3{255, 236, 190}),
                        "lbMingci"));
  row->addChild(std::move(panel));
  return row;
}

// `match` is only read during the call, since the button keeps a copy. `openReport` may be empty,
// and a tap then does nothing.
std::unique_ptr<engine::Node> makeWarMatchRow(const GuildContext& ctx, const json& match, OpenMatchReport openReport) {
  const engine::Size size{guildwar::kListRowWidth, guildwar::kListRowHeight};
  auto row = rowNode(size);
  auto panel = std::make_unique<engine::Node>();
  panel->setName("layertype1");
  panel->setContentSize(size);
  auto back = std::make_unique<engine::Scale9Sprite>("board_guildrow.png", engine::Insets(8));
  back->setPreferredSize({size.width, size.height - 4});
  back->setPosition(Pos(size));
  panel->addChild(std::move(back));
  // Compares ids, not names. Exactly one side is drawn green: side 1 when the winner's id is its
  // own, side 2 in every other case.
  const bool firstWon = guildwar::winnerOf(match) == guildwar::sideId(match, true);
  bool bothNamed = true;
  for (bool side1 : {true, false}) {
    std::string name = guildwar::sideName(match, side1);
    // An empty name marks a side that has no guild to show. One such side is enough to disable the
    // report button below.
    if (name.empty()) {
      name = ctx.text("guilg_war_list_desc");
      bothNamed = false;
    }
    auto label = CreateCommonLabel(name, engine::Vec2(side1 ? 100 : 290, size.height / 2), FontSize1,
                                   side1 == firstWon ? kWinner : kLoser);
    const float w = label->getContentSize().width;
    // Names are only ever shrunk: one 340 wide is scaled by 0.5, one 120 wide stays as it is. The
    // two names stand 190 apart, so a limit of 170 leaves at least 20 between them for the "VS".
    if (w > 170) label->setScale(170 / w);
    panel->addChild(named(std::move(label), side1 ? "lbguild1" : "lbguild2"));
  }
  panel->addChild(CreateCommonLabel("VS", engine::Vec2(195, size.height / 2), FontSize1, COLOR_WHITE));
  // The button can be tapped long after the caller's `match` is gone, so the callback holds its
  // own copy and never the reference.
  json kept = match;
  auto report = CreateCommonButton(
      "Event_btn_03.png", engine::Vec2(432, size.height / 2), engine::Size(110, 36),
      [kept, openReport](engine::Button&) {
        if (openReport) openReport(kept);
      },
      ButtonTitle{ctx.text("union_battle_18"), FontSize1});
  report->setName("btZhanbao");
  // The button lets the touch through, so a drag that begins on it can still reach the scroll view
  // behind.
  report->setSwallowTouches(false);
  report->setEnabled(bothNamed);
  panel->addChild(std::move(report));
  row->addChild(std::move(panel));
  return row;
}

// First half of building the standings. It fixes the layer's height and fills `sections`,
// replacing what the caller had there; both must then go unchanged to `setStandingLayer`, which
// measures from that height.
std::unique_ptr<engine::Node> CreateStandingLayer(const json& matrix, std::vector<guildwar::StandingSection>& sections) {
  sections = guildwar::standingSections(matrix);
  auto layer = std::make_unique<engine::Node>();
  layer->setContentSize(
      {guildwar::kListRowWidth, guildwar::kListRowHeight * static_cast<float>(guildwar::standingRows(sections))});
  return layer;
}

void setStandingLayer(const GuildContext& ctx, const json& matrix, engine::Node& layer,
                      const std::vector<guildwar::StandingSection>& sections, const OpenMatchReport& openReport) {
  // Positions are lower edges, so `top` is lowered before a row is placed. In a layer 215 high
  // with one header and four matches, the header stands at 172 and the matches at 129, 86, 43 and
  // 0.
  float top = layer.getContentSize().height;
  auto put = [&](std::unique_ptr<engine::Node> row) {
    top -= guildwar::kListRowHeight;
    row->setPosition({0, top});
    layer.addChild(std::move(row));
  };
  for (const guildwar::StandingSection& section : sections) {
    put(makeWarHeaderRow(ctx, section.round));
    // A key without a match in the map is skipped without lowering `top`, so the rows after it
    // close up and leave no hole.
    for (const std::string& key : section.keys)
      if (const json* m = guildwar::matchOf(matrix, key)) put(makeWarMatchRow(ctx, *m, openReport));
  }
}

PopupRoot* showStandings(const GuildContext& ctx, const json& matrix, const OpenMatchReport& openReport) {
  std::vector<guildwar::StandingSection> sections;
  std::unique_ptr<engine::Node> layer = CreateStandingLayer(matrix, sections);
  setStandingLayer(ctx, matrix, *layer, sections, openReport);
  return openWarListPopup(ctx, "guild_war_zhanbao_title", "guild_war_zhanbao_desc", std::move(layer));
}

// `rank` and `power` are shown as given; nothing is sorted or formatted here. The caller sets the
// row's position.
std::unique_ptr<engine::Node> makeGuildWarCell(const GuildContext& ctx, int rank, const std::string& name,
                                               const std::string& power, int64_t placement) {
  const engine::Size size{554, guildwar::kListRowHeight};
  auto row = warRow(size, 4);
  const json* info = ctx.record.info();
  // Without a guild record no row counts as the player's own, and neither does a row with an empty
  // name, which could otherwise equal an empty name in the record.
  const bool own = info && !name.empty() && jsonx::textOrNumber(*info, "name") == name;
  auto effect = std::make_unique<engine::Scale9Sprite>("Event_btn_eff2.png", engine::Insets(12));
  effect->setPreferredSize({size.width, size.height});
  effect->setPosition(Pos(size));
  effect->setName("lbEffect");
  // The highlight is added to every row and merely hidden on the others, so the row's children are
  // the same whichever guild it shows.
  effect->setVisible(own);
  row->addChild(std::move(effect));
  const engine::Color3 colour = own ? kOwnGuild : COLOR_WHITE;
  row->addChild(named(CreateCommonLabel(std::to_string(rank), engine::Vec2(36, size.height / 2), FontSize1, colour),
                      "lbranknum"));
  auto nameLabel = CreateCommonLabel(name, engine::Vec2(180, size.height / 2), FontSize1, colour);
  if (const float w = nameLabel->getContentSize().width; w > 180) nameLabel->setScale(180 / w);
  row->addChild(named(std::move(nameLabel), "lbguildname"));
  row->addChild(named(CreateCommonLabel(power, engine::Vec2(340, size.height / 2), FontSize1, colour), "lbguildpower"));
  const std::optional<std::string> key = guildwar::placementKey(placement);
  // A code without a text key still gets its label, empty and hidden, so a lookup of
  // `lbShangciPaiming` finds a node in every row.
  auto place = CreateCommonLabel(key ? ctx.text(*key) : std::string(), engine::Vec2(474, size.height / 2), 16,
                                 engine::Color3{255, 200, 60});
  place->setVisible(key.has_value());
  row->addChild(named(std::move(place), "lbShangciPaiming"));
  return row;
}
