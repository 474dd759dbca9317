/*
 * Melts all meltable bag items of one grade at a time: the bag is split into five id lists, a
 * button press sends one list to the server, and a successful reply splits the bag again. The
 * layout's buttons lead through named handlers to a single method that takes the grade, so the
 * five lines differ only in their index. A node under the popup root owns the screen object, which
 * reaches back through a weak handle, so the two form no ownership cycle.
 */
#include "workshop/smelt/equip_batch_filter_layer.h"

#include "core/net/http_send.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"

using nlohmann::json;

namespace {

constexpr const char* kLayout = "workshop/smelt/EquipBatchFilterLayer";
// The index is the grade minus one, the same order as the id groups and the labels, so entry 2
// (blue) is grade 3. The strings complete the layout's member names, such as lb_type_blue, so
// their spelling has to match the layout.
constexpr std::array<const char*, kBatchGrades> kGroupNames = {"white", "green", "blue", "purpe", "orange"};

// The popup's root keeps its screen object alive for as long as it stands.
class BatchRoot final : public engine::Layer {
 public:
  std::shared_ptr<EquipBatchFilterLayer> owner;
};

}  // namespace

EquipBatchFilterLayer::EquipBatchFilterLayer() {
  bindMember("mTitleAutoSell", mTitleAutoSell);
  bindMember("btClose", btClose);
  bindMember("btClose1", btClose1);
  bindMember("swallowLayerSmall", swallowLayerSmall);
  for (std::size_t i = 0; i < kBatchGrades; ++i) {
    bindMember(std::string("lb_type_") + kGroupNames[i], countLabels[i]);
    bindMember(std::string("btn_type_") + kGroupNames[i], groupButtons[i]);
  }
  bindHandler("onWhiteBtn", &EquipBatchFilterLayer::onWhiteBtn);
  bindHandler("onGreenBtn", &EquipBatchFilterLayer::onGreenBtn);
  bindHandler("onBlueBtn", &EquipBatchFilterLayer::onBlueBtn);
  bindHandler("onPurpeBtn", &EquipBatchFilterLayer::onPurpeBtn);
  bindHandler("onOrangeBtn", &EquipBatchFilterLayer::onOrangeBtn);
  bindHandler("onCloseEquipMeltBtnClick", &EquipBatchFilterLayer::onCloseEquipMeltBtnClick);
  bindHandler("onCloseEquipMeltBtnClick1", &EquipBatchFilterLayer::onCloseEquipMeltBtnClick1);
}

std::shared_ptr<EquipBatchFilterLayer> EquipBatchFilterLayer::create(const SmeltDeps& deps, EquipMeltLayer* melt) {
  auto self = std::make_shared<EquipBatchFilterLayer>();
  self->deps_ = deps;
  self->melt_ = melt;
  engine::SpriteFrameCache::instance().loadSheet("Tasks");
  engine::LayoutResult layout = engine::loadLayout(kLayout, *self);
  auto holder = std::make_unique<BatchRoot>();
  // The holder takes its share before the popup is built; once the caller drops the returned
  // pointer, this share keeps the bound handlers usable.
  holder->owner = self;
  holder->setContentSize(layout.root->getContentSize());
  holder->addChild(std::move(layout.root));
  PopupRoot* root = CommonCreatePopup(std::move(holder), "EquipBatchFilterLayer");
  if (!root) return nullptr;
  root->setBackButton(self->btClose1);
  self->topNode_ = engine::WeakHandle<engine::Node>(root);
  if (self->swallowLayerSmall) SetTouchEventForLayer(*self->swallowLayerSmall, TouchSwallow);
  self->Refresh();
  for (engine::Button* b : self->groupButtons) workshop::caption(b, deps.text("melt_melt"));
  workshop::caption(self->btClose1, deps.text("button_close"));
  if (self->mTitleAutoSell) self->mTitleAutoSell->setString(deps.khText("title_piliang"));
  return self;
}

void EquipBatchFilterLayer::Refresh() {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  const json* bag = info ? info->getBagEquip() : nullptr;
  // Without a player or a bag the groups become empty rather than stale, so the labels show 0 and
  // a button press just raises a note.
  equipTable = bag ? melt::batchGroups(*bag) : std::array<std::vector<double>, kBatchGrades>{};
  for (std::size_t i = 0; i < kBatchGrades; ++i)
    if (countLabels[i])
      countLabels[i]->setString(deps_.text("CD_equipColor_" + std::to_string(i + 1)) + " * " +
                                std::to_string(equipTable[i].size()));
}

void EquipBatchFilterLayer::onClickBtn(int grade) {
  if (grade < 1 || grade > kBatchGrades) return;
  const std::vector<double> ids = equipTable[static_cast<std::size_t>(grade - 1)];
  if (ids.empty()) {
    CommonNote(deps_.text("GEML_selectMeltEquip"));
    return;
  }
  setSDKEvent("Forge_Batch");
  engine::LifetimeToken alive = life_.token();
  // The server melts them whether or not this popup still stands: the document follows, what is shown redraws.
  // The smelting popup belongs to the run, this one only to its root.
  HttpSend("equip/fusion", {melt::idsParam(ids)}, [this, alive, deps = deps_, meltLayer = melt_](const json& reply) {
    bool done = false;
    // One path applies the reply: the smelting popup's handler also shows the notes and refills
    // its slots, so the fallback serves when no such popup was passed.
    if (meltLayer) {
      done = meltLayer->onMeltReply(reply);
    } else {
      std::vector<melt::Note> notes;
      done = melt::applyReply(deps, reply, notes);
      showMeltNotes(notes);
    }
    // The token is tested before isOpen() because that call reads this object, which may be gone
    // by now; a failed melt leaves the old groups standing.
    if (done && alive && isOpen()) Refresh();
  });
}

void EquipBatchFilterLayer::close() {
  // The root holds this object: keep it alive until the call returns.
  std::shared_ptr<EquipBatchFilterLayer> keep;
  if (engine::Node* root = topNode_.get()) {
    for (const auto& child : root->getChildren())
      if (auto* holder = dynamic_cast<BatchRoot*>(child.get())) keep = holder->owner;
    root->removeFromParent();
  }
  topNode_ = {};
}
