/*
 * Shows four rankings as tabs over one scroll list of reward rows, with the player's own place.
 * The filler setListAct shows the panel, marks tab 1 and sends the request; the accepted reply is
 * kept whole in Activity_List, and tab taps redraw from it without asking again. Until listStored
 * is set, a tap moves the marker only. Each drawing builds six new PlaceAwardCell rows, whose
 * nodes go into the scroll content while cells_ holds the cell objects.
 */
#include "events/tribute/place_award.h"

#include <cmath>

#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

// A tab's number is its position here plus one, and it differs from the list number: tab 1 reads
// list 4 of the reply, tab 2 reads list 1. Tabs 2 to 4 share a reward table and differ only in
// their list.
const std::array<PlaceAwardTab, 4> kPlaceAwardTabs = {{
    {"bt_rank_jingji", "placeaward_button1", "power_config", 4},
    {"bt_rank_zhanshi", "placeaward_button2", "arena_config", 1},
    {"bt_rank_fashi", "placeaward_button3", "arena_config", 2},
    {"bt_rank_lieren", "placeaward_button4", "arena_config", 3},
}};

namespace {
// Tag of the marker sprite among a button's children, by which setEffect finds and removes it.
constexpr int kMarkerTag = 1;
// A lasting empty list, so that tabList can return a reference when the reply has no list for the
// tab.
const json kNoList = json::array();

// The tab must be 1 to 4, which setScrollLayer checks before calling. Tab 1 names list 4 and so
// reads index 3; if the reply holds only three lists, the result is the empty list. The reference
// points into `data` and is good only while that stays unchanged.
const json& tabList(const json& data, int tab) {
  const json& lists = jsonx::arrayOrEmpty(data, "rankList");
  const std::size_t at = static_cast<std::size_t>(kPlaceAwardTabs[static_cast<std::size_t>(tab) - 1].list) - 1;
  return at < lists.size() && lists[at].is_array() ? lists[at] : kNoList;
}
}  // namespace

int placeAwardOwnPlace(const json& list, const std::string& name) {
  if (!list.is_array()) return 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (jsonx::textOr(list[i], "name") == name) return static_cast<int>(i) + 1;
  return 0;
}

// The entry for a row is an object with prop ids as keys, so each id arrives as text and goes
// through tableNumber; an id or amount that does not parse becomes 0. The json object iterates in
// text order, "10" ahead of "9", and this order decides which five are kept.
json placeAwardRowItems(const json& table, int row) {
  json items = json::array();
  const json& rewards = jsonx::objectOrEmpty(table, std::to_string(row));
  for (const auto& [propId, amount] : rewards.items()) {
    if (items.size() >= static_cast<std::size_t>(kPlaceAwardIcons)) break;
    items.push_back({{"prop_id", tableNumber(json(propId)).value_or(0)}, {"amount", tableNumber(amount).value_or(0)}});
  }
  return items;
}

// Loads the layout into this object, fills it and hands the root to the caller, who must place it
// in the scene. The cell keeps no copy of the table or the list.
std::unique_ptr<engine::Node> PlaceAwardCell::create(const json& awardInfo, const json& listInfo, int tag,
                                                     const engine::Rect& viewRect) {
  engine::LayoutResult layout = engine::loadLayout("events/tribute/PlaceAwardCell", *this);
  if (auto* l = nodeAs<engine::Label>("lbPaiming")) l->setString(uiText("placeaward_cell_pai_" + std::to_string(tag)));
  if (auto* l = nodeAs<engine::Label>("lbPurchases")) l->setString(uiText("placeaward_cell_pai"));
  if (auto* l = nodeAs<engine::Label>("lbName")) {
    // Place names exist for rows 1 to 3 only, and a ranking with two entries leaves row 3 without
    // one; the label is then hidden.
    const bool named = tag <= 3 && listInfo.is_array() && static_cast<std::size_t>(tag) <= listInfo.size();
    l->setVisible(named);
    if (named) l->setString(jsonx::textOr(listInfo[static_cast<std::size_t>(tag) - 1], "name"));
  }
  const json items = placeAwardRowItems(awardInfo, tag);
  if (!items.empty()) engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Holders are numbered from 1, so item 0 goes into layerItem1. An item without a holder is
    // dropped.
    engine::Node* holder = node("layerItem" + std::to_string(i + 1));
    if (!holder) continue;
    auto icon = BagItem::create();
    icon->setItemType(BAG_ITEM_TYPE_GET_AWARD);
    icon->setItemInfoTable(items[i]);
    icon->setScrollViewRect(viewRect);
    icon->setPosition(Pos(holder->getContentSize()));
    holder->addChild(std::move(icon));
  }
  return std::move(layout.root);
}

PlaceAwardLayer::PlaceAwardLayer() {
  bindMember("scrollLayer", scrollLayer);
  bindHandler("onClickBtRankJingji", &PlaceAwardLayer::onClickBtRankJingji);
  bindHandler("onClickBtRankZhanshi", &PlaceAwardLayer::onClickBtRankZhanshi);
  bindHandler("onClickBtRankFashi", &PlaceAwardLayer::onClickBtRankFashi);
  bindHandler("onClickBtRankLieren", &PlaceAwardLayer::onClickBtRankLieren);
  bindHandler("onActPayBack", &PlaceAwardLayer::onActPayBack);
}

ActivityPanel PlaceAwardLayer::make(const ActivityPanelContext& context, EventPanelDeps deps) {
  return EventPanel::make<PlaceAwardLayer>(context, std::move(deps), "events/tribute/PlaceAward",
                                           &PlaceAwardLayer::setListAct);
}

// Writes the texts that stay the same between openings; EventPanel::make calls it once the layout
// is loaded. A caption label carries its button's name behind "lb_", as in lb_bt_rank_fashi.
void PlaceAwardLayer::initUI() {
  setText("lbdesc", uiText("paimingdesc"));
  setText("lbActPaimingiTitle", uiTitleText("title_paiming"));
  setText("lbActPayBack", uiText("button_back"));
  for (std::size_t i = 0; i < kPlaceAwardTabs.size(); ++i)
    setText(std::string("lb_") + kPlaceAwardTabs[i].button, uiText(kPlaceAwardTabs[i].caption));
}

void PlaceAwardLayer::setListAct() {
  engine::Node* top = topNode();
  if (!top) return;
  top->setVisible(true);
  if (auto* pic = named<engine::Sprite>("pic_Title_ActPaiming")) setActTitle(*pic, actTitlePicture(ACT_KIND_LIST));
  setEffect(1);
  setText("lbpaimingdesc", uiText("lbpaimingdesc"));
  setText("lbtimedesc", uiText("GAL_remindTime"));
  setText("lbtimenum", timeLeftText());
  // The reply can arrive after the panel is gone, so the callback tests this token before it
  // touches any member.
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/rankInfo", {}, [this, alive](const json& envelope) {
    const Reply reply(envelope);
    if (!alive || !reply.confirmed()) return;
    // An accepted reply without an object payload is stored as an empty object: the rows then show
    // no rewards or names, and the own place reads as unranked.
    Activity_List = reply.payload().is_object() ? reply.payload() : json::object();
    listStored = true;
    setScrollLayer(1);
  });
}

void PlaceAwardLayer::showTab(int tab) {
  setScrollLayer(tab);
  setEffect(tab);
}

void PlaceAwardLayer::setScrollLayer(int tab) {
  if (!listStored || tab < 1 || tab > 4 || !scrollLayer) return;
  const json& table = jsonx::objectOrEmpty(Activity_List, kPlaceAwardTabs[static_cast<std::size_t>(tab) - 1].table);
  const json& list = tabList(Activity_List, tab);
  const json* me = self();
  const int place = placeAwardOwnPlace(list, me ? jsonx::textOr(*me, "name") : std::string());
  setText("lbpaimingnum",
          place > 0 ? formatTextOf(uiText("placeaward_desc2"), std::to_string(place)) : uiText("placeaward_desc1"));
  // Six rows of 150 make the content 900 high. Heights count from the bottom, so with a view of
  // 600 the offset is -300, which brings the top row into view first. Row 1 sits at 750 and row 6
  // at 0.
  const float height = kPlaceAwardCellHeight * kPlaceAwardRows;
  const engine::Size view = scrollLayer->getContentSize();
  auto content = CreateLayer({view.width, height});
  // Taken before the content is moved into the scroll view, because the rows are added through it
  // afterwards.
  engine::Node* rows = content.get();
  engine::ScrollView* scroll = CreateScrollViewByFather(*scrollLayer, std::move(content), {0, view.height - height});
  const engine::Rect rect = CommonScrollViewRect(*scroll);
  std::vector<std::unique_ptr<PlaceAwardCell>> fresh;
  for (int row = 1; row <= kPlaceAwardRows; ++row) {
    auto cell = std::make_unique<PlaceAwardCell>();
    auto node = cell->create(table, list, row, rect);
    node->setPosition(
        {(view.width - kPlaceAwardCellWidth) / 2, height - kPlaceAwardCellHeight * static_cast<float>(row)});
    rows->addChild(std::move(node));
    fresh.push_back(std::move(cell));
  }
  // The rows of the last showing left with their nodes; they hold no controls, so their owners can go.
  cells_ = std::move(fresh);
}

// The old marker is removed from every button before the tab is compared, so marking the same tab
// twice leaves one marker and not two.
void PlaceAwardLayer::setEffect(int tab) {
  for (std::size_t i = 0; i < kPlaceAwardTabs.size(); ++i) {
    engine::Node* button = node(kPlaceAwardTabs[i].button);
    if (!button) continue;
    button->removeChildByTag(kMarkerTag);
    if (static_cast<int>(i) + 1 != tab) continue;
    auto marker = std::make_unique<engine::Sprite>("Event_btn_eff.png");
    marker->setPosition({72, 25});
    button->addChild(std::move(marker), 0, kMarkerTag);
  }
}
