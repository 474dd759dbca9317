/*
 * Joins the item screens, the bag and the item icons to the rest of a run by filling callback
 * slots. addItemsBuilders registers three steps: the item screens are wired first, then the bag
 * and the icon factories, and last the views of the player document and the attributes are pointed
 * at the bag and the equipment tab. Calls come back later through the stored lambdas, which hold
 * plain pointers to parts of the run, so those parts must keep their addresses and outlive the
 * slots. Without a main frame the screens step does nothing and the bag gets just a view of the
 * run.
 */
#include "items/items_builders.h"

#include "core/player/user_attr.h"
#include "core/run_view.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "items/attr/moreperty_popup.h"
#include "items/bag/bag_layer.h"
#include "items/icon/bag_item.h"
#include "login/guide/game_guide.h"
#include "login/tasks/task_model.h"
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
    // The icon takes a pointer to a mutable record while the reward arrives const, so anything
    // written through that pointer lands in this copy and not in the task's data.
    nlohmann::json record = reward;
    auto icon = BagItem::create();
    icon->setItemType(BAG_ITEM_TYPE_GET_AWARD);
    icon->setItemInfoTable(&record, nullptr);
    return icon;
  };
}

void buildBagLayer(Run& run) {
  BagLayer& bag = run.part<BagLayer>();
  // findPart yields null when buildItemScreens stopped for lack of a frame; the factories are then
  // filled without the tap dispatch.
  if (UiContext* context = run.findPart<UiContext>()) fillItemFactories(*context, run.findPart<ItemScreens>());
  fillTaskRewardIcon(run);
  if (MainFrame* frame = run.findPart<MainFrame>()) {
    attachBagToFrame(bag, *frame, run.findPart<GameGuide>());
    Run* r = &run;
    // Added after attachBagToFrame, because the deps that function hands to configure do not carry
    // this entry.
    bag.deps().CommonCashNeed = [r] { r->constants().CommonCashNeed(); };
  } else {
    BagLayerDeps d;
    d.setView(RunView::of(run));
    bag.configure(std::move(d));
  }
}

void connectItemsViews(Run& run) {
  if (BagLayer* bag = run.findPart<BagLayer>()) connectBagViews(run.userInfo(), *bag);
  if (ItemScreens* screens = run.findPart<ItemScreens>()) connectEquipTabViews(run.userAttr(), screens->tab);
}

// Before the bag's builder, so that the bag's icons find the tap dispatch in the factories.
void buildItemScreens(Run& run) {
  MainFrame* frame = run.findPart<MainFrame>();
  // Returning before `run.part` leaves the run without an ItemScreens part, which the null checks
  // in the later steps rely on.
  if (!frame) return;
  Run* r = &run;
  // The bag is passed as a lookup because its own builder runs after this one.
  wireItemScreens(run.part<ItemScreens>(), *frame, run.findPart<GameGuide>(), [r] { return r->findPart<BagLayer>(); });
}

}  // namespace

void addItemsBuilders(RunBuilders& builders) {
  builders.screens.push_back(buildItemScreens);
  builders.screens.push_back(buildBagLayer);
  builders.late.push_back(connectItemsViews);
}

void wireItemScreens(ItemScreens& screens, MainFrame& frame, GameGuide* guide, std::function<BagLayer*()> bag) {
  const RunView view = frame.deps();
  // The lambdas below capture these member addresses, so `screens` must not be moved or destroyed
  // while a slot can still be called.
  ItemsSeams* seams = &screens.seams;
  ItemDetail* detail = &screens.detail;
  PropDetail* prop = &screens.prop;
  EquipLayer* tab = &screens.tab;
  EquipFilterLayer* wear = &screens.wear;
  EquipFilterChange* change = &screens.change;
  ItemTaps* taps = &screens.taps;
  // Asks for the bag on every call, so a refresh before the bag exists does nothing.
  auto refreshBag = [bag] {
    if (BagLayer* b = bag()) b->RefreshBagScrollLayer();
  };
  auto theGuide = [guide] { return guide; };
  auto theSeams = [seams] { return seams; };

  ItemDetailDeps dd;
  dd.setView(view);
  dd.RefreshBagScrollLayer = refreshBag;
  dd.seams = theSeams;
  // Takes just the address of `change`, which is configured further down; that is enough as long
  // as no popup opens during the wiring.
  dd.EquipFilterChangeEnter = [change](const nlohmann::json& worn) { change->EquipFilterChangeEnter(worn); };
  detail->configure(std::move(dd));

  PropDetailDeps pd;
  pd.setView(view);
  pd.RefreshBagScrollLayer = refreshBag;
  pd.removePropFromBag = [bag](double id, double n) {
    if (BagLayer* b = bag()) b->removePropFromBag(id, n);
  };
  pd.seams = theSeams;
  pd.ItemDetailEnter = [detail](const nlohmann::json& record) { detail->ItemDetailEnter(record); };
  pd.setMainTaskByIndex = [](int index) { setMainTaskByIndex(static_cast<double>(index)); };
  prop->configure(std::move(pd));

  EquipLayerDeps ed;
  ed.setView(view);
  MainFrame* f = &frame;
  // Reads the layer from the frame at call time, so a layer set or replaced after the wiring is
  // still found.
  ed.tabLayer = [f] { return f->layers.CommonEquipLayer; };
  ed.tabButton = [f] { return f->node("mMainButton3"); };
  ed.guide = theGuide;
  ed.seams = theSeams;
  ed.openMoreProperty = [view] {
    UserInfo* info = view.userInfo ? view.userInfo() : nullptr;
    UserAttr* attr = view.userAttr ? view.userAttr() : nullptr;
    const MultiLanTables* lan = view.lan ? view.lan() : nullptr;
    const nlohmann::json* self = info ? info->userSelfInfo() : nullptr;
    // Gives up quietly until the attributes, language tables, player record and attribute table
    // all exist, since the call below dereferences them; a missing level or role counts as 1.
    if (!attr || !lan || !self || !attr->getAttrTable()) return;
    MorepertyPopup(*lan, *attr, *attr->getAttrTable(), attr->getFightNum(), jsonx::textOr(*self, "name"),
                   jsonx::numberOr(*self, "level", 1), jsonx::integerOr<int>(*self, "role", 1));
  };
  tab->configure(std::move(ed));

  PickerDeps kd;
  kd.setView(view);
  kd.guide = theGuide;
  kd.firstSlot = [tab]() -> engine::Node* { return tab->itemTable[1]; };
  // Both pickers get the same deps, so `kd` is passed by copy and not moved as the other deps are.
  wear->configure(kd);
  change->configure(kd);

  ItemTapDeps td;
  td.setView(view);
  td.itemDetail = [detail] { return detail; };
  td.propDetail = [prop] { return prop; };
  td.wearPicker = [wear] { return wear; };
  td.equipLayer = [tab] { return tab; };
  td.guide = theGuide;
  td.seams = theSeams;
  taps->configure(std::move(td));

  frame.seams.EquipLayerEnter.fill(kItems, [tab] { tab->EquipLayerEnter(); });
  frame.seams.EquipLayerExit.fill(kItems, [tab] { tab->EquipLayerExit(); });
}

void connectEquipTabViews(UserAttr& attr, EquipLayer& tab) {
  // Works on a copy of the views and hands the whole set back, so that groups other than
  // `equipTab` keep what they held.
  AttrViews views = attr.views();
  EquipLayer* t = &tab;
  views.equipTab.shown = [t] { return t->shown(); };
  views.equipTab.refreshItems = [t] { t->EquipLayerRefreshItem(); };
  views.equipTab.propertyLabelRefresh = [t] { t->PropertyLabelRefresh(); };
  views.equipTab.addNotePlace = [t](double place) { t->addNotePlace(place); };
  views.equipTab.deleteNotePlace = [t](double place) { t->deleteNotePlace(place); };
  attr.setViews(std::move(views));
}

void attachBagToFrame(BagLayer& bag, MainFrame& frame, GameGuide* guide) {
  BagLayerDeps d;
  d.setView(frame.deps());
  MainFrame* f = &frame;
  d.bagTabLayer = [f] { return f->layers.CommonBagLayer; };
  d.scene = [f] { return f->scene(); };
  d.GameEnteringFinish = [f] { f->seams.GameEnteringFinish(); };
  // Without a guide both hooks stay unset.
  if (guide) {
    d.resetHandGuide = [guide] { guide->resetHandGuide(); };
    d.SetBagFullEffect = [guide] { guide->SetBagFullEffect(); };
  }
  bag.configure(std::move(d));
  BagLayer* b = &bag;
  frame.seams.BagLayerEnter.fill(kItems, [b] { b->BagLayerEnter(); });
}

void fillItemFactories(UiContext& context, ItemScreens* screens) {
  context.factories.bagItem = [] { return std::unique_ptr<engine::Node>(BagItem::create()); };
  if (screens) {
    ItemTaps* taps = &screens->taps;
    context.factories.itemTap = [taps](engine::Node& icon) {
      // The factory slot passes a plain node; one that is not a BagItem fails the cast and its tap
      // is ignored.
      if (auto* item = dynamic_cast<BagItem*>(&icon)) taps->tap(*item);
    };
  }
  // The pointer is read once, here, so the context needs its game data before this runs; a later
  // change would not reach the gem row.
  const GameData* data = context.gameData;
  context.equipIcon.setEquipStone = [data](engine::Node& row, const nlohmann::json& slots, const nlohmann::json& gems) {
    SetEquipStone(row, slots, gems, data);
  };
  context.equipIcon.setEquipMasterEffect = [](engine::Node& node, const nlohmann::json& record, bool reset) {
    SetEquipMasterEffect(node, record, reset);
  };
}

void connectBagViews(UserInfo& userInfo, BagLayer& bag) {
  // A reference, unlike the copy in connectEquipTabViews, so the assignments take effect at once
  // and leave the document's other views alone.
  UserInfoViews& views = userInfo.views();
  BagLayer* b = &bag;
  views.addNewItem = [b](nlohmann::json& record) { b->AddNewItem(record); };
  views.updateItem = [b](nlohmann::json& record) { b->UpdateItem(record); };
  views.removeItem = [b](nlohmann::json& record) { b->RemoveItem(record); };
}

BagLayer* currentBagLayer(Run& run) { return run.findPart<BagLayer>(); }
