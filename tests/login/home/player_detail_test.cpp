// Another player's detail: the attributes computed on the device against hand-worked numbers, the lines that
// hide, the own record, the equipment slots, block and unblock, the private-chat order, the ways of opening and
// the figure of each edition.
#include <gtest/gtest.h>

#include "core/net/json_access.h"
#include "engine/widgets/particle_system.h"
#include "engine/widgets/skeleton.h"
#include "home_fixture.h"

namespace hometest {
namespace {

TEST(DetailRules, DamageShowsTheRoundedUpHalfAndWingTiers) {
  AttrTable a;
  a[BasicAttr::damage] = 91;
  a[BasicAttr::hp] = 530;
  // Half of 91 is 45.5, shown as 46, so the lower bound is rounded up and the stored damage is the
  // upper one. Other attributes such as hp are shown as a single number.
  EXPECT_EQ(detailAttrValue(a, "damage"), "46 - 91");
  EXPECT_EQ(detailAttrValue(a, "hp"), "530");
  struct Case {
    double level;
    std::optional<int> tier;
  };
  // Each tier covers ten levels with the upper end included: 10 is still tier 1 and 11 is tier 2.
  // Level 0 also counts as tier 1, and above 50 there is no tier at all, which the caller must
  // handle as no wings.
  const Case cases[] = {{0, 1}, {10, 1}, {11, 2}, {20, 2}, {30, 3}, {40, 4}, {41, 5}, {50, 5}, {51, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(dunWingTier(c.level), c.tier) << c.level;
}

class DetailTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    buildHome();
    detail.deps().icons.emptySlot = [](int place) {
      auto n = std::make_unique<engine::Node>();
      n->setName("empty" + std::to_string(place));
      return n;
    };
    detail.deps().icons.wornItem = [](const json& record) {
      auto n = std::make_unique<engine::Node>();
      n->setName("worn" + jsonx::numberText(jsonx::numberOr(record, "prop_id", 0)));
      return n;
    };
  }
  // A level-10 warrior with nothing worn, no companions and no wings.
  static json warrior() {
    // Each call gives a fresh record that a test may change freely. The id differs from the
    // viewer's 100234, so block and chat are offered, and shield 0 means not blocked.
    return {{"id", 200777}, {"name", "Mirela"}, {"level", 10},          {"role", 1},       {"sex", 1},
            {"title", 0},   {"shield", 0},      {"equip", json::array()}, {"hero", json::array()}, {"wing", {{"lv", 0}}}};
  }
  // Asks for the popup anew each time, so it stays right after another Enter(). It must not be
  // used before Enter() or after the popup has closed.
  UserDetailPopup& p() { return *detail.popup(); }
  // Hp and mp have labels of their own outside mEquipValue, so they are added at the end; the
  // expected lists below follow that order.
  std::vector<std::string> values() {
    std::vector<std::string> out;
    for (auto* l : p().mEquipValue) out.push_back(l->getString());
    out.push_back(p().mEquipLayerHp->getString());
    out.push_back(p().mEquipLayerMp->getString());
    return out;
  }
  std::string slotName(int place) {
    engine::Node* icon = p().mEquipItemLayer[place - 1]->getChildByTag(place);
    return icon ? icon->getName() : "<none>";
  }
  engine::Button* popupButton(const std::string& caption) const {
    engine::Node* top = popupTop();
    return top ? uitest::buttonTitled(*top, caption) : nullptr;
  }
};

TEST_F(DetailTest, AttributesMatchHandWorkedNumbers) {
  // Sect row 1 at level 10: str 20 + 4x10, agi 10 + 2x10, int 5 + 10, sta 18 + 3.5x10, mp 5x10,
  // hit ceil(0.01x100 + 10 + 50) + ceil(0.6 str), damage 30 + str, hp 10 sta, pr str, crit agi,
  // dodge ceil(0.2 agi), mr int, tough sta.
  detail.Enter(warrior());
  ASSERT_NE(detail.popup(), nullptr);
  // Order: str agi int sta damage armor mr hit crit dodge tough, hp, mp.
  EXPECT_EQ(values(), (std::vector<std::string>{"60", "30", "15", "53", "45 - 90", "0", "15", "97", "30", "6", "53",
                                                "530", "50"}));
  // Index 4 is the damage line in the order given above.
  EXPECT_EQ(p().mEquipValue[4]->getColor(), COLOR_GREEN);
  EXPECT_EQ(p().mEquipProperty[0]->getString(), lan.MultiLan("attr_role_str") + ":");
  EXPECT_EQ(p().lb_detail_hp->getString(), lan.MultiLan("attr_role_hp") + ":");
  EXPECT_EQ(p().mDetailName->getString(), "Lv.10 Mirela");
  EXPECT_EQ(p().mEquipBattleValueTitle->getString(), lan.KHMultiLan("equip_battle_value_title"));
  // The battle value has no hand-worked number: it is compared with what the calculator gives for
  // the warrior's own inputs, which ties the label to the calculator and not to a constant.
  const FinalAttr expected = userAttr->CalFinalAttr(1, 10, json::array(), json::array(), 0);
  EXPECT_EQ(p().mEquipBattleValue->getString(), jsonx::numberText(expected.fightNum));

  // One item with +10 strength and an agility gem of 8: str 70, pr 70, hit 61 + 42, damage 30 + 70; agi 38,
  // crit 38, dodge ceil(7.6).
  json r = warrior();
  // Strength comes from the item's own attributes and agility from its gem, so the two sources are
  // told apart. With strengthen, master_level and glyph_level at 0 nothing else is added.
  r["equip"] = json::array({{{"id", 5}, {"prop_id", 200100}, {"attr", {{"str", 10}}}, {"strengthen", 0},
                             {"stone", json::array({101101})}, {"master_level", 0}, {"glyph_level", 0}}});
  detail.Enter(r);
  // Stamina, hp, int and mp keep their earlier values, since neither the item nor the gem touches
  // what they derive from. Damage is 30 + 70 = 100, shown with its half as "50 - 100", and hit is
  // 61 + 42 = 103.
  EXPECT_EQ(values(), (std::vector<std::string>{"70", "38", "15", "53", "50 - 100", "0", "15", "103", "38", "8", "53",
                                                "530", "50"}));
}

TEST_F(DetailTest, GuildAndTitleLinesHideWhenAbsent) {
  detail.Enter(warrior());
  // The plain record has no "union" key at all and a title of 0; both count as absent and hide
  // their lines.
  EXPECT_FALSE(p().mEquipActorName->isVisible());
  EXPECT_FALSE(p().mEquipHonor->isVisible());
  json r = warrior();
  r["union"] = "Ash Wardens";
  r["title"] = 103;
  detail.Enter(r);
  EXPECT_TRUE(p().mEquipActorName->isVisible());
  // The literal is split in two because a hex escape takes as many hex digits as follow, and the A
  // of "Ash" would be read as part of the last byte.
  EXPECT_EQ(p().mEquipActorName->getString(), lan.MultiLan("lan_union") + "\xEF\xBC\x9A" "Ash Wardens");
  EXPECT_EQ(p().mEquipActorName->getColor(), COLOR_CYAN);
  EXPECT_TRUE(p().mEquipHonor->isVisible());
  EXPECT_EQ(p().mEquipHonor->getString(), lan.KHMultiLan("honor_103"));
  settle();
  // Entering a second time must leave one popup, not stack a new one on the first. The settle()
  // before it lets a replaced popup go.
  EXPECT_EQ(popupCount(), 1u);
}

TEST_F(DetailTest, TheViewersOwnRecordHasNoBlockOrChat) {
  json r = warrior();
  detail.Enter(r);
  EXPECT_TRUE(p().mUserDetailShield->isVisible());
  EXPECT_TRUE(p().mUserDetailChat->isVisible());
  // 100234 is the viewer's own id. The same record showed both buttons a moment ago, so the id
  // alone decides.
  r["id"] = 100234;
  detail.Enter(r);
  EXPECT_FALSE(p().mUserDetailShield->isVisible());
  EXPECT_FALSE(p().mUserDetailChat->isVisible());
}

TEST_F(DetailTest, WornItemsTakeTheSlotOfTheirPlace) {
  json r = warrior();
  r["equip"] = json::array({{{"id", 1}, {"prop_id", 200100}, {"attr", {{"str", 17}}}},
                            {{"id", 2}, {"prop_id", 200101}, {"attr", {{"str", 54}}}}});
  detail.Enter(r);
  // Both are of place 1: the later one stays.
  EXPECT_EQ(slotName(1), "worn200101");
  // Slots without an item get the empty icon of their own place, so no slot is left bare.
  for (int place = 2; place <= EQUIP_MAX; ++place) EXPECT_EQ(slotName(place), "empty" + std::to_string(place));
  // Enter() adds "alllevel" to the items of the record it keeps; neither item had the key when
  // passed in. Without any strengthening, gems or levels the total is 0.
  for (const auto& item : detail.playerInfo["equip"]) EXPECT_TRUE(item.contains("alllevel"));
  EXPECT_EQ(detail.playerInfo["equip"][0]["alllevel"], 0);
}

TEST_F(DetailTest, WithoutTheItemWidgetAWornItemShowsItsPlaceAndQuality) {
  // Clearing both icon builders makes the popup draw its own simple icon of place, quality rim and
  // strengthen level.
  detail.deps().icons = {};
  json r = warrior();
  // Quality is one more than the extra attributes, up to the five rims.
  r["equip"] = json::array({{{"id", 1}, {"prop_id", 200100}, {"extra", {{"str", 3}, {"agi", 2}}}, {"strengthen", 4}},
                            {{"id", 2},
                             {"prop_id", 201100},
                             {"extra", {{"str", 1}, {"agi", 1}, {"int", 1}, {"sta", 1}, {"hit", 1}, {"crit", 1}}}}});
  detail.Enter(r);
  engine::Node* weapon = p().mEquipItemLayer[0]->getChildByTag(1);
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(uitest::spritesWithFrame(*weapon, "detail_place_1.png").size(), 1u);
  // Two extra attributes give quality 3. The helmet has six, which would make 7, and is held at 5
  // because there is no higher rim.
  EXPECT_EQ(uitest::spritesWithFrame(*weapon, "detail_quality_3.png").size(), 1u);
  EXPECT_NE(uitest::labelWithText(*weapon, "+4"), nullptr);
  engine::Node* helmet = p().mEquipItemLayer[1]->getChildByTag(2);
  ASSERT_NE(helmet, nullptr);
  EXPECT_EQ(uitest::spritesWithFrame(*helmet, "detail_quality_5.png").size(), 1u);
  // The helmet has no strengthen value, and the level is left out instead of being shown as "+0".
  EXPECT_EQ(uitest::labelWithText(*helmet, "+0"), nullptr);
}

TEST_F(DetailTest, BlockThenUnblock) {
  detail.Enter(warrior());
  EXPECT_EQ(p().mUserDetailShield->getTitle(), lan.MultiLan("detail_shield"));
  tap(p().mUserDetailShield);
  EXPECT_EQ(lastItem("user/shield", "toUid"), "200777");
  // The record and the caption change only when the server agrees. After a refusal the flag is
  // still 0, so the next tap sends user/shield again and not user/unshield.
  answerLast(refused());
  EXPECT_EQ(detail.playerInfo["shield"], 0);
  EXPECT_EQ(p().mUserDetailShield->getTitle(), lan.MultiLan("detail_shield"));
  tap(p().mUserDetailShield);
  answerLast(ok());
  EXPECT_EQ(detail.playerInfo["shield"], 1);
  EXPECT_EQ(p().mUserDetailShield->getTitle(), lan.MultiLan("detail_unshield"));
  // The request is chosen by the stored flag: 0 sends user/shield and 1 sends user/unshield.
  tap(p().mUserDetailShield);
  ASSERT_EQ(posts("user/unshield").size(), 1u);
  EXPECT_EQ(lastItem("user/unshield", "toUid"), "200777");
  answerLast(ok());
  EXPECT_EQ(detail.playerInfo["shield"], 0);
  EXPECT_EQ(p().mUserDetailShield->getTitle(), lan.MultiLan("detail_shield"));
  // Two block requests in all, the refused one and the accepted one; unblocking went to the other
  // address.
  EXPECT_EQ(posts("user/shield").size(), 2u);
}

TEST_F(DetailTest, PrivateChatInOrder) {
  detail.Enter(warrior());
  tap(p().mUserDetailChat);
  settle();
  EXPECT_EQ(detail.popup(), nullptr);
  // The partner must be set and added before the chat window opens, and its tab is chosen last.
  // The record is compared as dumped text: keys come out in alphabetical order, and level, role
  // and sex are written as doubles while uid stays an integer.
  EXPECT_EQ(hooks, (std::vector<std::string>{
                       "partner 200777 Mirela",
                       "addPartner {\"level\":10.0,\"name\":\"Mirela\",\"role\":1.0,\"sex\":1.0,\"uid\":200777}",
                       "ChatLayerEnter", "onChatLayerLocal 1"}));
  // The record stays for the chat window.
  EXPECT_EQ(detail.playerInfo["name"], "Mirela");
}

TEST_F(DetailTest, OpeningByNodeNameByCallbackAndByPortraitButton) {
  engine::Node named;
  // The node's name is the player's id, which is how the click handler knows whom to ask for.
  named.setName("200777");
  detail.onPlayerDetailClick(named);
  EXPECT_EQ(lastItem("user/equip", "fuid"), "200777");
  answerLast(refused());
  EXPECT_EQ(detail.popup(), nullptr);
  detail.onPlayerDetailClick(named);
  answerLast(ok(warrior()));
  ASSERT_NE(detail.popup(), nullptr);
  // Closes the popup so that the refused answer just below, and the portrait button after it,
  // start with none open.
  detail.Exit();
  detail.userDetailCallback(refused());
  EXPECT_EQ(detail.popup(), nullptr);

  std::vector<std::string> order;
  // The last function must run while no popup exists yet, and the one before it follows. Each call
  // leaves an entry in order, so both the sequence and the popup's state at that moment are
  // checked.
  auto button = detail.CreateDetailButton(1, 1, 200777, [&] { order.push_back("callback"); },
                                          [&] { order.push_back(detail.popup() ? "chat after" : "chat before"); });
  EXPECT_EQ(button->getName(), "200777");
  // The id is kept both as the name, which the click handler reads, and as the tag.
  EXPECT_EQ(button->getTag(), 200777);
  EXPECT_EQ(button->getContentSize(), kDetailButtonSize);
  button->activate();
  EXPECT_EQ(lastItem("user/equip", "fuid"), "200777");
  answerLast(ok(warrior()));
  EXPECT_EQ(order, (std::vector<std::string>{"chat before", "callback"}));
  EXPECT_NE(detail.popup(), nullptr);
}

TEST_F(DetailTest, VexFigureBySectAndLevel) {
  json r = warrior();
  r["role"] = 2;
  r["sex"] = 2;
  detail.Enter(r);
  // The body layers are indexed by role - 1, so role 2 shows index 1 and must hide index 0.
  EXPECT_FALSE(p().lyBodyPartical[0]->isVisible());
  EXPECT_TRUE(p().lyBodyPartical[1]->isVisible());
  EXPECT_EQ(p().im_class_icon->getSpriteFrameName(), "school_icon_2.png");
  EXPECT_EQ(uitest::nodesOf<engine::ParticleSystem>(*p().ly_anim_fire).size(), 1u);
  EXPECT_EQ(p().timelines->running(), "fire");
  auto bodies = uitest::nodesOf<engine::Skeleton>(*p().lyUserBg);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->getCurrentAnimation(), "animation");
  // Level and sex change together while the role stays 2. The fire particles of the earlier figure
  // must be gone, and there must still be only one skeleton, so nothing of the first figure is
  // left under the second.
  r["level"] = 40;
  r["sex"] = 1;
  detail.Enter(r);
  EXPECT_TRUE(p().ly_anim_fire->getChildren().empty());
  bodies = uitest::nodesOf<engine::Skeleton>(*p().lyUserBg);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->getCurrentAnimation(), "wind");
  EXPECT_TRUE(bodies[0]->isLooping());
}

TEST_F(DetailTest, ARoleOrSexNoIntHoldsDrawsTheFigureOfAnAbsentOne) {
  // 2147483648 is one more than a 32-bit int can hold, the nearest value that must be caught.
  // Converting such a double to int is undefined in C++, so the range has to be tested before the
  // cast; the figure then falls back to number 1.
  for (double wild : {1e300, -1e300, 1e10, 2147483648.0}) {
    json r = warrior();
    r["role"] = wild;
    r["sex"] = wild;
    detail.Enter(r);
    ASSERT_NE(detail.popup(), nullptr) << wild;
    EXPECT_EQ(p().im_class_icon->getSpriteFrameName(), "school_icon_1.png") << wild;
    EXPECT_TRUE(p().lyBodyPartical[0]->isVisible()) << wild;
  }
}

TEST_F(DetailTest, DunWingsFromLevelForty) {
  // The run is changed after SetUp() has built the home, so the figure must follow the edition of
  // the current run at the time of Enter().
  loadRun(R"({"ReleaseVersion": 0, "TestVersion": 1, "ProjectType": "DUN", "Language": "EN"})");
  json r = warrior();
  r["level"] = 40;
  detail.Enter(r);
  auto figures = uitest::nodesOf<engine::Skeleton>(*p().mEquipLayerBody);
  // Two skeletons are the body and the wings. Wing level 0 counts as tier 1, hence the first entry
  // of userWingsFiles. The file is searched for in the list so that the drawing order does not
  // matter.
  ASSERT_EQ(figures.size(), 2u);
  std::vector<std::string> files;
  for (auto* s : figures) files.push_back(s->getFileName());
  EXPECT_NE(std::find(files.begin(), files.end(), "skeletons/" + edition->SKELETON_CONFIGS.userWingsFiles[0] + ".json"), files.end());
  // Wing level 51 has no tier, so only the body remains although the player's level is high
  // enough.
  r["wing"]["lv"] = 51;
  detail.Enter(r);
  EXPECT_EQ(uitest::nodesOf<engine::Skeleton>(*p().mEquipLayerBody).size(), 1u);
  // Wing level 0 would give tier 1 again, so it is the player's level of 39 that keeps the wings
  // away.
  r["level"] = 39;
  r["wing"]["lv"] = 0;
  detail.Enter(r);
  EXPECT_EQ(uitest::nodesOf<engine::Skeleton>(*p().mEquipLayerBody).size(), 1u);
}

}  // namespace
}  // namespace hometest
