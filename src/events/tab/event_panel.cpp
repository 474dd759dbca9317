/*
 * Supplies what the event panels share: free functions that turn a server item and its static row
 * into a frame, a number or a filled slot, and the EventPanel methods that reach the player, the
 * clock and the popups. Those methods call the deps hooks afresh each time and keep no player data
 * of their own. A missing hook or player document yields null, zero or no action. EventPanel::make
 * stores the deps and the context, so a panel built any other way has neither.
 */
#include "events/tab/event_panel.h"

#include <cmath>
#include <cstdlib>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "items/icon/bag_item.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/time_down.h"
#include "ui/ui_context.h"

using nlohmann::json;

namespace {
constexpr double kEquipmentType = 7;
}  // namespace

// `color` counts from 1, so 3 reads FRAME_ICON_ARR[2]. The range check comes before the
// subtraction, which would otherwise turn 0 into a huge index; a value outside the array takes the
// first frame.
std::string qualityFrame(const json* row) {
  const int color = row ? jsonx::integerOr<int>(*row, "color", 0) : 0;
  if (color < 1 || color > static_cast<int>(FRAME_ICON_ARR.size())) return FRAME_ICON_ARR[0];
  return FRAME_ICON_ARR[static_cast<std::size_t>(color) - 1];
}

namespace {
// The member check has to come first, because indexing a const json object with a key it lacks is
// undefined.
const json* rowOf(const json& item, const GameData* data) {
  return data && jsonx::member(item, "prop_id") ? data->getPropDataTable(item["prop_id"]) : nullptr;
}
}  // namespace

// The text must parse to its very end: "50" gives 50, "50x" gives nothing. The empty text is
// refused beforehand, as strtod would report it as a complete 0, and "1e999" falls to the finite
// check.
std::optional<double> tableNumber(const json& value) {
  if (value.is_number()) return jsonx::number(value);
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// An item whose static row is not found counts as showing detail.
bool itemShowsDetail(const json& item, const GameData* data) {
  const json* row = rowOf(item, data);
  return !(row && jsonx::numberOr(*row, "ptype", 0) == kEquipmentType);
}

// An item of null hides the group and leaves its old contents in place; a widget the layout lacks
// is skipped.
void drawItemSlot(const engine::NodeTable& nodes, int i, const json* item, const GameData* data) {
  const std::string n = std::to_string(i);
  engine::Node* group = nodes.node("saleComLayer" + n);
  if (!group) return;
  group->setVisible(item != nullptr);
  if (!item) return;
  const json id = jsonx::member(*item, "prop_id") ? (*item)["prop_id"] : json(0);
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);
  if (auto* frame = nodes.nodeAs<engine::Sprite>("im_item_kuang_" + n))
    frame->setSpriteFrame(qualityFrame(rowOf(*item, data)));
  if (auto* icon = nodes.nodeAs<engine::Sprite>("imIco" + n)) icon->setSpriteFrame(propFrameName(id));
  if (auto* num = nodes.nodeAs<engine::Label>("lbNum" + n)) num->setString("x" + jsonx::textOrNumber(*item, "num"));
  if (auto* name = nodes.nodeAs<engine::Label>("lbName" + n))
    name->setString(uiText("prop_name_" + jsonx::textOrNumber(*item, "prop_id")));
}

json* EventPanel::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

double EventPanel::cash() const {
  const json* me = self();
  return me ? jsonx::numberOr(*me, "cash", 0) : 0;
}

// Goes through UserInfo's setter instead of writing the document that cash() reads.
void EventPanel::lowerCash(double by) {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  if (info && by != 0) info->setCash(info->getCash() - by);
}

const json* EventPanel::staticRow(const json& propId) const {
  const GameData* data = gameData();
  return data ? data->getPropDataTable(propId) : nullptr;
}

std::string EventPanel::timeLeftText() const {
  TimeDown* clock = deps_.timeDown ? deps_.timeDown() : nullptr;
  return TurnSecendsToDay(clock ? clock->getTimeById(context_.timerId) : 0, 1, uiText);
}

// Hides its own layer besides calling the reset, so the panel goes even when the context carries
// no reset.
void EventPanel::back() {
  if (context_.resetActLayer) context_.resetActLayer();
  if (engine::Node* top = top_.get()) top->setVisible(false);
}

void EventPanel::showHelp(const std::string& key) const {
  if (deps_.help) {
    deps_.help(key);
  } else {
    HelpPopup(key);
  }
}

void EventPanel::showPropDetail(const json& item) const {
  if (itemShowsDetail(item, gameData()) && deps_.propDetail) deps_.propDetail(item);
}

void EventPanel::setText(const std::string& label, const std::string& text) const {
  if (auto* l = nodeAs<engine::Label>(label)) l->setString(text);
}
