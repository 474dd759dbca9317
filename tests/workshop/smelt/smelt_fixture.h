#pragma once
// The smelting popups wired as the app wires them over the workshop's item screens: the smith seam and the melt
// slots' doors filled, requests to the fake transport.
#include "workshop/smelt/smelt_builders.h"
#include "workshop/workshop_fixture.h"

namespace smelttest {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;

class SmeltTest : public workshoptest::WorkshopTest {
 protected:
  void SetUp() override {
    WorkshopTest::SetUp();
    engine::SpriteFrameCache::instance().loadSheet("Home");
    engine::SpriteFrameCache::instance().loadSheet("Goods");
    SmeltDeps deps;
    static_cast<WorkshopDeps&>(deps) = workshopDeps(frame->deps(), &screens);
    deps.setMainTaskByIndex = [this](int index) { mainTasks.push_back(index); };
    deps.setPreTaskById = [this](int id) { preTasks.push_back(id); };
    deps.CommonCashNeed = [this] { shortages.push_back("cash"); };
    deps.CommonMeltpointNeed = [this] { shortages.push_back("fusion"); };
    deps.CommonPrestigeNeed = [this] { shortages.push_back("prestige"); };
    deps.ItemDetailEnter = [this](const json& record) { details.push_back(record.value("id", 0.0)); };
    addHooks(deps);
    wireSmelt(smelt, deps, frame->seams, screens.seams);
  }
  // What a fixture adds to the popups' deps before they are wired.
  virtual void addHooks(SmeltDeps&) {}
  void TearDown() override {
    smelt.special.SpecialForgeLayerExit();
    smelt.forge.EquipForgeLayerExit();
    if (smelt.picker.isOpen()) smelt.picker.EquipMeltFilterLayerExit();
    smelt.melt.EquipMeltLayerExit();
    if (auto b = smelt.batch.lock()) b->close();
    engine::SpriteFrameCache::instance().unloadSheet("Goods");
    engine::SpriteFrameCache::instance().unloadSheet("Home");
    WorkshopTest::TearDown();
  }
  EquipMeltLayer& melt() { return smelt.melt; }
  // The slots' ids, 0 for an empty slot.
  std::vector<double> slots() const {
    std::vector<double> out;
    for (const auto& s : smelt.melt.meltEquipDataTable) out.push_back(s.value_or(0));
    return out;
  }
  // The ids of the last request's "ids" item.
  std::string sentIds() const { return lastItem("ids"); }
  double fusion() { return jsonx::numberOr(self(), "fusion", 0); }
  std::vector<double> bagIds() {
    std::vector<double> out;
    for (const json& r : bagEquip()) out.push_back(r["id"].get<double>());
    return out;
  }
  bool hasMark(double id) const {
    for (const ScoreNote& n : userAttr->scoreNoteTable())
      if (n.equipInfoid == id) return true;
    return false;
  }
  static json meltReply(const std::vector<double>& ids, double fusion, json items = nullptr) {
    return ok({{"fusion_ids", ids}, {"fusion", fusion}, {"items", std::move(items)}});
  }

  SmeltScreens smelt;
  std::vector<std::string> shortages;
  std::vector<double> details;
};

}  // namespace smelttest
