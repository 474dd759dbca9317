/*
 * Turns equipment records into list rows, stacks finished rows in a scroll view, and answers which
 * items a level allows and which sect to filter by. The caller collects each row's button while
 * building, then passes rows and buttons together to the list filler. The rows then belong to the
 * view's content, while the buttons stay plain pointers into them.
 */
#include "items/picker/picker_row.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "items/detail/item_description.h"
#include "items/icon/bag_item.h"
#include "items/icon/equip_helper.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;

namespace {
// The wear button's caption: a little under FontSize3, so that the caption fits the button at the rows' scales.
constexpr double kWearCaptionSize = 24;
}  // namespace

std::unique_ptr<engine::Node> makePickerRow(const RunView& view, json record, const PickerRowStyle& style,
                                            bool shortDescription, std::function<void()> onWear,
                                            engine::Button** button) {
  auto desc = itemDescriptionText(view, record, shortDescription, false, kPickerDescWidth);
  // Leaves 25 above and below the text: a description 90 high gives a row of 140, its text running
  // from 115 down to 25.
  const float height = desc->getLaidOutSize().height + 50;
  auto row = std::make_unique<engine::Node>();
  row->setContentSize({kPickerRowWidth, height});
  row->addChild(CreateLayerBackSprite("board_equipchoose.png", {kPickerRowWidth, height},
                                      Vec2(kPickerRowWidth / 2, height / 2)));
  desc->setAnchorPoint({0, 1});
  desc->setPosition(115, height - 25);
  row->addChild(std::move(desc));
  EquipHelper::setEquipPlaceNameLabel(view, *row, record);
  auto icon = BagItem::create();
  icon->setCanTouch(false);
  icon->setItemType(BAG_ITEM_TYPE_EQUIP);
  icon->setItemInfoTable(&record);
  icon->setScale(style.iconScale);
  icon->setPosition(55, height / 2);
  row->addChild(std::move(icon));
  // Without a callback the out pointer stays untouched, so the caller sets it to null first.
  if (onWear) {
    const MultiLanTables* lan = view.lan ? view.lan() : nullptr;
    auto b = CreateCommonButton("Event_btn_04.png", Vec2(style.buttonX, height * 0.4f), {144, 50},
                                [fn = std::move(onWear)](engine::Button&) { fn(); },
                                ButtonTitle{lan ? lan->MultiLan("lan_equip") : "lan_equip", kWearCaptionSize});
    b->setScale(style.buttonScale);
    engine::Button* made = row->addChild(std::move(b));
    if (button) *button = made;
  }
  return row;
}

void fillPickerList(engine::ScrollView& view, std::vector<std::unique_ptr<engine::Node>> rows,
                    const std::vector<engine::Button*>& buttons) {
  engine::Node* content = view.getContainer();
  content->removeAllChildren();
  const engine::Size size = view.getViewSize();
  float total = 0;
  for (const auto& r : rows) total += r->getContentSize().height;
  // A short list still hangs from the top. In a view 400 high, three rows of 140 give 420, the
  // first row at 280, offset -20 and dragging on; two give 400, the first at 260, offset 0 and
  // dragging off.
  const float height = std::max(total, size.height);
  content->setContentSize({size.width, height});
  float top = height;
  for (auto& r : rows) {
    top -= r->getContentSize().height;
    r->setPosition((size.width - kPickerRowWidth) / 2, top);
    content->addChild(std::move(r));
  }
  view.setContentOffset(Vec2(0, size.height - height));
  view.setTouchEnabled(total > size.height);
  const engine::Rect clip = CommonScrollViewRect(view);
  int n = 0;
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if (!*it) continue;
    (*it)->setTouchClipRect(clip);
    (*it)->setName("btEquipWear" + std::to_string(++n));
  }
}

bool wearLevelAllowed(const json* staticRow, double playerLevel) {
  // A missing row counts as level 0. At player level 30 an item of level 40 passes and one of 41
  // fails.
  const double level = staticRow ? jsonx::numberOr(*staticRow, "level", 0) : 0;
  return level - playerLevel <= kWearLevelMargin;
}

double pickerSect(const RunView& view, double holder) {
  if (holder == HOLDER_BAG) return 0;
  if (holder == HOLDER_PLAYER) {
    UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
    const json* self = info ? info->userSelfInfo() : nullptr;
    return self ? jsonx::numberOr(*self, "role", 0) : 0;
  }
  // Any holder besides bag and player is looked up as a companion; an unknown one gives 0.
  const GameData* data = view.gameData ? view.gameData() : nullptr;
  const json* row = data ? data->getHeroRoleData(holder) : nullptr;
  return row ? jsonx::numberOr(*row, "role", 0) : 0;
}
