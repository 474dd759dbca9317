#pragma once
// The bag tab attached to the real main frame on a player document whose bag the test gives, with the player
// document's bag views pointed at it; the frame is built, and the bag is built by the frame's bag step during
// the entering screen, as after a login.
#include <gtest/gtest.h>

#include <string>

#include "items/bag/bag_layer.h"
#include "items/items_builders.h"
#include "ui/frame/frame_fixture.h"

namespace bagtest {

using nlohmann::json;

// Equipment of the game data by place p (1 to 6 a warrior's, 7 to 10 any sect's) and tier t (0 to 10: levels
// 1, 10, 20 .. 100 in qualities 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5).
inline int equipId(int place, int tier) { return 200000 + (place - 1) * 1000 + (place <= 6 ? 100 : 0) + tier; }

inline json equip(double id, int propId, int extras = 0, json attr = {{"damage", 20}}) {
  json extra = json::object();
  static const char* keys[] = {"str", "int", "agi", "sta"};
  for (int i = 0; i < extras && i < 4; ++i) extra[keys[i]] = 5;
  return {{"id", id},      {"prop_id", propId},  {"obj", 0},     {"attr", attr},         {"extra", extra},
          {"strengthen", 0}, {"slots", 0},       {"stone", nullptr}, {"locked", 0},       {"master", nullptr},
          {"glyph", nullptr}};
}
inline json stack(double id, int propId, double amount) { return {{"id", id}, {"prop_id", propId}, {"amount", amount}}; }

class BagInFrame : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    setDocument(document());
    fillItemFactories(ctx);
    attachBagToFrame(bag, *frame, nullptr);
    connectBagViews(*userInfo, bag);
    build();
    // The frame's bag step builds the bag 0.02 s into the entering screen.
    run(0.1);
    frame->showFrame();
    frame->ShowNew(kBagTab);
  }
  void TearDown() override {
    engine::director().collectGarbage();
    engine::SpriteFrameCache::instance().unloadSheet(kItemIconSheet);
    FrameTest::TearDown();
  }
  // The player document the test starts with: the frame's, with 60 bag slots and the bag below.
  virtual json document() {
    json doc = frametest::playerDocument();
    doc["data"]["info"]["bagslots"] = 60;
    doc["data"]["bag_equip"] = equips();
    doc["data"]["bag_prop"] = props();
    return doc;
  }
  // The bag the test starts with.
  virtual json equips() { return json::array(); }
  virtual json props() { return json::array(); }

  json& bagEquip() { return data()["bag_equip"]; }
  json& bagProp() { return data()["bag_prop"]; }
  BagItem* icon(const json& record) const { return bag.iconOf(record); }
  // The record ids of the shown equipment, in shown order.
  std::vector<double> shownIds() {
    std::vector<double> ids;
    for (std::int64_t cell : bag.equipList)
      for (const json& r : bagEquip())
        if (r.value("bagBtn", json()) == cell) ids.push_back(r["id"].get<double>());
    return ids;
  }
  std::string capacity() const { return bag.mBagLayerCapbility->getString(); }
  float offset(const engine::ScrollView* view) const { return view->getContentOffset().y; }

  BagLayer bag;
};

}  // namespace bagtest
