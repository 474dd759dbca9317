// Character creation: the slots and their order, the random names and the name test as tables, and the screen
// with its "user/rolesex" request and reply.
#include "support/reply_builders.h"
#include "login/road/role_create.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>

#include "engine/platform/seeds.h"
#include "engine/widgets/skeleton.h"
#include "login_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace {

using logintest::LoginTest;
using logintest::loginReply;
using logintest::server;
using nlohmann::json;

TEST(RoleSlots, SectSexAndArrowOrder) {
  struct Case {
    int slot, sect, selectedSex, next, prev;
  };
  const Case cases[] = {
      {1, 1, 1, 2, 4}, {2, 1, 0, 5, 1}, {3, 2, 1, 4, 6}, {4, 2, 0, 1, 3}, {5, 3, 1, 6, 2}, {6, 3, 0, 3, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slotSect(c.slot), c.sect) << c.slot;
    EXPECT_EQ(slotSelectedSex(c.slot), c.selectedSex) << c.slot;
    EXPECT_EQ(nextRoleSlot(c.slot), c.next) << c.slot;
    EXPECT_EQ(prevRoleSlot(c.slot), c.prev) << c.slot;
  }
}

TEST(RoleNames, WidthTestByBuild) {
  const std::string two = "\xE5\xBC\xA0\xE4\xB8\x89";  // two three-byte characters: width 4
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += "\xE5\xBC\xA0";
  struct Case {
    std::string name;
    const char* platform;
    bool ok;
  };
  const Case cases[] = {
      {two, "SDK_NONE", true},
      {seven, "SDK_NONE", false},  // width 14
      {"abc", "SDK_NONE", false},
      {"abcd", "SDK_NONE", true},
      {"abcdefghijklm", "SDK_NONE", true},
      {"abcdefghijklmn", "SDK_NONE", false},
      {"a", "SDK_FENRA_TH_IOS", true},
      {"a", "SDK_FENRA_VN_ANDROID", true},
      {"", "SDK_FENRA_TH_ANDROID", false},
      {std::string(35, 'x'), "SDK_FENRA_VN_IOS", true},
      {std::string(36, 'x'), "SDK_FENRA_VN_IOS", false},
      {"a", "SDK_FENRA_IOS", false},
  };
  for (const auto& c : cases) EXPECT_EQ(nameWidthOk(c.name, c.platform), c.ok) << c.name << " " << c.platform;
}

TEST(RoleNames, CutsKeepWholeCharacters) {
  const std::string han = "\xE5\xBC\xA0";  // three bytes
  EXPECT_EQ(cutUtf8("abcdefghijklmnop", 12), "abcdefghijkl");
  EXPECT_EQ(cutUtf8(han + han + han + han + "1", 12), han + han + han + han);
  EXPECT_EQ(cutUtf8("abcdefghijk" + han, 12), "abcdefghijk");  // a character never split
  EXPECT_EQ(cutUtf8("short", 12), "short");
  EXPECT_EQ(cutUtf8ToWidth("abcdefghijklmnop", 13), "abcdefghijklm");
  EXPECT_EQ(cutUtf8ToWidth(han + han + han + han + han + han + han, 13), han + han + han + han + han + han);
}

// Draws given in order, for names that are the same every time.
RandomDraw draws(std::deque<std::uint64_t> values) {
  auto queue = std::make_shared<std::deque<std::uint64_t>>(std::move(values));
  return [queue] {
    std::uint64_t v = queue->front();
    queue->pop_front();
    return v;
  };
}

TEST(RoleNames, RandomNamesDrawFromTheSexsTableInTheBuildsOrder) {
  auto names = [](const std::string& key) -> std::string {
    if (key == "rnd_first_name_4") return "Thorn";
    if (key == "rnd_last_name_woman_11") return "Ivy";
    if (key == "rnd_last_name_man_640") return "Never";
    if (key == "rnd_last_name_man_2") return "Bo";
    return "?";
  };
  // 11 mod 8 + 1 = 4; 10 mod 373 + 1 = 11; then the number 57.
  EXPECT_EQ(randomRoleName(names, 0, "SDK_NONE", draws({11, 10, 57})), "ThornIvy57");
  // 640 mod 639 + 1 = 2.
  EXPECT_EQ(randomRoleName(names, 1, "SDK_NONE", draws({11, 640, 3})), "ThornBo3");
  // The Thai builds put the given name first.
  EXPECT_EQ(randomRoleName(names, 1, "SDK_FENRA_TH_IOS", draws({11, 640, 3})), "Bo3Thorn");
}

TEST(RoleNames, ADrawnNameStaysWithinTheNameTest) {
  auto names = [](const std::string& key) -> std::string {
    if (key.rfind("rnd_first_name_", 0) == 0) return "Stone";
    return "Gwendolyn";
  };
  const std::string name = randomRoleName(names, 0, "SDK_NONE", draws({1, 1, 123456789}));
  // Given part "Gwendolyn123" (12 bytes), then the whole name kept to width 13.
  EXPECT_EQ(name, "StoneGwendoly");
  EXPECT_TRUE(nameWidthOk(name, "SDK_NONE"));
  const std::string wide = randomRoleName(names, 0, "SDK_FENRA_VN_IOS", draws({1, 1, 123456789}));
  EXPECT_EQ(wide, "StoneGwendolyn123");
  const std::string han = "\xE5\xBC\xA0";
  auto hanNames = [&](const std::string&) { return han; };
  const std::string cjk = randomRoleName(hanNames, 1, "SDK_NONE", draws({1, 1, 1234567}));
  // A wide name within the width stays as drawn.
  EXPECT_EQ(cjk, han + han + "1234567");
  EXPECT_EQ(GetUTF8LogicStrLen(cjk), 11);
}

class CreationScreen : public LoginTest {
 protected:
  // A new account has entered: the creation screen is open.
  void openCreation(const std::string& platform = native::kSdkNone) {
    openLogin(platform, platform == native::kSdkNone ? kLoginTypeGuest : kLoginTypeSocial);
    if (platform != native::kSdkNone) fake.finishChannelLogin("tok");
    answer(loginReply(json::array({server(5, "Echo")})));
    press(login().mLoginEnterGameBtn);
    answer({{"ret", 0}, {"msg", "ok"}});
    answer(testing_support::userInfoReply(808, "guest808", 0, 0, 1));
    ASSERT_TRUE(creation().shown());
  }
  bool hasEffect(int slot) { return creation().slotEffectHolder(slot)->getChildByTag(1) != nullptr; }
};

TEST_F(CreationScreen, AFreshScreenShowsSlotThreeRaised) {
  openCreation();
  LoginRegisterLayer& c = creation();
  EXPECT_EQ(c.CHOOSE_SHOW_TAG, 3);
  EXPECT_EQ(c.selectedIndex, 2);
  EXPECT_EQ(c.selectedSex, 1);
  EXPECT_TRUE(hasEffect(3));
  const float y1 = c.slotButton(1)->getPositionY();
  EXPECT_FLOAT_EQ(c.slotButton(3)->getPositionY(), y1 + 40);
  EXPECT_EQ(c.editbox->getText(), "");
  EXPECT_EQ(c.editbox->getPlaceholder(), text("register_desc1"));
  EXPECT_EQ(c.mLoginRegisterLabel->getString(), text("career_desc_2"));
  EXPECT_EQ(c.imIcon->getSpriteFrameName(), "school_icon_2.png");
  EXPECT_EQ(c.mTitleChooseRole->getString(), run().lan().KHMultiLan("mTitleChooseRole"));
  auto* figure = dynamic_cast<engine::Skeleton*>(c.lyUserBg->getChildByTag(1));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->getCurrentAnimation(), "animation");
  EXPECT_TRUE(figure->isLooping());
  // The VEX edition's mage man stands in fire.
  EXPECT_EQ(c.ly_fire->getChildrenCount(), 1u);
}

TEST_F(CreationScreen, ChoosingASlotMovesTheEffectAndTheRaise) {
  openCreation();
  LoginRegisterLayer& c = creation();
  const float base = c.slotButton(1)->getPositionY();
  press(c.nodeAs<engine::Button>("btLoginRegister2"));
  engine::director().collectGarbage();
  EXPECT_EQ(c.CHOOSE_SHOW_TAG, 2);
  EXPECT_FALSE(hasEffect(3));
  EXPECT_TRUE(hasEffect(2));
  EXPECT_FLOAT_EQ(c.slotButton(3)->getPositionY(), base);
  EXPECT_FLOAT_EQ(c.slotButton(2)->getPositionY(), base + 40);
  EXPECT_EQ(c.ly_fire->getChildrenCount(), 0u);
  EXPECT_EQ(c.lyUserBg->getChildrenCount(), 1u);
  // The slot already chosen changes nothing.
  press(c.nodeAs<engine::Button>("btLoginRegister2"));
  EXPECT_FLOAT_EQ(c.slotButton(2)->getPositionY(), base + 40);
  // The arrows step through 1, 2, 5, 6, 3, 4.
  c.onClickLoginRegisterBtnAdd(*c.mCreateActor);
  EXPECT_EQ(c.CHOOSE_SHOW_TAG, 5);
  c.onClickLoginRegisterBtnJian(*c.mCreateActor);
  c.onClickLoginRegisterBtnJian(*c.mCreateActor);
  EXPECT_EQ(c.CHOOSE_SHOW_TAG, 1);
}

TEST_F(CreationScreen, ARandomNameFillsTheBox) {
  openCreation();
  LoginRegisterLayer& c = creation();
  press(c.nodeAs<engine::Button>("btLoginRegister2"));
  c.draw = draws({3, 0, 42});
  c.onLoginRegisterRandom(*c.mCreateActor);
  const std::string expected =
      run().lan().NameMultiLan("rnd_first_name_4") + run().lan().NameMultiLan("rnd_last_name_woman_1") + "42";
  EXPECT_EQ(c.name, cutUtf8ToWidth(expected, 13));
  EXPECT_EQ(c.editbox->getText(), c.name);
  // The screen's own draw gives whole numbers from 1 up.
  LoginRegisterLayer fresh;
  for (int i = 0; i < 20; ++i) EXPECT_GE(fresh.draw(), 1u);
}

// With the seeds fixed (a fuzz run plays an input twice and compares), two screens draw the same numbers however
// much processor time passed between them: the draw's top is fixed with the seeds.
TEST(CreationDraw, FixedSeedsReplayTheDrawsWhateverTheProcessorTime) {
  engine::fixSeeds(1);
  LoginRegisterLayer first;
  std::vector<std::uint64_t> drawn;
  for (int i = 0; i < 5; ++i) drawn.push_back(first.draw());
  // Let the processor time move on by 20 ms.
  const std::clock_t from = std::clock();
  volatile std::uint64_t spin = 0;
  while (std::clock() - from < CLOCKS_PER_SEC / 50) spin = spin + 1;
  LoginRegisterLayer second;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(second.draw(), drawn[static_cast<std::size_t>(i)]) << i;
  engine::fixSeeds(std::nullopt);
}

TEST_F(CreationScreen, CreatingSendsSectSexAndName) {
  openCreation();
  LoginRegisterLayer& c = creation();
  press(c.nodeAs<engine::Button>("btLoginRegister5"));
  c.editbox->setText("Hero Five");
  press(c.mCreateActor);
  auto r = lastRequest();
  EXPECT_EQ(r.interfaceName, "user/rolesex");
  EXPECT_EQ(r.at("role"), "3");
  EXPECT_EQ(r.at("sex"), "2");
  EXPECT_EQ(r.at("name"), "Hero Five");
  answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"role", 3}, {"sex", 2}, {"name", "Hero Five"}}}});
  EXPECT_FALSE(c.mCreateActor->isEnabled());
  const json* self = run().userInfo().userSelfInfo();
  EXPECT_EQ(self->at("role"), 3);
  EXPECT_EQ(self->at("name"), "Hero Five");
  EXPECT_TRUE(frame().built());
  // The screen stays until the entering screen's end removes it.
  EXPECT_TRUE(c.shown());
}

// Before, a null or absent member of the reply was written over the player record (a null name, role 0): the
// record shows the character the request asked for and the server made.
TEST_F(CreationScreen, AReplyThatLeavesOutOrBreaksAMemberKeepsWhatTheRequestAskedFor) {
  openCreation();
  LoginRegisterLayer& c = creation();
  press(c.nodeAs<engine::Button>("btLoginRegister5"));
  c.editbox->setText("Hero Five");
  press(c.mCreateActor);
  answer({{"ret", 0}, {"msg", "ok"}, {"data", {{"role", nullptr}, {"sex", "2"}}}});
  const json* self = run().userInfo().userSelfInfo();
  EXPECT_EQ(self->at("role"), 3);
  EXPECT_EQ(self->at("sex"), 2);
  EXPECT_EQ(self->at("name"), "Hero Five");
  EXPECT_TRUE(frame().built());
}

TEST_F(CreationScreen, AWomanSlotSendsSexOne) {
  openCreation();
  press(creation().nodeAs<engine::Button>("btLoginRegister2"));
  creation().editbox->setText("Lady");
  press(creation().mCreateActor);
  EXPECT_EQ(lastRequest().at("role"), "1");
  EXPECT_EQ(lastRequest().at("sex"), "1");
}

TEST_F(CreationScreen, ANameOutsideTheTestIsNotSent) {
  openCreation();
  const std::size_t before = posts();
  creation().editbox->setText("abc");
  press(creation().mCreateActor);
  EXPECT_EQ(posts(), before);
  auto texts = popupTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), text("register_desc2")), texts.end());
}

TEST_F(CreationScreen, ARefusedCreationLeavesTheScreenForAnotherTry) {
  openCreation();
  creation().editbox->setText("Taken Name");
  press(creation().mCreateActor);
  answer({{"ret", 1005}, {"msg", "name taken"}});
  EXPECT_TRUE(creation().mCreateActor->isEnabled());
  EXPECT_EQ(run().userInfo().userSelfInfo()->at("role"), 0);
  EXPECT_FALSE(frame().built());
  EXPECT_EQ(ui.count("error"), 1u);
}

TEST_F(CreationScreen, ThePublisherBuildsReportTheCreatedRole) {
  fake.deviceToken = "tok";
  openCreation("SDK_FENRA_ANDROID");
  creation().editbox->setText("Typed Name");
  press(creation().mCreateActor);
  const auto* call = fake.last("sdkExtraFunction");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->data["eventType"], "1");
  EXPECT_EQ(call->data["roleId"], "808");
  EXPECT_EQ(call->data["roleName"], "guest808");
  EXPECT_EQ(call->data["serverId"], "5");
  // A second press while the request is out is dropped, but its report still goes.
  press(creation().mCreateActor);
  EXPECT_EQ(fake.count("sdkExtraFunction"), 2u);
}

}  // namespace
