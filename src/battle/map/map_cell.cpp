/*
 * Builds one row of the stage map and passes its taps on to the actions in its links. create
 * stores index, count and links before fill runs, because the pass id, the texts and the button
 * pictures all derive from them. What the row shows stays as it was at build time, while a tap on
 * the second button asks sweeps again.
 */
#include "battle/map/map_cell.h"

#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "ui/toolkit/widget_builders.h"

namespace {

// Ties the MapCell to its node: the cell holds the button handlers and label pointers, so it has
// to last as long as the row's root.
class MapCellRoot final : public engine::Layer {
 public:
  std::unique_ptr<MapCell> owner;
};

}  // namespace

MapCell::MapCell() {
  bindMember("bt_map_change", bt_map_change);
  bindMember("bt_saodan", bt_saodan);
  bindMember("lb_map_name", lb_map_name);
  bindMember("lb_map_lv", lb_map_lv);
  bindMember("lb_map_desc", lb_map_desc);
  bindMember("lb_map_button", lb_map_button);
  bindHandler("onClickSaodang", &MapCell::onClickSaodang);
  bindHandler("onClickChangeMap", &MapCell::onClickChangeMap);
}

std::unique_ptr<engine::Node> MapCell::create(int i, int count, const MapCellLinks& links,
                                              std::optional<engine::Rect> clip) {
  auto root = std::make_unique<MapCellRoot>();
  root->owner = std::make_unique<MapCell>();
  MapCell& cell = *root->owner;
  cell.i_ = i;
  cell.count_ = count;
  cell.links_ = links;
  engine::LayoutResult layout = engine::loadLayout("battle/map/MapCell", cell);
  root->setContentSize(getCellSize());
  root->setName("map_cell_" + std::to_string(cell.passId()));
  root->addChild(std::move(layout.root));
  cell.fill();
  // The buttons exist only once the layout has bound them, so the clip is set after loading.
  for (engine::Button* b : {cell.bt_map_change, cell.bt_saodan}) b->setTouchClipRect(clip);
  return root;
}

MapCell* MapCell::of(engine::Node& root) {
  auto* cell = dynamic_cast<MapCellRoot*>(&root);
  return cell ? cell->owner.get() : nullptr;
}

// With count 12, rows 1 to 11 sweep from VIP 1 on and row 12 keeps the boss button; a missing
// vipLevel link counts as no VIP.
bool MapCell::sweeps() const { return links_.vipLevel && links_.vipLevel() > 0 && i_ != count_; }

void MapCell::fill() {
  const int pass = passId();
  // A drag that starts on a button scrolls the list.
  for (engine::Button* b : {bt_map_change, bt_saodan}) {
    b->setSwallowTouches(false);
    b->setTag(pass);
  }
  // The play presses a row's buttons by name.
  bt_map_change->setName("bt_map_change_" + std::to_string(pass));
  bt_saodan->setName("bt_saodan_" + std::to_string(pass));
  const GameData* data = links_.texts.data();
  // Without game data or a table row the name stays empty and the level reads just "LV".
  const nlohmann::json* row = data ? data->getPass(pass) : nullptr;
  lb_map_name->setString(row ? links_.texts.text(jsonx::textOr(*row, "name")) : std::string());
  lb_map_lv->setString("LV" + (row ? jsonx::textOrNumber(*row, "level") : std::string()));
  SetCommonButtonSprite(*bt_map_change, "city_" + std::to_string(pass) + ".png");

  // The fallback 0 matches no row, since list rows have ids from 1001 up.
  const int idle = links_.NextPvepassId ? links_.NextPvepassId() : 0;
  lb_map_desc->setVisible(false);
  // The idle tag is tested first, so a newest pass that is also the idle one shows the idle text.
  if (idle == pass) {
    lb_map_desc->setString(links_.texts.khText("lbMapBattleFightingMap"));
    lb_map_desc->setVisible(true);
  } else if (i_ == count_) {
    lb_map_desc->setString(links_.texts.khText("lbMapBattleNewMap"));
    lb_map_desc->setVisible(true);
  }
  if (sweeps()) {
    SetCommonButtonSprite(*bt_saodan, "button_saodang.png");
    lb_map_button->setString(links_.texts.khText("button_map_boss_saodao"));
  } else {
    SetCommonButtonSprite(*bt_saodan, "button_killboss.png");
    lb_map_button->setString(links_.texts.khText("button_map_boss_challage"));
  }
}

void MapCell::onClickSaodang(engine::Node&) {
  // The VIP level of this moment decides, whatever the row showed when it was built.
  if (sweeps()) {
    if (links_.onFarmChoosed) links_.onFarmChoosed(passId());
  } else if (links_.onBossChoosed) {
    links_.onBossChoosed(passId());
  }
}

void MapCell::onClickChangeMap(engine::Node&) {
  if (links_.onChangeMap) links_.onChangeMap(passId());
}
