// The gem workshop: the picker's gems, the materials found for a picked gem, the price by colour, the checks before
// a craft, and the used gems leaving the bag from their own stacks before the new gem is added.
#include "events/gemshop/jewel_mania.h"

#include <gtest/gtest.h>

#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "events/event_panels_fixture.h"
#include "items/icon/bag_item.h"
#include "items/picker/picker_row.h"

namespace {

using eventstest::EventPanelsTest;
using nlohmann::json;

TEST(GemWorkshopRules, ThePriceOfALevelBySameOrOtherColour) {
  const json config = {{"4", {{"s", 10}, {"ns", 20}}}, {"5", {{"s", "15"}}}, {"6", 3}};
  EXPECT_EQ(gemCraftPrice(config, 4, true), 10);
  EXPECT_EQ(gemCraftPrice(config, 4, false), 20);
  EXPECT_EQ(gemCraftPrice(config, 5, true), 15);
  EXPECT_EQ(gemCraftPrice(config, 5, false), std::nullopt);
  EXPECT_EQ(gemCraftPrice(config, 6, true), std::nullopt);
  EXPECT_EQ(gemCraftPrice(config, 7, true), std::nullopt);
}

class GemWorkshopTest : public EventPanelsTest {
 protected:
  void SetUp() override {
    EventPanelsTest::SetUp();
    // Yellow level 4 in two stacks, green level 4, red level 5, green level 3 and 10.
    data()["bag_prop"] = json::array({{{"id", 21}, {"prop_id", 101404}, {"amount", 1}},
                                      {{"id", 22}, {"prop_id", 101104}, {"amount", 3}},
                                      {{"id", 23}, {"prop_id", 101205}, {"amount", 1}},
                                      {{"id", 24}, {"prop_id", 101103}, {"amount", 5}},
                                      {{"id", 25}, {"prop_id", 101110}, {"amount", 1}},
                                      {{"id", 26}, {"prop_id", 101404}, {"amount", 2}},
                                      {{"id", 27}, {"prop_id", 100300}, {"amount", 2}}});
    panel = open<JewelManiaLayer>(ACT_KIND_JEWEL);
    ASSERT_NE(panel, nullptr);
  }
  json stack(double id) {
    for (const json& s : data()["bag_prop"])
      if (s["id"] == id) return s;
    return nullptr;
  }
  void pick(double id) { panel->onClickChoseJewel(stack(id)); }
  bool shown(const std::string& name) { return panel->node(name)->isVisible(); }
  std::string picture(const std::string& name) { return panel->nodeAs<engine::Sprite>(name)->getSpriteFrameName(); }
  JewelManiaLayer* panel = nullptr;
};

TEST_F(GemWorkshopTest, ThePickerShowsTheBagsGemsOfLevelsFourToNineFiveARow) {
  EXPECT_EQ(textOf(*panel, "lbUserCash"), "100");
  EXPECT_EQ(textOf(*panel, "lbcostnum"), "0");
  EXPECT_FALSE(shown("imOriginalFrame"));
  EXPECT_FALSE(panel->tanLayer->isVisible());
  tap(panel->node("btChose"));
  EXPECT_TRUE(panel->tanLayer->isVisible());
  auto icons = uitest::nodesOf<BagItem>(*panel->scrollLayer);
  ASSERT_EQ(icons.size(), 4u);  // 21, 22, 23, 26 in bag order
  EXPECT_EQ(icons[0]->itemInfoTable["id"], 21);
  EXPECT_EQ(icons[3]->itemInfoTable["id"], 26);
  auto views = uitest::nodesOf<engine::ScrollView>(*panel->scrollLayer);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0]->getContainer()->getContentSize().height, 120);  // one row
  const float w = panel->scrollLayer->getContentSize().width;
  EXPECT_FLOAT_EQ(icons[1]->getPositionX(), w * 0.3f);
  EXPECT_FLOAT_EQ(icons[1]->getPositionY(), 60);
  tap(panel->node("btCancel"));
  EXPECT_FALSE(panel->tanLayer->isVisible());
}

// A document whose bag lists more gem stacks than there are kinds of gem: the picker shows the first
// kPickerRowsMost.
TEST_F(GemWorkshopTest, ThePickerShowsAtMostTheCapOfGems) {
  json& bag = data()["bag_prop"];
  for (int i = 1; i <= static_cast<int>(kPickerRowsMost) + 100; ++i)
    bag.push_back({{"id", 1000 + i}, {"prop_id", 101404}, {"amount", 1}});
  tap(panel->node("btChose"));
  EXPECT_EQ(uitest::nodesOf<BagItem>(*panel->scrollLayer).size(), kPickerRowsMost);
}

TEST_F(GemWorkshopTest, PickingAGemFindsTheMaterialsOfItsLevelInEveryColour) {
  tap(panel->node("btChose"));
  pick(22);  // green level 4, three in its stack
  EXPECT_FALSE(panel->tanLayer->isVisible());
  struct Case {
    const char* stem;
    const char* count;
    const char* picture;
  };
  const Case cases[] = {{"Green", "x2", "prop_101104.png"},
                        {"Yellow", "x2", "prop_101404.png"},  // the later stack of the colour
                        {"Red", "x0", "prop_101204.png"},     // the static gem of the colour and level
                        {"Blue", "x0", "prop_101304.png"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(shown(std::string("im") + c.stem + "Frame")) << c.stem;
    EXPECT_EQ(textOf(*panel, std::string("lb") + c.stem + "Num"), c.count) << c.stem;
    EXPECT_EQ(picture(std::string("im") + c.stem + "Jewel"), c.picture) << c.stem;
  }
  EXPECT_EQ(textOf(*panel, "lbOriginalJewel"), "Lv4");
  EXPECT_EQ(picture("imShengchengJewel"), "prop_101105.png");
  EXPECT_EQ(picture("imShengchengFrame"), "frame_green.png");
  EXPECT_EQ(panel->CailiaoTable[4]["id"], 26);
  EXPECT_TRUE(panel->CailiaoTable[2].is_null());
}

TEST_F(GemWorkshopTest, ThePriceFollowsTheMaterialsColourAndAnEmptyColourTakesNoMaterial) {
  tap(panel->node("btChoseGreen"));  // before any gem: nothing
  EXPECT_TRUE(panel->Cailiao.is_null());
  EXPECT_EQ(textOf(*panel, "lbcostnum"), "0");
  pick(22);
  struct Case {
    const char* button;
    const char* price;
    bool material;
  };
  const Case cases[] = {{"btChoseGreen", "10", true},
                        {"btChoseYellow", "20", true},
                        {"btChoseRed", "0", false},
                        {"btChoseGreen", "10", true}};
  for (const Case& c : cases) {
    tap(panel->node(c.button));
    EXPECT_EQ(textOf(*panel, "lbcostnum"), c.price) << c.button;
    EXPECT_EQ(!panel->Cailiao.is_null(), c.material) << c.button;
    EXPECT_EQ(shown("imCailiaoFrame"), c.material) << c.button;
  }
  EXPECT_EQ(picture("imCailiaoFrame"), "frame_green.png");
  // Another gem clears the material: a craft asks for one first.
  pick(21);
  EXPECT_TRUE(panel->Cailiao.is_null());
  EXPECT_EQ(textOf(*panel, "lbYellowNum"), "x2");  // its own stack offers nothing, the other stack all it holds
  const std::size_t sent = posts();
  tap(panel->node("btCraft"));
  EXPECT_TRUE(noted("GAL_jewelmania_desc9"));
  EXPECT_EQ(posts(), sent);
}

TEST_F(GemWorkshopTest, TheCraftIsCheckedOnTheDeviceFirst) {
  const std::size_t sent = posts();
  tap(panel->node("btCraft"));
  EXPECT_TRUE(noted("GAL_jewelmania_desc10"));
  pick(23);  // red level 5: no material of its level anywhere else
  tap(panel->node("btChoseRed"));
  EXPECT_EQ(textOf(*panel, "lbRedNum"), "x0");
  EXPECT_TRUE(panel->Cailiao.is_null());
  pick(22);
  tap(panel->node("btChoseYellow"));
  self()["cash"] = 19;
  tap(panel->node("btCraft"));
  EXPECT_EQ(shortages, std::vector<std::string>{"cash"});
  EXPECT_EQ(posts(), sent);
  self()["cash"] = 20;  // the price exactly
  tap(panel->node("btCraft"));
  EXPECT_EQ(posts(), sent + 1);
}

TEST_F(GemWorkshopTest, TheUsedGemsLeaveTheirOwnStacksBeforeTheNewGemIsAdded) {
  pick(26);                           // the second yellow stack, two in it
  tap(panel->node("btChoseYellow"));  // its own stack, as the later one of the colour
  ASSERT_EQ(panel->Cailiao["id"], 26);
  tap(panel->node("btCraft"));
  tap(panel->node("btCraft"));  // one request
  EXPECT_EQ(lastInterface(), "activity/makeStone");
  EXPECT_EQ(lastItem("fromPropId"), "101404");
  EXPECT_EQ(lastItem("toPropId"), "101404");
  answer({{"ret", 0},
          {"msg", "ok"},
          {"data",
           {{"cost_cash", 10},
            {"newStone",
             json::array(
                 {{{"prop_id", 101405}, {"num", 1}, {"obj", {{"id", 40}, {"prop_id", 101405}, {"amount", 1}}}}})}}}});
  // Both from the picked stack 26; the first stack of the gem (21) keeps its one. Taken by prop id, 21 would have
  // gone and 26 kept one.
  EXPECT_EQ(stack(26), nullptr);
  EXPECT_EQ(stack(21)["amount"], 1);
  EXPECT_EQ(amountOf(101405), 1);
  EXPECT_EQ(self()["cash"], 90);
  EXPECT_EQ(textOf(*panel, "lbUserCash"), "90");
  EXPECT_EQ(textOf(*panel, "lbcostnum"), "0");
  EXPECT_TRUE(panel->Original.is_null());
  EXPECT_FALSE(shown("imOriginalFrame"));
  EXPECT_FALSE(shown("imYellowFrame"));
}

TEST_F(GemWorkshopTest, ARefusedCraftKeepsThePicks) {
  pick(22);
  tap(panel->node("btChoseGreen"));
  tap(panel->node("btCraft"));
  answer({{"ret", 0}, {"msg", "no"}});
  EXPECT_EQ(amountOf(101104), 3);
  EXPECT_FALSE(panel->Original.is_null());
  EXPECT_FALSE(panel->Cailiao.is_null());
  EXPECT_EQ(self()["cash"], 100);
}

}  // namespace
