// Every reply of the home tab's popups that changes the player document, with its popup gone before the reply came
// (the gift list, the gift code box, the signature box and the title chooser released while the request is out):
// the document follows the server all the same, and no closed popup comes back for the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/constants.h"
#include "home/home_fixture.h"
#include "support/closed_screen_table.h"

namespace {

using nlohmann::json;

class LoginClosedScreenTest : public hometest::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    self()["title"] = 0;
    self()["title_list"] = json::array({101, 102});
    self()["logon_days"] = 2;  // both login gifts are done
    setQuests(json::array({{{"id", 10001}}, {{"id", 10002}}}));
    buildHome();
  }
  // Every popup away, the request's blocker with them: the player has left what asked.
  void closePopups() {
    if (popups()) popups()->removeAllChildren();
    settle();
  }
  double gold() { return self()["gold"].get<double>(); }
  std::vector<double> questIds() {
    std::vector<double> ids;
    for (const json& q : data()["quest"]) ids.push_back(q["id"].get<double>());
    return ids;
  }
  std::vector<double> giftIds() const {
    std::vector<double> ids;
    for (const auto& g : *home.UserQusetInfo) ids.push_back(g.id());
    return ids;
  }
  engine::Button* claimButton(int row) const {
    engine::Node* list = home.giftPopup();
    engine::Node* cell = list ? list->findDescendant("giftRow" + std::to_string(row)) : nullptr;
    return cell ? dynamic_cast<engine::Button*>(cell->findDescendant("bt_gift_re")) : nullptr;
  }
};

TEST_F(LoginClosedScreenTest, EveryReplyReachesTheDocumentWithItsPopupGone) {
  const double startGold = gold();
  using testing_support::ClosedScreenCase;
  const std::vector<ClosedScreenCase> cases = {
      {"user/gift",
       [this] {
         tap(node("mHomeGiftButton"));
         tap(claimButton(1));
       },
       [this] { closePopups(); },
       {{"award", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 5000}}})}, {"new", json::array({{{"id", 10004}}})}},
       [this, startGold] {
         EXPECT_EQ(gold(), startGold + 5000);
         EXPECT_EQ(questIds(), (std::vector<double>{10002, 10004}));
         EXPECT_EQ(giftIds(), (std::vector<double>{10002, 10004}));
         EXPECT_EQ(home.giftPopup(), nullptr) << "the gift list closed meanwhile is not opened again";
         EXPECT_EQ(popupCount(), 0u);
       }},
      {"activity/cdkey",
       [this] {
         home.openGiftCode();
         home.sendGiftCode("ABCD1234");
       },
       [this] { closePopups(); },
       {{"item", json::array({{{"prop_id", PROP_ID_GOLD}, {"num", 700}}})}},
       [this, startGold] { EXPECT_EQ(gold(), startGold + 5700); }},
      {"user/signmsg",
       [this] {
         profile.onChangeSignatureBtnClick();
         profile.sendSignature("Back at nine.");
       },
       [this] { closePopups(); },
       {{"msg", "Back at nine."}},
       [this] {
         EXPECT_EQ(self()["sign_msg"], "Back at nine.");
         EXPECT_EQ(profile.signaturePopup(), nullptr);
       }},
      {"user/title",
       [this] {
         profile.onChangePlayerTitleBtnClick();
         profile.toggleTitle(102);
         profile.saveTitle();
       },
       [this] { closePopups(); },
       {{"title", 102}},
       [this] { EXPECT_EQ(self()["title"], 102); }},
  };
  testing_support::runClosedScreenTable(
      cases, {[this] { return rig.transport.posts.size(); },
              [this] { return testing_support::interfaceOf(rig.transport.posts.back().url); },
              [this](const json& payload) { answerLast(ok(payload)); }, [this] { settle(); }});
}

}  // namespace
