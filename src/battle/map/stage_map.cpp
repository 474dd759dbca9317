/*
 * Runs the stage map page: loads it once, rebuilds the header note and the rows whenever the map
 * is uncovered, and turns a confirmed choice into the battle loop's next pass. Player data,
 * targets and the battle view are reached through deps_ at the moment of use, so configure has to
 * come before the other calls. The drawing methods do nothing without page_. Row and popup
 * callbacks hold a lifetime token and check it before they touch the map.
 */
#include "battle/map/stage_map.h"

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

constexpr engine::Size kNoteSize{580, 70};
constexpr engine::Size kChangeTextSize{480, 180};

// Layout is held back until the last segment is in; each segment keeps its own colour, while the
// size is the same for all of them.
std::unique_ptr<engine::RichText> markupText(const std::vector<ColorSegment>& segments, float width, float size) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setLayoutDeferred(true);
  rich->setWrapWidth(width);
  for (const ColorSegment& s : segments) rich->pushText(s.str, size, s.color);
  rich->setLayoutDeferred(false);
  return rich;
}

}  // namespace

StageMap::StageMap() {
  bindMember("mMapBackScrollLayer", mMapBackScrollLayer);
  bindMember("mMapDesc1", mMapDesc1);
  bindMember("mMapDesc2", mMapDesc2);
  bindMember("mMapDesc3", mMapDesc3);
  bindMember("mMapBuyLabel", mMapBuyLabel);
  bindMember("mMapBuyButton", mMapBuyButton);
  bindHandler("onMapBuy", &StageMap::onMapBuy);
}

// A missing player record or field reads as 0, which shows no boss attempts and gives the rows no
// sweep.
double StageMap::selfNumber(const char* field) const {
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  const json* me = info ? info->userSelfInfo() : nullptr;
  return me ? jsonx::numberOr(*me, field, 0) : 0;
}

// Passes are numbered from 1001, so the fallback 1000 means none reached: id 1012 gives 12 open
// passes and 1000 gives 0.
int StageMap::highestPass() const {
  UserInfo* info = deps_.texts.userInfo ? deps_.texts.userInfo() : nullptr;
  const json* pve = info ? info->getPveInfo() : nullptr;
  return pve ? jsonx::integerOr<int>(*pve, "id", 1000) : 1000;
}

void StageMap::ensureSetUp() {
  // page_ is a weak handle, so the flag alone is not enough: when the page node has been
  // destroyed, the next call loads the layout again.
  if (setUp_ && page_) return;
  engine::Node* layer = deps_.mapLayer ? deps_.mapLayer() : nullptr;
  // setUp_ is still false here, so a call made before the tab layer exists is simply tried again
  // by the next one.
  if (!layer) return;
  setUp_ = true;
  engine::SpriteFrameCache::instance().loadSheet("StageMap");
  engine::SpriteFrameCache::instance().loadSheet("Tasks");  // the boss button's picture
  engine::LayoutResult layout = engine::loadLayout("battle/map/StageMap", *this);
  // Beneath the battle view, which lies over the map in the same tab layer.
  page_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(layout.root), -1));
  // Needs page_ and the bound labels, so it follows the layout load. The note is placed where
  // mMapDesc1 stands, and that label is emptied below to leave the spot to it.
  SetMapRichTextNote(true);
  mMapDesc1->setString("");
  mMapDesc2->setString(text("map_desc16"));
  showBossNum(selfNumber("boss_num"));
  mMapBuyLabel->setString(text("button_buy"));
}

void StageMap::MapEnter() {
  ensureSetUp();
  SetMapRichTextNote(false);
}

void StageMap::uncover() {
  ensureSetUp();
  SetMapRichTextNote(true);
  UpdateMapInfo();
}

void StageMap::SetMapRichTextNote(bool show) {
  // Hiding keeps the node; showing replaces it, so the counts are read afresh from the player's
  // progress.
  if (!show) {
    if (note_) note_->setVisible(false);
    return;
  }
  if (!page_) return;
  // The old note goes first, otherwise two texts would lie on top of each other.
  if (note_) note_->removeFromParent();
  // With highest pass 1012 and a table of 60 rows the note reads 12 opened and 48 still closed.
  const int open = highestPass() - 1000;
  const GameData* data = deps_.texts.data();
  const json* rows = data ? jsonx::member(data->getGameDataTable(), "pass") : nullptr;
  const double all = rows && rows->is_array() ? static_cast<double>(rows->size()) : 0;
  auto rich = markupText(CreateCommonColorLabel(text("map_open1"), {{"{#openNum}", jsonx::numberText(open)},
                                                                    {"{#notOpenNum}", jsonx::numberText(all - open)}}),
                         kNoteSize.width, FontSize2);
  rich->setAnchorPoint({0.5f, 0.5f});
  rich->setPosition(mMapDesc1->getPosition());
  rich->setName("mMapRichTextNote");
  note_ = engine::WeakHandle<engine::RichText>(page_->addChild(std::move(rich)));
}

void StageMap::showBossNum(double bossNum) {
  if (!page_ || !mMapDesc3) return;
  mMapDesc3->setString(jsonx::numberText(bossNum));
  mMapDesc3->setColor(COLOR_GREEN);
}

// Rows get closures rather than values, so a row asks for the idle pass and the VIP level when it
// needs them. Each closure tests the token before it uses this, and falls back to 0 or to no
// action once the map is gone.
MapCellLinks StageMap::cellLinks() {
  MapCellLinks links;
  links.texts = deps_.texts;
  engine::LifetimeToken alive = life_.token();
  links.NextPvepassId = [this, alive] {
    BattleTargets* t = alive && deps_.targets ? deps_.targets() : nullptr;
    return t ? t->NextPvepassId : 0;
  };
  links.vipLevel = [this, alive] { return alive ? selfNumber("vip") : 0; };
  links.onChangeMap = [this, alive](int pass) {
    if (alive) onClickChangeMap(pass);
  };
  links.onFarmChoosed = [this, alive](int pass) {
    if (alive && deps_.onFarmChoosed) deps_.onFarmChoosed(pass);
  };
  links.onBossChoosed = [this, alive](int pass) {
    if (!alive) return;
    if (deps_.onBossChoosed) deps_.onBossChoosed(pass);
  };
  return links;
}

void StageMap::UpdateMapInfo() {
  ensureSetUp();
  if (!page_) return;
  showBossNum(selfNumber("boss_num"));
  // One row per stage the player has reached, and never more than the stage table holds: the stage comes from the
  // server, which may name one far past the game data.
  int count = std::max(0, highestPass() - 1000);
  const GameData* data = deps_.texts.data();
  if (const json* passes = data ? jsonx::member(data->getGameDataTable(), "pass") : nullptr; passes && passes->is_array())
    count = std::min(count, static_cast<int>(passes->size()));
  // Three rows need 3 * 136 + 60 = 468. In a holder 700 high the offset below is 232, which lifts
  // the short list to the top; a list of 800 gets offset 0.
  const float height = static_cast<float>(count) * kMapRowStep + kMapFooterHeight;
  auto content = std::make_unique<engine::Layer>();
  content->setContentSize({kMapListWidth, height});
  const engine::Size holder = mMapBackScrollLayer->getContentSize();
  const float offset = holder.height > height ? holder.height - height : 0;
  list_ = CreateScrollViewByFather(*mMapBackScrollLayer, std::move(content), {0, offset});
  list_->setName("mMapList");
  // A list shorter than its holder sits at the top and does not scroll; a longer one opens at its bottom, with
  // the newest passes and the footer in view.
  list_->setTouchEnabled(holder.height < height);
  engine::Node* container = list_->getContainer();
  // Taken from the finished list, so that parts of a row scrolled out of view take no touches on
  // their buttons.
  const engine::Rect clip = CommonScrollViewRect(*list_);
  const MapCellLinks links = cellLinks();
  for (int i = 1; i <= count; ++i) {
    auto row = MapCell::create(i, count, links, clip);
    row->setAnchorPoint({0.5f, 0});
    // y grows upward, so the first row gets the largest value: with 3 rows, row 1 stands at 332,
    // row 2 at 196 and row 3 at 60, right above the footer.
    row->setPosition(kMapListWidth / 2, static_cast<float>(count - i) * kMapRowStep + kMapFooterHeight);
    container->addChild(std::move(row));
  }
  container->addChild(CreateCommonSprite("board_nextmap.png", engine::Vec2(kMapListWidth / 2, 30)));
  container->addChild(CreateCommonLabel(text("map_desc15"), engine::Vec2(kMapListWidth / 2, 23), 18));
}

std::vector<MapCell*> StageMap::rows() const {
  std::vector<MapCell*> out;
  // list_ is a plain pointer into the page's tree, so it may be followed only while page_ still
  // lives.
  if (!list_ || !page_) return out;
  for (const auto& child : list_->getContainer()->getChildren()) {
    // The footer's picture and label are children of the same container; MapCell::of gives null
    // for them, which leaves just the rows.
    if (MapCell* cell = MapCell::of(*child)) out.push_back(cell);
  }
  return out;
}

// Changes nothing by itself: it names the highest and the chosen pass in a popup, and the
// confirmation runs changeMap. A pass missing from the table leaves its name and level empty.
void StageMap::onClickChangeMap(int passId) {
  const GameData* data = deps_.texts.data();
  const json* newest = data ? data->getPass(highestPass()) : nullptr;
  const json* to = data ? data->getPass(passId) : nullptr;
  auto name = [this](const json* row) { return row ? text(jsonx::textOr(*row, "name")) : std::string(); };
  auto level = [](const json* row) { return row ? jsonx::textOrNumber(*row, "level") : std::string(); };
  auto rich = markupText(CreateCommonColorLabel(text("map_change_map"), {{"{#highMapLv}", level(newest)},
                                                                         {"{#highMapName}", name(newest)},
                                                                         {"{#toMapLv}", level(to)},
                                                                         {"{#toMapName}", name(to)}}),
                         kChangeTextSize.width, FontSize2);
  engine::LifetimeToken alive = life_.token();
  // passId is copied into the callback, so the choice does not depend on the row, which a rebuild
  // of the list may have removed by then.
  CreateSmallPopupWithCancel(std::nullopt, std::move(rich), [this, alive, passId] {
    if (alive) changeMap(passId);
  });
}

void StageMap::changeMap(int passId) {
  if (deps_.showBattleView) deps_.showBattleView();
  SetMapRichTextNote(false);
  // The targets can be null before the battle view is set up; then the queued fights and the next
  // pass stay untouched. Otherwise the boss and arena entries are cleared together with the new
  // pass, so that no earlier request remains beside it.
  if (BattleTargets* t = deps_.targets ? deps_.targets() : nullptr) {
    t->bFightWithBoss = 0;
    t->ArnerFightId = 0;
    t->ArnerFightRank = 0;
    t->NextPvepassId = passId;
  }
  if (deps_.hideNextFight) deps_.hideNextFight();
  if (deps_.setMapTitle) deps_.setMapTitle(passId);
}

void StageMap::onMapBuy(engine::Node&) {
  if (deps_.onMapBuy) deps_.onMapBuy();
}
