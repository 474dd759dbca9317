// Pictures of the smith's popups over the bag a new account of the stand-in game server starts with: the smelting
// popup with its automatic six, the melt picker with two rows ticked, batch melt, the forge with an offer and
// without one, the special forge's offers, and the forge guide's board and hand over the smelting popup.
#include <gtest/gtest.h>

#include "engine/scene/test_input.h"
#include "items/screens_fixture.h"
#include "login/guide/game_guide.h"
#include "login/login_builders.h"
#include "workshop/smelt/smelt_builders.h"
#include "workshop/workshop_builders.h"

namespace {

using nlohmann::json;

class SmeltScreenshots : public screentest::ItemScreenshots {
 protected:
  void SetUp() override {
    ItemScreenshots::SetUp();
    for (const char* sheet : kSheets) engine::SpriteFrameCache::instance().loadSheet(sheet);
    data()["info"]["fusion"] = 9000;
    data()["info"]["prestige"] = 1500;
    SmeltDeps deps;
    static_cast<WorkshopDeps&>(deps) = workshopDeps(frame->deps(), &screens);
    // The guide stays idle until a test loads its progress.
    attachGuideToFrame(guide, *frame);
    wireSmeltGuide(deps, smelt.melt, [this] { return &guide; });
    wireSmelt(smelt, deps, frame->seams, screens.seams);
  }
  void TearDown() override {
    smelt.special.SpecialForgeLayerExit();
    smelt.forge.EquipForgeLayerExit();
    if (smelt.picker.isOpen()) smelt.picker.EquipMeltFilterLayerExit();
    if (auto b = smelt.batch.lock()) b->close();
    smelt.melt.EquipMeltLayerExit();
    for (const char* sheet : kSheets) engine::SpriteFrameCache::instance().unloadSheet(sheet);
    engine::SpriteFrameCache::instance().unloadSheet(kGuideSheet);
    ItemScreenshots::TearDown();
  }
  void shootSmelt(const std::string& name) {
    run(0.3);
    EXPECT_TRUE(testing_support::matchesReference(*canvas->renderer(), "workshop/" + name));
  }
  // The n-th record of the starter bag with that many extra attributes (quality - 1), as a forge would offer it.
  json starterItem(std::size_t extras, int n) {
    for (const json& e : bagEquip())
      if (e["extra"].is_object() && e["extra"].size() == extras && e["master"].is_null() && e["glyph"].is_null() && n-- == 0)
        return e;
    ADD_FAILURE() << "no such item";
    return json::object();
  }
  static constexpr const char* kSheets[] = {"Home", "Goods", "MainFrame"};
  SmeltScreens smelt;
  GameGuide guide;
};

TEST_F(SmeltScreenshots, SmeltingPickerAndBatchMelt) {
  frame->seams.EquipMeltLayerEnter();
  shootSmelt("smelt/equip_melt_layer");
  smelt.melt.meltEquipDataTable[0].reset();
  smelt.melt.EquipMeltLayerRefreshItem();
  tap(smelt.melt.meltItemTable[0]);
  ASSERT_TRUE(smelt.picker.isOpen());
  shootSmelt("smelt/melt_picker");
  smelt.picker.EquipMeltFilterLayerExit();
  tap(smelt.melt.btnBatchMelt);
  shootSmelt("smelt/batch_melt");
}

TEST_F(SmeltScreenshots, ForgeAndSpecialForge) {
  frame->seams.EquipMeltLayerEnter();
  json offer = starterItem(3, 0);
  offer["cost"] = 400;
  smelt.forge.EquipForgeLayerEnter({{"info", {{"id", 1}, {"list", json::array({offer})}}}, {"refresh_num", 2}});
  shootSmelt("forge/equip_forge");
  smelt.forge.RefreshEquipForgeLayer(nullptr, 0);
  shootSmelt("forge/equip_forge_no_offer");
  smelt.forge.EquipForgeLayerExit();
  json red1 = starterItem(4, 0), red2 = starterItem(4, 1);
  for (json* r : {&red1, &red2}) {
    (*r)["stone"] = nullptr;
    (*r)["glyph_level"] = 1;
  }
  red1["glyph"] = {{"hp", 0.03}, {"damage", 0.03}};
  red2["glyph"] = {{"armor", 0.03}};
  smelt.special.SpecialForgeLayerEnter(json::array({red1, red2}));
  shootSmelt("forge/special_forge");
}

TEST_F(SmeltScreenshots, TheForgeGuideOverTheSmeltingPopup) {
  // Every guide done but the forge guide.
  data()["info"]["guide"] = 8388607 - 4;
  guide.initGuide();
  frame->seams.EquipMeltLayerEnter();
  rig.transport.answerLast(200, ok(json::object()).dump());  // the guide's report
  engine::Node* board = ctx.roots.GUILD_LAYER->findDescendant("mSwallowLayer");
  ASSERT_NE(board, nullptr);
  shootSmelt("smelt/forge_guide_board");
  engine::test_input::tapNode(*board);
  ASSERT_NE(smelt.melt.mButtonMelt->getChildByTag(HAND_EFFECT_TAG), nullptr);
  shootSmelt("smelt/forge_guide_hand");
}

}  // namespace
