/*
 * Builds the rankings' home popup, where a row names the leader of one ranking and opens that
 * ranking or the leader's detail. The reply is first turned into a plan of styles and leaders,
 * then a cell is made for each planned row and fills itself from its leader. Clicks go from the
 * cell back to the list layer, which either calls a configured callback or requests a ranking and
 * opens it when the reply comes. The style number ties it together: it picks the picture and the
 * texts and, for the power rankings, is the id sent to the server.
 */
#include "battle/rankings/rank_home.h"

#include <utility>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/data/constants.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {

// Indexed by style - 1, so a style has to lie in 1 to 6; a new style needs its picture here.
constexpr const char* kHomePictures[] = {"pic_guildsl.png", "pic_guildwd.png", "pic_guildtm.png",
                                         "pic_levelwd.png", "pic_guildbw.png", "pic_guildcharts.png"};

// The popup node owns the layer object behind it, so closing the popup also ends the object its
// controls are bound to. The cell root below does the same for a cell.
class RankHomeRoot final : public PopupRoot {
 public:
  std::unique_ptr<RankHomeLayer> owner;
};

class RankHomeCellRoot final : public engine::Node {
 public:
  std::unique_ptr<RankHomeCell> owner;
};

std::string titleKeyOf(int style) {
  if (style == kHomeStyleArena) return "game_info_rank_pvp";
  if (style == kHomeStyleGuildWar) return "game_info_rank_family";
  return "game_info_rank_" + std::to_string(style);
}

}  // namespace

// The plan holds pointers into `data`, which must outlive it. The arena row is always first, even
// without a leader; the guild war row appears only when the reply has one.
std::vector<HomeRowPlan> rankHomeRows(const json& data) {
  std::vector<HomeRowPlan> rows;
  rows.push_back({kHomeStyleArena, jsonx::member(data, "arena")});
  if (jsonx::present(data, "kh_union_battle")) rows.push_back({kHomeStyleGuildWar, jsonx::member(data, "kh_union_battle")});
  const json& power = jsonx::arrayOrEmpty(data, "power");
  for (int i = 1; i <= 4; ++i) {
    if (power.size() < static_cast<size_t>(i)) break;
    const json& leader = power[i - 1];
    // A skipped leader does not shift the later ones, because the style is the position in the
    // list: if the second of three has no id, the rows get styles 1 and 3.
    if (!leader.is_object() || jsonx::numberOr(leader, "uid", 0) == 0) continue;
    rows.push_back({i, &leader});
  }
  for (HomeRowPlan& row : rows) {
    // A value that is not an object counts as no leader, and its cell then keeps the look of the
    // layout.
    if (row.leader && !row.leader->is_object()) row.leader = nullptr;
  }
  return rows;
}

float rankHomeContentHeight(const json& data) {
  // Room for the most rows the plan can have: arena plus four power rankings are 5, with the guild
  // war 6. Skipped leaders do not make the content shorter.
  const int n = jsonx::present(data, "kh_union_battle") ? 4 : 3;
  return static_cast<float>(n + 2) * kRankHomeCellHeight;
}

// ---- RankHomeCell

RankHomeCell::RankHomeCell(GameListLayer& lists, int style_) : style(style_), lists_(lists) {
  // The names are registered in the constructor because `create` loads the layout right
  // afterwards, and the loading fills these pointers.
  bindMember("spriteArr", spriteArr);
  bindMember("imHead", imHead);
  bindMember("buttonHear", buttonHear);
  bindMember("buttonclike", buttonclike);
  bindMember("lbBiaoti", lbBiaoti);
  bindMember("lbnum", lbnum);
  bindMember("layerPower", layerPower);
  bindMember("layerInte", layerInte);
  bindMember("lbPower", lbPower);
  bindMember("lbPowernum", lbPowernum);
  bindMember("lbPowernum1", lbPowernum1);
  bindHandler("onClickRButton", &RankHomeCell::onClickRButton);
  bindHandler("onClickButtonHear", &RankHomeCell::onClickButtonHear);
}

std::unique_ptr<engine::Node> RankHomeCell::create(GameListLayer& lists, int style, const json* playerInfo) {
  auto root = std::make_unique<RankHomeCellRoot>();
  root->owner = std::make_unique<RankHomeCell>(lists, style);
  engine::LayoutResult layout = engine::loadLayout("battle/rankings/RankHomeCell", *root->owner);
  root->setContentSize(getCellSize());
  root->addChild(std::move(layout.root));
  RankHomeCell& cell = *root->owner;
  const bool guildWar = style == kHomeStyleGuildWar;
  // The two layers share the cell's place: one shows a fighter's power, the other the guild's
  // total, so exactly one is visible.
  cell.layerPower->setVisible(!guildWar);
  cell.layerInte->setVisible(guildWar);
  if (playerInfo) cell.fill(*playerInfo);
  return root;
}

void RankHomeCell::fill(const json& leader) {
  spriteArr->setSpriteFrame(kHomePictures[style - 1]);
  imHead->setSpriteFrame(rankPortrait(jsonx::integerOr<int>(leader, "role", 0), jsonx::integerOr<int>(leader, "sex", 0)));
  lbBiaoti->setString(uiTitleText(titleKeyOf(style)));
  const std::string name = jsonx::textOrNumber(leader, "name");
  if (style == kHomeStyleArena)
    lbnum->setString(uiText("list_first0") + name);
  else if (style == kHomeStyleGuildWar)
    lbnum->setString(uiText("list_first5") + name);
  else
    lbnum->setString(uiText("list_first" + std::to_string(style)) + name);
  if (style == kHomeStyleGuildWar) {
    lbPowernum1->setString(uiText("union_battle_13") + jsonx::textOrNumber(leader, "total_power"));
  } else {
    lbPower->setString(uiTitleText("equip_battle_value_title"));
    lbPowernum->setString(jsonx::textOrNumber(leader, "power"));
    // The right edge of the title from its anchor: at x 100, 80 wide and anchored at 0.5 it is
    // 140, so the number starts at 145. Both texts must be set before this, since their widths
    // enter the sum.
    const float right = lbPower->getPositionX() + lbPower->getContentSize().width * (1 - lbPower->getAnchorPoint().x);
    lbPowernum->setPosition(right + 5 + lbPowernum->getContentSize().width * lbPowernum->getAnchorPoint().x,
                            lbPowernum->getPositionY());
  }
  // The leader's id travels as the button's name, as the detail callback gets only the button.
  buttonHear->setName(jsonx::textOrNumber(leader, "uid"));
}

void RankHomeCell::onClickRButton(engine::Node&) {
  if (style == kHomeStyleArena) return lists_.openArenaList();
  if (style == kHomeStyleGuildWar) return lists_.onGuildRankList();
  // The tag has to be set before the call, which reads the ranking's id from it.
  buttonHear->setTag(style);
  lists_.sendRoleList(*buttonHear);
}

void RankHomeCell::onClickButtonHear(engine::Node& sender) { lists_.openPlayerDetail(sender); }

// ---- RankHomeLayer

RankHomeLayer::RankHomeLayer() { bindMember("lbRank", lbRank); }

// ---- GameListLayer

RankHomeLayer* GameListLayer::totleList(const json& data) {
  auto root = std::make_unique<RankHomeRoot>();
  root->owner = std::make_unique<RankHomeLayer>();
  RankHomeLayer& home = *root->owner;
  // `home` stays valid after the move, as only the pointer to the root changes hands. On failure
  // it is not touched again.
  if (!home.mount("battle/rankings/RankHomeLayer", std::move(root), "RankHomeLayer")) return nullptr;
  home.lbRank->setString(uiTitleText("title_phblist"));
  std::vector<std::unique_ptr<engine::Node>> cells;
  for (const HomeRowPlan& plan : rankHomeRows(data)) {
    cells.push_back(RankHomeCell::create(*this, plan.style, plan.leader));
    // The cell object is taken while `cells` still holds the node; `fillRows` receives the nodes
    // afterwards. `cells_` only refers to the cells, their nodes own them.
    home.cells_.push_back(static_cast<RankHomeCellRoot*>(cells.back().get())->owner.get());
  }
  home.fillRows(std::move(cells), kRankHomeCellHeight, rankHomeContentHeight(data));
  return &home;
}

RankLayer* GameListLayer::roleList(const json& list, int kind) {
  // The ranking popup may outlive this layer, so its row clicks check the token first.
  engine::LifetimeToken alive = life_.token();
  return RankLayer::open(kind, {}, rankRowsOf(list), [this, alive](engine::Node& button) {
    if (alive) openPlayerDetail(button);
  });
}

void GameListLayer::sendRoleList(engine::Node& node) { sendRoleList(node.getTag()); }

void GameListLayer::sendRoleList(int kind) {
  // The ranking opens only from the reply, and `kind` is captured so that the popup matches the
  // request it answers, even if another was sent meanwhile.
  fetchPayload("rank/info", {"id=" + std::to_string(kind)}, life_.token(),
               [this, kind](const json& payload) { roleList(payload, kind); });
}

void GameListLayer::openPlayerDetail(engine::Node& button) {
  // With no callback configured the click does nothing.
  if (deps_.onPlayerDetailClick) deps_.onPlayerDetailClick(button);
}

void GameListLayer::openArenaList() {
  if (deps_.onArenaList) deps_.onArenaList();
}
