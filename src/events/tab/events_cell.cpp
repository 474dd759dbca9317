/*
 * Builds one row of the activity list and passes its tap on. The node that create returns owns the
 * EventsCell, so the widgets, the handler and the row's data live as long as the row does. A tap
 * runs onClickBtn, which hands the stored position to actClick.
 */
#include "events/tab/events_cell.h"

#include "ui/toolkit/widget_builders.h"

namespace {

class EventsCellRoot final : public engine::Node {
 public:
  std::unique_ptr<EventsCell> owner;
};

}  // namespace

EventsCell::EventsCell() {
  bindMember("clickButton", clickButton);
  bindMember("imBg", imBg);
  bindMember("effectlayer", effectlayer);
  bindMember("lbTitle", lbTitle);
  bindHandler("onClickBtn", &EventsCell::onClickBtn);
}

std::unique_ptr<engine::Node> EventsCell::create(Data data, engine::Node** markNode) {
  auto root = std::make_unique<EventsCellRoot>();
  root->owner = std::make_unique<EventsCell>();
  EventsCell& cell = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("events/tab/EventsCell", cell);
  root->setContentSize(layout.cellSize.value_or(getCellSize()));
  root->addChild(std::move(layout.root));
  cell.data_ = std::move(data);
  // Read the row's data through this reference from here on, since the parameter has just been
  // moved from.
  const Data& d = cell.data_;
  cell.effectlayer->setVisible(d.imbg == kLifetimeRowPicture);
  cell.imBg->setSpriteFrame(d.imbg);
  engine::Node* mark = nullptr;
  if (d.canReward && d.setButtonNote) mark = d.setButtonNote(*cell.imBg, {530, 70}, 1.5f);
  // Written even without a dot, so the caller's pointer never keeps an old value.
  if (markNode) *markNode = mark;
  setActTitle(*cell.imBg, d.pic_title);
  cell.lbTitle->setString(d.title);
  cell.clickButton->setSwallowTouches(false);
  // Each row's button is named after its picture, so a play can reach a kind's row by name.
  cell.clickButton->setName("actRow_" + d.imbg.substr(0, d.imbg.rfind('.')));
  return root;
}

void EventsCell::onClickBtn(engine::Node&) {
  if (data_.actClick) data_.actClick(data_.tag);
}
