/*
 * Turns the ranking list of a reply into rows of a scroll view, first place on top.
 * `wingRankEntriesOf` reads and limits the entries, and `fillWingRank` makes one cell per entry,
 * numbering places by their order. Each cell carries the player's uid as the name of its portrait
 * button, which is how a press tells the detail opener whom to show.
 */
#include "companions/wings/wing_rank.h"

#include <utility>

#include "companions/wings/wing_rules.h"
#include "core/net/json_access.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Owns the cell object as the scroll view's tree owns this node, so a row and its handlers end
// together.
class WingRankCellRoot final : public engine::Node {
 public:
  std::unique_ptr<WingRankcell> owner;
};

}  // namespace

// Anything but an array gives an empty ranking.
std::vector<WingRankEntry> wingRankEntriesOf(const json& list) {
  std::vector<WingRankEntry> out;
  if (!list.is_array()) return out;
  for (const json& e : list) {
    // The limit counts accepted entries, so elements skipped below do not use up a row. They take
    // no place either: in a list of A, null, B, the entry B becomes second.
    if (out.size() >= kWingRankMaxRows) break;
    if (!e.is_object()) continue;
    WingRankEntry entry;
    entry.uid = jsonx::textOrNumber(e, "uid");
    entry.UName = jsonx::textOrNumber(e, "UName");
    entry.role = jsonx::integerOr<int>(e, "role", 0);
    entry.sex = jsonx::integerOr<int>(e, "sex", 0);
    entry.wing_lv = jsonx::textOrNumber(e, "wing_lv");
    out.push_back(std::move(entry));
  }
  return out;
}

WingRankcell::WingRankcell() {
  bindMember("im_rank", im_rank);
  bindMember("btHead", btHead);
  bindMember("lbName", lbName);
  bindMember("lb_rank", lb_rank);
  bindMember("lbWingLevel", lbWingLevel);
  bindHandler("onClickHend", &WingRankcell::onClickHend);
}

// The opener is stored and the layout bound before `initUI` runs, since that fills the bound
// widgets.
std::unique_ptr<engine::Node> WingRankcell::create(const WingRankEntry& info, int rank,
                                                   std::optional<engine::Rect> scrolViewrect, DetailOpener onDetail) {
  auto root = std::make_unique<WingRankCellRoot>();
  root->owner = std::make_unique<WingRankcell>();
  root->owner->onDetail_ = std::move(onDetail);
  engine::LayoutResult layout = engine::loadLayout("companions/wings/wingRankCell", *root->owner);
  root->setContentSize(getCellSize());
  root->addChild(std::move(layout.root));
  root->owner->initUI(info, rank, scrolViewrect);
  return root;
}

// Null for a node that `create` did not make.
WingRankcell* WingRankcell::of(engine::Node& root) {
  auto* r = dynamic_cast<WingRankCellRoot*>(&root);
  return r ? r->owner.get() : nullptr;
}

void WingRankcell::initUI(const WingRankEntry& info, int rank, std::optional<engine::Rect> scrolViewrect) {
  // Only the first three places have a picture, so rank 2 uses "tianyu_paihang2.png"; all ranks
  // also get the text line below.
  if (rank >= 1 && rank <= 3) {
    im_rank->setSpriteFrame("tianyu_paihang" + std::to_string(rank) + ".png");
    im_rank->setVisible(true);
  } else {
    im_rank->setVisible(false);
  }
  // Limits the portrait's touches to the visible part of the list, so a row scrolled out of view
  // does not react.
  btHead->setTouchClipRect(scrolViewrect);
  // A drag that begins on a portrait still scrolls the list.
  btHead->setSwallowTouches(false);
  // A role and sex without a portrait fall back to the plain board picture. Both button states get
  // the same image.
  const std::string head = SetMyHead(info.role, info.sex, 2).value_or("board_head.png");
  btHead->setBackground(engine::Button::State::Normal, head);
  btHead->setBackground(engine::Button::State::Highlighted, head);
  lbName->setString(info.UName);
  lb_rank->setString(uiText("lan_rank") + ":" + std::to_string(rank));
  lbWingLevel->setString(uiText("wings_cell_desc_1") + info.wing_lv);
  // The detail opener receives just the button, so the uid has to travel in its name.
  btHead->setName(info.uid);
}

void WingRankcell::onClickHend(engine::Node& sender) {
  if (onDetail_) onDetail_(sender);
}

// Builds all rows at once. The returned pointers own nothing and hold only while the rows stay in
// the scroll view.
std::vector<WingRankcell*> fillWingRank(engine::Node& host, const std::vector<WingRankEntry>& entries,
                                        const WingRankcell::DetailOpener& onDetail) {
  const float n = static_cast<float>(entries.size());
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({kWingRankCellWidth, kWingRankCellHeight * n});
  // Taken before `content` is moved into the scroll view, because the rows are added afterwards.
  engine::Node* container = content.get();
  // The offset aligns the top of the content with the top of the host: 1000 of rows in a host 400
  // high start at -600, which shows the first place.
  engine::ScrollView* view =
      CreateScrollViewByFather(host, std::move(content), engine::Vec2(0, host.getContentSize().height - kWingRankCellHeight * n));
  const std::optional<engine::Rect> rect = view ? std::optional<engine::Rect>(CommonScrollViewRect(*view)) : std::nullopt;
  std::vector<WingRankcell*> rows;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int place = static_cast<int>(i) + 1;
    std::unique_ptr<engine::Node> row = WingRankcell::create(entries[i], place, rect, onDetail);
    // Heights count from the bottom, so of five rows the first sits at four cell heights and the
    // fifth at 0.
    row->setPosition(0, kWingRankCellHeight * n - kWingRankCellHeight * static_cast<float>(place));
    rows.push_back(WingRankcell::of(*row));
    container->addChild(std::move(row));
  }
  return rows;
}
