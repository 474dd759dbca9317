/*
 * Draws a knockout bracket from a match map onto a loaded layout and opens a guild's match history
 * when its slot is tapped. The constructor binds nodes and the tap handler by name, so that
 * loading the layout in create can fill the pointers; create then keeps a copy of the map, fits
 * the root to the cell and calls draw. While drawing, the name shown in each slot is recorded, and
 * the tap handler later searches the kept map with that name. After creation the caller moves the
 * touch area with setVisibleRect when the bracket gets a new place.
 */
#include "guild/war/battle_list_layer.h"

#include <algorithm>
#include <utility>

#include "core/data/game_config.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/sprite.h"
#include "guild/home/guild_context.h"
#include "guild/war/war_rules.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
// Marks the glow child of a slot button, so that draw can tell a button that already has one and
// does not stack a second.
constexpr int kHighlightTag = 40;
}  // namespace

BattleListLayer::BattleListLayer(GuildContext& ctx, OpenMatchReport openReport)
    : ctx_(ctx), openReport_(std::move(openReport)) {
  // Layout names count from 1 and the arrays from 0: btBattleReport32 fills index 31.
  for (int i = 1; i <= 32; ++i) {
    bindMember("btBattleReport" + std::to_string(i), btBattleReport[static_cast<size_t>(i - 1)]);
    bindMember("imline32_" + std::to_string(i), imline32[static_cast<size_t>(i - 1)]);
  }
  for (int i = 1; i <= 16; ++i) bindMember("imline16_" + std::to_string(i), imline16[static_cast<size_t>(i - 1)]);
  for (int i = 1; i <= 8; ++i) bindMember("imline8_" + std::to_string(i), imline8[static_cast<size_t>(i - 1)]);
  for (int i = 1; i <= 4; ++i) bindMember("imline4_" + std::to_string(i), imline4[static_cast<size_t>(i - 1)]);
  bindMember("lbChampion", lbChampion);
  bindHandler("onClickBattleReport", &BattleListLayer::onClickBattleReport);
}

engine::Size BattleListLayer::getCellSize(const GuildContext& ctx) {
  const GameConfig* config = ctx.deps.config ? ctx.deps.config() : nullptr;
  return guildwar::bracketSize(config ? config->GetProjectType() : std::string());
}

std::unique_ptr<engine::Node> BattleListLayer::create(const json& MatrixPre, engine::Rect scrolViewrect) {
  engine::SpriteFrameCache::instance().loadSheet("GuildWar");
  engine::SpriteFrameCache::instance().loadSheet("MainFrame");
  matrix_ = MatrixPre.is_object() ? MatrixPre : json::object();
  // draw appends to this list, so names left from an earlier create would shift every slot's
  // index.
  slotNames_.clear();
  engine::LayoutResult layout = engine::loadLayout("guild/war/BattleListLayer", *this);
  // The layout is drawn for the larger edition; an edition whose bracket is smaller shows it scaled to fit, so that
  // every slot stays inside the scroll content and can be scrolled into view.
  const engine::Size cell = getCellSize(ctx_);
  const engine::Size drawn = layout.root->getContentSize();
  // The smaller ratio wins and 1 is the cap, so the root is shrunk but not enlarged: 580 x 660
  // into 554 x 624 gives min(1, 0.955, 0.945) = 0.945. The size test keeps a layout without a size
  // from causing a division by zero.
  if (drawn.width > 0 && drawn.height > 0)
    layout.root->setScale(std::min({1.0f, cell.width / drawn.width, cell.height / drawn.height}));
  draw(scrolViewrect);
  // The caller now owns the nodes, while this object keeps raw pointers to them; those pointers
  // are good only as long as the caller keeps the tree.
  return std::move(layout.root);
}

// Hides every winner line and the champion first, so a round that is not in the map simply stays
// hidden.
void BattleListLayer::draw(engine::Rect visible) {
  for (engine::Node* n : imline32) n->setVisible(false);
  for (engine::Node* n : imline16) n->setVisible(false);
  for (engine::Node* n : imline8) n->setVisible(false);
  for (engine::Node* n : imline4) n->setVisible(false);
  lbChampion->setVisible(false);
  setVisibleRect(visible);
  const json* info = ctx_.record.info();
  const int64_t ownId = info ? jsonx::integerOr<int64_t>(*info, "id", 0) : 0;
  for (int i = 1; i <= guildwar::kSlots; ++i) {
    engine::Button* button = btBattleReport[static_cast<size_t>(i - 1)];
    button->setSwallowTouches(false);
    const guildwar::Place place = guildwar::placeOf(1, i);
    const json* m = guildwar::matchOf(matrix_, place.key);
    static const json kEmpty = json::object();
    const json& match = m ? *m : kEmpty;
    const std::string name = guildwar::sideName(match, place.side1);
    const int64_t id = guildwar::sideId(match, place.side1);
    if (name.empty()) {
      button->setTitle(engine::Button::State::Normal, " ");
      button->setEnabled(false);
    } else {
      button->setTitle(engine::Button::State::Normal, name);
      // ownId is 0 when the player's guild is unknown, and a side without an id also reads as 0;
      // the id != 0 test keeps those two from matching.
      if (id != 0 && id == ownId && !button->getChildByTag(kHighlightTag)) {
        auto glow = CreateCommonSprite("Event_btn_eff2.png", Pos(button->getContentSize()));
        glow->setTag(kHighlightTag);
        button->addChild(std::move(glow));
      }
    }
    // Blank names are stored too, so that index i - 1 keeps belonging to slot i.
    slotNames_.push_back(name);
    imline32[static_cast<size_t>(i - 1)]->setVisible(guildwar::placeWon(matrix_, 1, i));
  }
  // Each pair joins a round to the first element of its line array; placesOf must therefore give
  // at most 16, 8 and 4 for rounds 2, 3 and 4.
  const std::pair<int, engine::Node* const*> later[] = {{2, imline16.data()}, {3, imline8.data()}, {4, imline4.data()}};
  for (const auto& [round, lines] : later) {
    if (!guildwar::roundPresent(matrix_, round)) continue;
    for (int p = 1; p <= guildwar::placesOf(round); ++p) lines[p - 1]->setVisible(guildwar::placeWon(matrix_, round, p));
  }
  if (const std::optional<std::string> champion = guildwar::championOf(matrix_)) {
    lbChampion->setString(*champion);
    lbChampion->setVisible(true);
  }
}

void BattleListLayer::setVisibleRect(engine::Rect visible) {
  for (engine::Button* button : btBattleReport)
    if (button) button->setTouchClipRect(visible);
}

void BattleListLayer::onClickBattleReport(engine::Node& sender) {
  const int t = sender.getTag();
  // The tag is the slot number from 1. It is also checked against the names recorded by draw,
  // because it indexes that list.
  if (t < 1 || t > guildwar::kSlots || static_cast<size_t>(t) > slotNames_.size()) return;
  const std::string& g = slotNames_[static_cast<size_t>(t - 1)];
  const std::vector<guildwar::HistoryEntry> history = guildwar::historyOf(matrix_, t, g);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(
      {guildwar::kListRowWidth, 2 * guildwar::kListRowHeight * static_cast<float>(history.size())});
  // Each entry takes two rows, its header above its match. With two entries the content is four
  // rows high: entry 1 has its match at offset 0 and its header at 1, entry 2 at 2 and 3, so later
  // entries stand higher.
  for (size_t k = 1; k <= history.size(); ++k) {
    const guildwar::HistoryEntry& h = history[k - 1];
    auto header = makeWarHeaderRow(ctx_, h.round);
    header->setPosition({0, guildwar::kListRowHeight * static_cast<float>(2 * k - 1)});
    content->addChild(std::move(header));
    // If the map lacks the match, the header still stands and the row below it stays empty.
    if (const json* m = guildwar::matchOf(matrix_, h.key)) {
      auto row = makeWarMatchRow(ctx_, *m, openReport_);
      row->setPosition({0, guildwar::kListRowHeight * static_cast<float>(2 * k - 2)});
      content->addChild(std::move(row));
    }
  }
  openWarListPopup(ctx_, "guild_war_zhanbao_title", "guild_war_zhanbao_desc", std::move(content));
}
