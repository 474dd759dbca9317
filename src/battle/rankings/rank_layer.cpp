/*
 * Turns server ranking lists into rows and shows them in a scrolling popup. `rankRowsOf` reduces
 * the JSON to `RankRow` values, and `RankLayer::open` mounts the layout, picks heading and title
 * by kind, builds one cell per row and hands the cells to `fillRows`. Ownership runs through the
 * node tree: a root node holds the object its layout was bound to, so the raw pointers in `cells_`
 * and the bound members last only as long as those nodes. `mount` has to succeed before a label or
 * the scroll area is touched, because the layout load is what fills them.
 */
#include "battle/rankings/rank_layer.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/json_access.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/screen_events.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Medals and row boards; the popup's board and the portraits.
// The companions' sheet owns the companions' heads and the two skill-set boards that the rows lie on.
constexpr const char* kSheets[] = {"Arena", "Tasks", "Home", "MainFrame", "Companions"};
// Indexed by place minus 1, so the order first, second, third matters.
constexpr const char* kMedals[] = {"pic_pvpfirst.png", "pic_pvpsecond.png", "pic_pvpthird.png"};

class RankPopupRoot final : public PopupRoot {
 public:
  // Keeps the popup's logic alive exactly as long as its node; removing the node from the layer
  // destroys both.
  std::unique_ptr<RankLayer> owner;
};

class RankCellRoot final : public engine::Node {
 public:
  // `RankLayer::open` reads this back to collect the row pointers.
  std::unique_ptr<Rankcell> owner;
};

int intOf(const json& entry, const char* key) { return jsonx::integerOr<int>(entry, key, 0); }

}  // namespace

// A label placed `gap` right of another's right edge (both anchored at their left middle or as laid out).
void placeRightOf(engine::Node& anchorNode, engine::Node& label, float gap) {
  // Positions refer to the anchor point, so the right edge is x plus the part of the width beyond
  // it. With x 100, width 40 and anchor 0 the edge is 140; a label 20 wide anchored at 0.5 with
  // gap 5 then goes to 155. Both nodes must share a parent for the numbers to be comparable.
  const float right = anchorNode.getPositionX() + anchorNode.getContentSize().width * (1 - anchorNode.getAnchorPoint().x);
  label.setPosition(right + gap + label.getContentSize().width * label.getAnchorPoint().x, label.getPositionY());
}

// A label placed so that its right edge ends `gap` left of another's left edge.
void placeLeftOf(engine::Node& anchorNode, engine::Node& label, float gap) {
  // With x 200, width 60 and anchor 0.5 the left edge is 170; a label 40 wide anchored at 0 with
  // gap 5 goes to 125 and so ends at 165.
  const float left = anchorNode.getPositionX() - anchorNode.getContentSize().width * anchorNode.getAnchorPoint().x;
  label.setPosition(left - gap - label.getContentSize().width * (1 - label.getAnchorPoint().x), label.getPositionY());
}

RankRow rankRowOf(const json& entry, int place) {
  RankRow row;
  // The place comes from the caller's count, while the entry's own `idx` is kept as text in
  // `ranks`; the two may differ.
  row.rank = place;
  row.name = jsonx::textOrNumber(entry, "name");
  row.family = jsonx::textOrNumber(entry, "union_name");
  row.ranks = jsonx::textOrNumber(entry, "idx");
  row.power = jsonx::textOrNumber(entry, "power");
  row.sign = jsonx::textOrNumber(entry, "sign");
  row.head = intOf(entry, "role");
  row.sex = intOf(entry, "sex");
  row.leavel = jsonx::textOrNumber(entry, "level");
  row.uid = jsonx::textOrNumber(entry, "uid");
  return row;
}

RankRow guildRankRowOf(const json& entry, int place) {
  // The player reading already fills `sign`, name and portrait from the same keys; only the fields
  // that differ are overwritten.
  RankRow row = rankRowOf(entry, place);
  row.isGuildRank = true;
  row.power = jsonx::textOrNumber(entry, "total_power");
  row.family.clear();
  return row;
}

std::vector<RankRow> rankRowsOf(const json& list, bool guildRank) {
  std::vector<RankRow> rows;
  if (!list.is_array()) return rows;
  for (const json& entry : list) {
    if (rows.size() >= kRankRowsMost) break;
    if (!entry.is_object()) continue;
    // Counts the rows built, not the entries read, so a skipped entry leaves no gap: a record, a
    // number and a record give places 1 and 2.
    const int place = static_cast<int>(rows.size()) + 1;
    rows.push_back(guildRank ? guildRankRowOf(entry, place) : rankRowOf(entry, place));
  }
  return rows;
}

std::string rankHeadingKey(int kind) {
  // Kind 2 gives "list_desc2". Kind 5 falls through to the empty key, and `RankLayer::open` uses
  // its caller's heading instead.
  if (kind >= kRankClass1 && kind <= kRankLevel) return "list_desc" + std::to_string(kind);
  if (kind == kRankArena) return "GALa_rankDesc";
  return {};
}

std::string rankTitleKey(int kind) {
  static const char* const kTitles[] = {"shaolinb", "wudangb", "tangmenb", "levelb"};
  // The table starts at kind 1: kind 4 reads index 3 and gives "title_levelb".
  if (kind >= kRankClass1 && kind <= kRankLevel) return std::string("title_") + kTitles[kind - 1];
  if (kind == kRankGuildWar) return "title_bhphang";
  if (kind == kRankArena) return "title_pvplist";
  return {};
}

void loadRankingSheets() {
  for (const char* sheet : kSheets) engine::SpriteFrameCache::instance().loadSheet(sheet);
}

std::string rankPortrait(int role, int sex) { return SetMyHead(role, sex, 2).value_or("board_head.png"); }

// ---- Rankcell

Rankcell::Rankcell() {
  bindMember("imPVPnum", imPVPnum);
  bindMember("mBgSprite", mBgSprite);
  bindMember("lbName", lbName);
  bindMember("lbFamily", lbFamily);
  bindMember("sign", sign);
  bindMember("guild", guild);
  bindMember("Leader", Leader);
  bindMember("guildLeaderName", guildLeaderName);
  bindMember("lbPower", lbPower);
  bindMember("lbPowerNum", lbPowerNum);
  bindMember("imHead", imHead);
  bindMember("imSchoolIcon", imSchoolIcon);
  bindMember("lbRank", lbRank);
  bindMember("lbRankNum", lbRankNum);
  bindMember("lbQianM", lbQianM);
  bindMember("lbLevle", lbLevle);
  bindMember("lbPVPnum", lbPVPnum);
  bindMember("clickButton", clickButton);
  bindHandler("onClickBtn", &Rankcell::onClickBtn);
}

std::unique_ptr<engine::Node> Rankcell::create(const RankRow& row, PlayerDetailOpener onDetail) {
  auto root = std::make_unique<RankCellRoot>();
  root->owner = std::make_unique<Rankcell>();
  root->owner->onDetail_ = std::move(onDetail);
  engine::LayoutResult layout = engine::loadLayout("battle/rankings/Rankcell", *root->owner);
  root->setContentSize(getCellSize());
  root->addChild(std::move(layout.root));
  // Filling comes last because it writes through members that are null until the layout is loaded.
  root->owner->fill(row);
  return root;
}

void Rankcell::fill(const RankRow& row) {
  // Places 1 to 3 by position in the list, whatever rank number the entry carries.
  if (row.rank >= 1 && row.rank <= 3) {
    // Later places keep the badge and board that the layout brings.
    imPVPnum->setSpriteFrame(kMedals[row.rank - 1]);
    mBgSprite->setSpriteFrame("board_challengemap.png");
  }
  lbName->setString(row.name);
  if (!row.isGuildRank && !row.family.empty()) {
    lbFamily->setString("[" + row.family + "]");
    lbFamily->setVisible(true);
    // The name must have its text by now, since its width decides where the guild starts: x 120
    // and width 80 put the guild at 207.
    lbFamily->setPosition(lbName->getPositionX() + lbName->getContentSize().width + 7, lbFamily->getPositionY());
  } else {
    lbFamily->setVisible(false);
  }
  if (row.isGuildRank) {
    // `sign` and `guild` are alternatives, so one is hidden whenever the other shows; in a guild
    // row `row.sign` holds the leader's name.
    sign->setVisible(false);
    guild->setVisible(true);
    Leader->setString(uiText("union_battle_12"));
    guildLeaderName->setString(row.sign);
    placeRightOf(*Leader, *guildLeaderName, 5);
    lbPower->setString(uiText("union_battle_13"));
  } else {
    sign->setVisible(true);
    guild->setVisible(false);
    lbPower->setString(uiText("GALa_rank_2"));
  }
  lbPowerNum->setString(row.power);
  // Both texts are set first because the placing uses both widths; the caption moves left as the
  // number grows.
  placeLeftOf(*lbPowerNum, *lbPower, 5);
  imHead->setSpriteFrame(rankPortrait(row.head, row.sex));
  imSchoolIcon->setSpriteFrame("school_icon_" + std::to_string(row.head) + ".png");
  lbRank->setString(uiText("GALa_rank_1"));
  lbRankNum->setString(row.ranks);
  placeRightOf(*lbRank, *lbRankNum, 5);
  lbQianM->setString(row.sign);
  lbLevle->setString("Lv." + row.leavel);
  lbPVPnum->setString(row.ranks);
  // A drag that starts on a row scrolls the list; the button names the player.
  clickButton->setSwallowTouches(false);
  // The detail opener receives nothing but the button, so the uid has to travel in its name.
  clickButton->setName(row.uid);
}

void Rankcell::onClickBtn(engine::Node& sender) {
  if (onDetail_) onDetail_(sender);
}

// ---- RankingPopup

RankingPopup::RankingPopup() {
  bindMember("mButtonClose", mButtonClose);
  bindMember("swallowLayer", swallowLayer);
  bindMember("scrollLayer", scrollLayer);
  bindHandler("onCloseClick", &RankingPopup::onCloseClick);
}

// Root owns this object. On failure root is destroyed with the call, and this popup with it, so a
// caller must not touch the popup after false.
bool RankingPopup::mount(const std::string& layout, std::unique_ptr<engine::Node> root, const std::string& popupName) {
  engine::Layer* layer = popupLayer();
  if (!layer) return false;
  loadRankingSheets();
  engine::LayoutResult loaded = engine::loadLayout(layout, *this);
  root->setContentSize(CommonSize);
  root->addChild(std::move(loaded.root));
  if (auto* popup = dynamic_cast<PopupRoot*>(root.get())) popup->setBackButton(mButtonClose);
  mButtonClose->setTitle(engine::Button::State::Normal, uiText("button_close"));
  SetTouchEventForLayer(*swallowLayer, [](const engine::Touch&) {});
  // The layer owns the node and the node owns this object, so only a weak handle is kept here.
  top_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(root)));
  engine::popupShown(popupName);
  return true;
}

void RankingPopup::fillRows(std::vector<std::unique_ptr<engine::Node>> rows, float cellHeight, float contentHeight) {
  const engine::Size area = scrollLayer->getContentSize();
  contentHeight_ = contentHeight;
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({kRankCellWidth, contentHeight});
  // Rows are placed by their lower edge, counting down from the top: three rows of 140 in a height
  // of 420 get y 280, 140 and 0.
  float y = contentHeight;
  for (std::unique_ptr<engine::Node>& row : rows) {
    y -= cellHeight;
    row->setPosition((area.width - kRankCellWidth) / 2, y);
    container->addChild(std::move(row));
  }
  // The offset lines up the content's top with the area's top. In an area 700 high, content of
  // 1400 starts at -700 and content of 420 at 280.
  CreateScrollViewByFather(*scrollLayer, std::move(container), engine::Vec2(0, area.height - contentHeight));
}

bool RankingPopup::isOpen() const {
  const engine::Node* top = top_.get();
  // A removed node may still exist for a while, so one already cleaned up counts as closed too.
  return top && !top->isCleanedUp();
}

void RankingPopup::onCloseClick(engine::Node&) {
  // The popup owns this owner: it goes at the end of the frame, not under this handler.
  if (engine::Node* top = top_.get()) removeSelf(top);
}

// ---- RankLayer

RankLayer::RankLayer() {
  bindMember("leRankTop", leRankTop);
  bindMember("leRankTittle", leRankTittle);
}

RankLayer* RankLayer::open(int roleType, const std::string& heading, const std::vector<RankRow>& rows,
                           PlayerDetailOpener onDetail) {
  auto root = std::make_unique<RankPopupRoot>();
  root->owner = std::make_unique<RankLayer>();
  // The reference stays valid when root is moved into `mount`, as only the pointer moves, not the
  // object.
  RankLayer& self = *root->owner;
  self.roleType = roleType;
  if (!self.mount("battle/rankings/RankListLayer", std::move(root), "RankLayer")) return nullptr;
  self.leRankTop->setString(roleType == kRankGuildWar ? heading : uiText(rankHeadingKey(roleType)));
  self.leRankTittle->setString(uiTitleText(rankTitleKey(roleType)));
  std::vector<std::unique_ptr<engine::Node>> cells;
  for (const RankRow& row : rows) {
    cells.push_back(Rankcell::create(row, onDetail));
    // Taken before the cells are moved into the scroll area; the row objects stay where they are.
    // The cast holds because `Rankcell::create` builds a `RankCellRoot`.
    self.cells_.push_back(static_cast<RankCellRoot*>(cells.back().get())->owner.get());
  }
  self.fillRows(std::move(cells), kRankCellHeight, kRankCellHeight * static_cast<float>(rows.size()));
  return &self;
}
