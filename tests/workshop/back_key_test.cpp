// The workshop's popups while their request is out: the back key pressed between request and reply closes none of
// them, so the reply finds its popup; and a reply whose popup has gone all the same still changes the player
// document, as the server has done what was asked.
#include <gtest/gtest.h>

#include "ui/toolkit/real_request_ui.h"
#include "workshop/refine/refine_layer.h"
#include "workshop/smelt/smelt_fixture.h"

namespace {

using nlohmann::json;
using namespace smelttest;
using namespace workshoptest;

// A level-40 sword with four extra attributes to refine (40), and three white items to melt (1 to 3).
class WorkshopBackKey : public SmeltTest {
 protected:
  json equips() override {
    json sword = equip(40, kSword40, 4);
    return json::array({equip(1, equipId(1, 0)), equip(2, equipId(2, 0)), equip(3, equipId(3, 0)), sword});
  }
  RefineLayer* openRefine() {
    screens.detail.ItemDetailEnter(*bagRecord(40));
    press(screens.detail.mItemDetailXilian);
    for (const auto& child : popups()->getChildren())
      if (auto* r = dynamic_cast<RefineLayer*>(child.get())) return r;
    return nullptr;
  }
  // The sword's record as a refine reply brings it: new extra values.
  json refined() {
    json record = *bagRecord(40);
    record.erase("bagBtn");
    record["extra"] = {{"str", 1}, {"int", 2}, {"agi", 3}, {"sta", 4}};
    return record;
  }

  using Row = uitest::RequestPopupRow;
  std::vector<Row> rows() {
    return {
        {"refine",
         [this]() -> engine::Node* {
           RefineLayer* r = openRefine();
           if (!r) return nullptr;
           press(r->mEquipRefine);
           return r;
         },
         [this] { answer(ok(refined())); },
         [this] {
           EXPECT_EQ(gold(), 152300 - refineSilver(40));
           EXPECT_EQ((*bagRecord(40))["extra"]["agi"], 3);
         }},
        {"advanced refine",
         [this]() -> engine::Node* {
           RefineLayer* r = openRefine();
           if (!r) return nullptr;
           press(r->mEquipHighRefine);
           return r;
         },
         [this] {
           answer(ok({{"equip", refined()}, {"cost_cash", 10}}));
         },
         [this] {
           EXPECT_EQ(userInfo->getCash(), 850);
           EXPECT_EQ((*bagRecord(40))["extra"]["sta"], 4);
         }},
        {"batch melt",
         [this]() -> engine::Node* {
           frame->seams.EquipMeltLayerEnter();
           frame_();
           press(melt().btnBatchMelt);
           std::shared_ptr<EquipBatchFilterLayer> batch = smelt.batch.lock();
           if (!batch) return nullptr;
           press(batch->groupButtons[0]);
           return batch->topNode();
         },
         [this] {
           answer(meltReply({1, 2, 3}, 400));
         },
         [this] {
           EXPECT_EQ(fusion(), 400);
           EXPECT_EQ(bagIds(), std::vector<double>{40});
         }},
    };
  }
};

// One row of the table per popup, each on a fresh fixture.
class WorkshopBackKeyRow : public WorkshopBackKey, public ::testing::WithParamInterface<size_t> {
 public:
  using WorkshopBackKey::popups;
  using WorkshopBackKey::rig;
  using WorkshopBackKey::run;

 protected:
  Row row() { return rows().at(GetParam()); }
};

TEST_P(WorkshopBackKeyRow, TheBackKeyBetweenRequestAndReplyClosesNotThePopup) {
  const Row r = row();
  SCOPED_TRACE(r.name);
  uitest::pressBackWhileOut(*this, r);
}

TEST_P(WorkshopBackKeyRow, AReplyWhosePopupHasGoneStillChangesTheDocument) {
  const Row r = row();
  SCOPED_TRACE(r.name);
  uitest::closeWhileOut(*this, r);
}

// Refine, advanced refine, batch melt.
INSTANTIATE_TEST_SUITE_P(Popups, WorkshopBackKeyRow, ::testing::Values(0u, 1u, 2u));

}  // namespace
