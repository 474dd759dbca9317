// The item description on the item boards: every line keeps the colour of its grade, gem or kind, and the colours
// too dark for the boards (the green items' brown, the blue items' blue, the gems' purple) carry a light halo of
// their own hue, in the detail popup's and pickers' text and in the one that the market shows.
#include "items/detail/item_description.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/data/constants.h"
#include "engine/widgets/label.h"
#include "items/icon/equip_helper.h"
#include "items/items_fixture.h"

namespace {

using itemstest::equipRecord;
using itemstest::kRuby3;
using itemstest::kSword;
using nlohmann::json;

std::vector<const engine::Label*> labelsOf(const engine::Node& root) {
  std::vector<const engine::Label*> labels;
  std::function<void(const engine::Node&)> collect = [&](const engine::Node& n) {
    if (const auto* label = dynamic_cast<const engine::Label*>(&n)) labels.push_back(label);
    for (const auto& child : n.getChildren()) collect(*child);
  };
  collect(root);
  return labels;
}

class ItemDescriptionTest : public itemstest::ItemsTest {};

TEST_F(ItemDescriptionTest, DarkColoursKeepTheirFillAndGetALightHaloOfTheirHue) {
  struct Case {
    json extra;
    engine::Color3 grade;
    bool haloed;
  };
  const std::vector<Case> cases = {
      {nullptr, EQUIP_COLOR_ARR[0], false},
      {{{"str", 3}}, EQUIP_COLOR_ARR[1], true},
      {{{"str", 3}, {"int", 1}}, EQUIP_COLOR_ARR[2], true},
      {{{"str", 3}, {"int", 1}, {"agi", 2}}, EQUIP_COLOR_ARR[3], false},
      {{{"str", 3}, {"int", 1}, {"agi", 2}, {"sta", 4}}, EQUIP_COLOR_ARR[4], false},
  };
  for (const Case& c : cases) {
    json record = equipRecord(1, kSword, c.extra);
    record["stone"] = {kRuby3};
    json copy = record;
    std::unique_ptr<engine::RichText> texts[] = {itemDescriptionText(view, record),
                                                 EquipHelper::createItemInfoRichtext(view, copy)};
    for (const auto& text : texts) {
      const auto labels = labelsOf(*text);
      ASSERT_FALSE(labels.empty());
      bool sawGrade = false, sawGem = false;
      for (const engine::Label* label : labels) {
        const engine::Color3 fill = label->getColor();
        const bool dark = fill == c.grade ? c.haloed : fill == COLOR_PURPLE;
        sawGrade |= fill == c.grade;
        sawGem |= fill == COLOR_PURPLE;
        ASSERT_EQ(label->hasOutline(), dark) << label->getString();
        if (!dark) continue;
        const engine::Color4 halo = *label->getOutline();
        // Light, and of the fill's hue: its strongest channel is the fill's.
        EXPECT_GT(0.2126 * halo.r + 0.7152 * halo.g + 0.0722 * halo.b, 130) << label->getString();
        const int strongest = std::max({fill.r, fill.g, fill.b});
        const int haloStrongest = std::max({halo.r, halo.g, halo.b});
        EXPECT_EQ(fill.r == strongest, halo.r == haloStrongest) << label->getString();
        EXPECT_EQ(fill.b == strongest, halo.b == haloStrongest) << label->getString();
      }
      EXPECT_TRUE(sawGrade) << record.dump();
      EXPECT_TRUE(sawGem) << record.dump();
    }
  }
}

// The pickers' rows are narrower than the detail popup: a description is laid out once, at the width it is for.
TEST_F(ItemDescriptionTest, IsLaidOutOnceAtTheWidthItIsGiven) {
  for (const std::optional<float> width : {std::optional<float>(), std::optional<float>(120.0f)}) {
    json record = equipRecord(1, kSword, {{"str", 3}, {"int", 1}, {"agi", 2}, {"sta", 4}});
    record["stone"] = {kRuby3};
    const auto text = itemDescriptionText(view, record, false, false, width);
    EXPECT_EQ(text->getLayoutPasses(), 1);
    EXPECT_GT(text->getLineCount(), 1);
    EXPECT_LE(text->getLaidOutSize().width, width.value_or(kEquipDescWidth));
  }
}

}  // namespace
