// Every item request names its item by the id the record holds, digit for digit: instance ids run to 19 digits,
// which neither the 14-digit number text nor a double keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "items/detail/item_detail.h"
#include "items/detail/prop_detail.h"
#include "items/picker/equip_filter_layer.h"
#include "items/screens_fixture.h"

namespace {

using nlohmann::json;
using screentest::equip;
using screentest::equipId;
using screentest::ItemScreensTest;
using screentest::stack;

// Distinct as doubles too, so that the bag's lookups by number find the right record.
constexpr std::int64_t kSword = 1234567890123456789;
// These ids lie far above 2^53, where neighbouring doubles are 256 or more apart, so a request
// built from a double would send different digits.
constexpr std::int64_t kSecondSword = 2234567890123456789;
constexpr std::int64_t kWornSword = 3234567890123456789;
constexpr std::int64_t kBox = 4234567890123456789;

class ItemRequestIds : public ItemScreensTest {
 protected:
  // The small ids passed to the builder are placeholders. Assigning the int64 constants afterwards
  // makes the JSON hold integers, which keep all 19 digits.
  json equips() override {
    json a = equip(1, equipId(1, 0)), b = equip(2, equipId(1, 0)), c = equip(3, equipId(1, 0));
    a["id"] = kSword;
    b["id"] = kSecondSword;
    c["id"] = kWornSword;
    return json::array({a, b, c});
  }
  json props() override {
    json box = stack(1, 100004, 2);  // a prop whose use yields items
    box["id"] = kBox;
    return json::array({box});
  }
  // Compares integer with integer, so no rounding takes part. The pointer leads into the player
  // document, and is null when no stack has the id.
  json* stackOf(std::int64_t id) {
    for (json& s : bagProp())
      if (s["id"] == id) return &s;
    return nullptr;
  }
  // Two cases call this on one fixture. The refused take-off leaves the sword worn, so the second
  // call must return early: the bag no longer holds it and the removal would fail.
  void wearTheThird() {
    if (worn(static_cast<double>(kWornSword))) return;
    std::optional<json> r = userInfo->removeEquipByIdAndObj(static_cast<double>(kWornSword), HOLDER_BAG);
    ASSERT_TRUE(r);
    userInfo->addEquipByObj(*r, HOLDER_PLAYER);
  }
};

TEST_F(ItemRequestIds, EachItemRequestSendsTheNineteenDigitIdAsItStands) {
  struct Case {
    const char* name;
    std::function<void()> press;
    const char* interfaceName;
    const char* key;
    // 0 means the picker chooses the item, so either sword left in the bag is accepted.
    std::int64_t id;
  };
  // Order matters: "take off" moves the third sword out of the bag, so the pickers of "wear" and
  // "change" can offer only the first two.
  const Case cases[] = {
      {"sell",
       [this] {
         screens.detail.ItemDetailEnter(*bagRecord(static_cast<double>(kSword)));
         press(screens.detail.mItemDetailSell);
       },
       "item/sell", "id", kSword},
      {"lock",
       [this] {
         screens.detail.ItemDetailEnter(*bagRecord(static_cast<double>(kSword)));
         press(screens.detail.mItemDetailSuoding);
       },
       "equip/lock", "id", kSword},
      {"take off",
       [this] {
         wearTheThird();
         screens.detail.ItemDetailEnter(*worn(static_cast<double>(kWornSword)));
         press(screens.detail.mItemDetailTakeoff);
       },
       "equip/unload", "id", kWornSword},
      {"use",
       [this] {
         screens.prop.PropDetailEnter(*stackOf(kBox));
         press(screens.prop.mPropDetailSingleUse);
       },
       "item/use", "id", kBox},
      {"wear",
       [this] {
         screens.wear.EquipFilterLayerEnter(HOLDER_PLAYER, 1, 1);
         ASSERT_FALSE(screens.wear.wearButtons.empty());
         press(screens.wear.wearButtons.back());
       },
       "equip/load", "id", 0},
      {"change: the worn item",
       [this] {
         wearTheThird();
         screens.change.EquipFilterChangeEnter(*worn(static_cast<double>(kWornSword)));
         ASSERT_FALSE(screens.change.wearButtons.empty());
         press(screens.change.wearButtons.back());
       },
       "equip/swap", "id", kWornSword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = posts();
    c.press();
    // An ASSERT that fails inside a case's lambda leaves only that lambda; the missing post then
    // stops the test here.
    ASSERT_EQ(posts(), before + 1);
    EXPECT_EQ(lastInterface(), c.interfaceName);
    const std::string sent = lastItem(c.key);
    if (c.id != 0) {
      EXPECT_EQ(sent, std::to_string(c.id));
    } else {
      EXPECT_TRUE(sent == std::to_string(kSword) || sent == std::to_string(kSecondSword)) << sent;
    }
    // A swap names two items, so the chosen one is checked as well as the worn one.
    if (std::string(c.interfaceName) == "equip/swap") {
      const std::string other = lastItem("obj_id");
      EXPECT_TRUE(other == std::to_string(kSword) || other == std::to_string(kSecondSword)) << other;
    }
    // Refusing each request keeps the records where they are: the sword "sell" names is still in
    // the bag for "lock".
    rig.transport.answerLast(200, refused().dump());
    frame_();
    // Closes all four screens whichever case ran, so the next one starts with none open.
    screens.detail.ItemDetailExit();
    screens.prop.PropDetailExit();
    screens.wear.EquipFilterLayerExit();
    screens.change.EquipFilterChangeExit();
  }
}

}  // namespace
