#include "items/items_builders.h"

#include "core/run_view.h"
#include "items/bag/bag_layer.h"
#include "items/icon/bag_item.h"
#include "login/guide/game_guide.h"
#include "login/tasks/tasks_layer.h"
#include "ui/frame/main_frame.h"
#include "ui/ui_context.h"

namespace {

// The name every seam filled here records.
constexpr const char* kItems = "items";

// The tasks tab's chest rewards are drawn as reward icons of the bag's own kind.
void fillTaskRewardIcon(Run& run) {
  TasksTab* tasks = run.findPart<TasksTab>();
  if (!tasks) return;
  tasks->deps().rewardIcon = [](const nlohmann::json& reward) -> std::unique_ptr<engine::Node> {
    nlohmann::json record = reward;
    auto icon = BagItem::create();
    icon->setItemType(BAG_ITEM_TYPE_GET_AWARD);
    icon->setItemInfoTable(&record, nullptr);
    return icon;
  };
}

void buildBagLayer(Run& run) {
  BagLayer& bag = run.part<BagLayer>();
  if (UiContext* context = run.findPart<UiContext>()) fillItemFactories(*context);
  fillTaskRewardIcon(run);
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachBagToFrame(bag, *frame, run.findPart<GameGuide>());
  } else {
    BagLayerDeps d;
    d.setView(RunView::of(run));
    bag.configure(std::move(d));
  }
}

void connectItemsViews(Run& run) {
  if (BagLayer* bag = run.findPart<BagLayer>()) connectBagViews(run.userInfo(), *bag);
}

}  // namespace

void addItemsBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildBagLayer);
  builders.late.push_back(connectItemsViews);
}

void attachBagToFrame(BagLayer& bag, MainFrame& frame, GameGuide* guide) {
  BagLayerDeps d;
  d.setView(frame.deps());
  MainFrame* f = &frame;
  d.bagTabLayer = [f] { return f->layers.CommonBagLayer; };
  d.scene = [f] { return f->scene(); };
  d.GameEnteringFinish = [f] { f->seams.GameEnteringFinish(); };
  if (guide) d.resetHandGuide = [guide] { guide->resetHandGuide(); };
  bag.configure(std::move(d));
  BagLayer* b = &bag;
  frame.seams.BagLayerEnter.fill(kItems, [b] { b->BagLayerEnter(); });
}

void fillItemFactories(UiContext& context) {
  context.factories.bagItem = [] { return std::unique_ptr<engine::Node>(BagItem::create()); };
  const GameData* data = context.gameData;
  context.equipIcon.setEquipStone = [data](engine::Node& row, const nlohmann::json& slots, const nlohmann::json& gems) {
    SetEquipStone(row, slots, gems, data);
  };
  context.equipIcon.setEquipMasterEffect = [](engine::Node& node, const nlohmann::json& record, bool reset) {
    SetEquipMasterEffect(node, record, reset);
  };
}

void connectBagViews(UserInfo& userInfo, BagLayer& bag) {
  UserInfoViews& views = userInfo.views();
  BagLayer* b = &bag;
  views.addNewItem = [b](nlohmann::json& record) { b->AddNewItem(record); };
  views.updateItem = [b](nlohmann::json& record) { b->UpdateItem(record); };
  views.removeItem = [b](nlohmann::json& record) { b->RemoveItem(record); };
}

BagLayer* currentBagLayer(Run& run) { return run.findPart<BagLayer>(); }
