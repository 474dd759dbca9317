// The own profile: the record it shows, the signature width rule and its request, the title chooser's order,
// states and save, the sound switches and the logout confirmation.
#include <gtest/gtest.h>

#include "core/start/sound.h"
#include "engine/platform/audio.h"
#include "engine/widgets/edit_box.h"
#include "home_fixture.h"
#include "ui/toolkit/text_helpers.h"

namespace hometest {
namespace {

// A character of one byte counts 1 and a longer one counts 2, whatever its number of bytes. A
// signature is accepted from width 1 up to 30, so empty text is refused while a single space
// passes.
TEST(SignatureWidth, CountsOneOrTwoPerCharacter) {
  const std::string han = "\xE4\xB8\xAD";  // three bytes, width 2
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string text;
    int width;
    bool accepted;
  };
  // The rows sit on both sides of the limit: 15 wide characters make 30 and pass, 16 make 32 and
  // fail, and 14 wide ones with two narrow ones make 28 + 2 = 30. Broken UTF-8 must still give a
  // width and not stop the count.
  const Case cases[] = {{times("a", 30), 30, true},
                        {times("a", 31), 31, false},
                        {times(han, 15), 30, true},
                        {times(han, 16), 32, false},
                        {times(han, 14) + "ab", 30, true},
                        {"", 0, false},
                        {" ", 1, true},
                        {"\xF0\x9F\x98\x80", 2, true},  // four bytes
                        {"\xC3\xA9x", 3, true},         // two bytes, then one
                        {"\x80\x80", 2, true}};         // stray continuation bytes count one each
  for (const auto& c : cases) {
    EXPECT_EQ(signatureWidth(c.text), c.width) << c.text;
    EXPECT_EQ(signatureAccepted(c.text), c.accepted) << c.text;
  }
}

TEST(TitleRows, OwnedFirstAndStatesFollowTheChoice) {
  // Out of order on purpose: the owned titles must come out sorted among themselves, followed by
  // the others in ascending order.
  const json owned = json::array({110, 101, 105});
  EXPECT_EQ(titleOrder(owned),
            (std::vector<int>{101, 105, 110, 102, 103, 104, 106, 107, 108, 109, 111, 112}));
  EXPECT_EQ(titleOrder(json::array()).front(), 101);
  // A record without a title list gives null here, which must count as owning nothing and still
  // list all twelve rows.
  EXPECT_EQ(titleOrder(nullptr).size(), 12u);
  using S = TitleRowState;
  struct Case {
    int row;
    int choice;
    S state;
  };
  // The choice is tested first, so the chosen row is Chosen whether or not it is owned. Then a
  // title not owned is Locked. An owned one is Disabled while another title is chosen and Unchosen
  // when the choice is 0.
  const Case cases[] = {
      {105, 105, S::Chosen},   {101, 105, S::Disabled}, {102, 105, S::Locked}, {101, 0, S::Unchosen},
      {102, 0, S::Locked},
      // A current title the list lacks is still the choice: its row can be pressed to clear it.
      {102, 102, S::Chosen},   {101, 102, S::Disabled}, {103, 102, S::Locked},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titleRowState(c.row, c.choice, owned), c.state) << "row " << c.row << ", choice " << c.choice;
}

class ProfileTest : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    buildHome();
  }
  PlayerInfoLayer& open() {
    profile.PlayerInfoLayerEnter();
    EXPECT_NE(profile.popup(), nullptr);
    return *profile.popup();
  }
  engine::Button* popupButton(const std::string& caption) const {
    engine::Node* top = popupTop();
    return top ? uitest::buttonTitled(*top, caption) : nullptr;
  }
  // Reads the rows in the order they are shown, so index 0 is the top row and not the lowest title
  // id.
  std::vector<TitleRowState> rowStates() const {
    std::vector<TitleRowState> out;
    for (auto* cell : profile.titleCells()) out.push_back(cell->state());
    return out;
  }
  std::vector<int> rowIds() const {
    std::vector<int> out;
    for (auto* cell : profile.titleCells()) out.push_back(cell->titleId());
    return out;
  }
};

TEST_F(ProfileTest, ShowsTheRecord) {
  // Set before open(), because the labels are filled from the record when the popup opens.
  self()["title"] = 105;
  self()["prestige"] = 340;
  self()["sign_msg"] = "Steel before silver.";
  PlayerInfoLayer& p = open();
  // The experience needed is looked up in the row of the player's level, 32, instead of being
  // written here, so a change in the game table does not break the test.
  const double max = (*gameData.getTableRow("exp", 32))["exp"].get<double>();
  EXPECT_EQ(p.mPlayerName->getString(), "Aldric");
  EXPECT_EQ(p.mPlayerUsid->getString(), lan.MultiLan("playerinfo_desc1") + "100234");
  EXPECT_EQ(p.mVip->getString(), "3");
  EXPECT_EQ(p.mPlayerTitle->getString(), lan.MultiLan("playerinfo_desc2") + lan.MultiLan("description_105"));
  EXPECT_EQ(p.mPlayerType->getString(), lan.MultiLan("playerinfo_desc3") + lan.MultiLan("role_career_1"));
  EXPECT_EQ(p.mPlayerLevel->getString(), lan.MultiLan("playerinfo_desc4") + "32");
  EXPECT_EQ(p.mPlayerHonor->getString(), lan.MultiLan("playerinfo_desc5") + "340");
  EXPECT_EQ(p.mPlayerExp->getString(), lan.MultiLan("playerinfo_desc6") + "1200/" + jsonx::numberText(max));
  EXPECT_EQ(p.mPlayerVip->getString(), lan.MultiLan("playerinfo_desc7") + "VIP3");
  EXPECT_EQ(p.mPlayerSignature->getString(), "Steel before silver.");
  EXPECT_EQ(p.mButton[5]->getTitle(), lan.MultiLan("playerinfo_button6"));
  EXPECT_EQ(p.mTitlePlayerInfo->getString(), lan.KHMultiLan("mTitlePlayerInfo"));
  self()["title"] = 0;
  // Changing the record does not touch the open popup by itself; fill() reads it again into the
  // same labels. Title 0 shows the "nothing" text.
  profile.fill();
  EXPECT_EQ(p.mPlayerTitle->getString(), lan.MultiLan("playerinfo_desc2") + lan.MultiLan("desc_nothing"));
}

TEST_F(ProfileTest, TheSignatureFieldTakesNoMoreThanTheSignatureHoldsAsThePlayerTypes) {
  struct Case {
    std::string typed;
    std::string kept;
  };
  // The first keeps 30 of 40 narrow letters. The third has one place left after 29, so the wide
  // letter is dropped whole. Twenty wide letters are cut to fifteen, and the last text is 11 x 2 +
  // 1 = 23 wide and is kept entirely.
  const std::vector<Case> cases = {
      {std::string(40, 'a'), std::string(30, 'a')},
      {"短句", "短句"},
      {std::string(29, 'a') + "装", std::string(29, 'a')},  // a wide letter needs two places
      {"装备强化装备强化装备强化装备强化装备强化", "装备强化装备强化装备强化装备强"},
      {"Грозный воин", "Грозный воин"},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    profile.onChangeSignatureBtnClick();
    ASSERT_NE(profile.signaturePopup(), nullptr);
    auto* box = dynamic_cast<engine::EditBox*>(profile.signaturePopup()->findDescendant("signatureBox"));
    ASSERT_NE(box, nullptr);
    // The box opens with the signature or its default text, which would use up part of the width.
    box->setText("");
    box->focus();
    // Letters go in one by one, as typing does, so the limit has to hold after each insertion and
    // not only for the finished text.
    for (char32_t letter : engine::decodeUtf8(c.typed)) box->insertText(engine::encodeUtf8(letter));
    EXPECT_EQ(box->getText(), c.kept);
    EXPECT_TRUE(signatureAccepted(box->getText()));
    // Removed by hand so that the next case opens a new popup with a new box.
    profile.signaturePopup()->removeFromParent();
    settle();
  }
}

TEST_F(ProfileTest, SignatureUnchangedIsSentAndStored) {
  open();
  tap(profile.popup()->mButton[0]);
  ASSERT_NE(profile.signaturePopup(), nullptr);
  auto* box = dynamic_cast<engine::EditBox*>(profile.signaturePopup()->findDescendant("signatureBox"));
  ASSERT_NE(box, nullptr);
  // Without a stored signature the box offers the default text, and pressing ok sends that text as
  // it stands; there is no check for an unchanged signature.
  EXPECT_EQ(box->getText(), lan.MultiLan("playerinfo_desc11"));
  tap(popupButton(lan.MultiLan("button_ok")));
  ASSERT_EQ(posts("user/signmsg").size(), 1u);
  EXPECT_EQ(lastItem("user/signmsg", "msg"), lan.MultiLan("playerinfo_desc11"));
  // The answer differs from what was sent on purpose: the record and the label must take the
  // server's text, not the typed one.
  answerLast(ok({{"msg", "Stored by the server"}}));
  EXPECT_EQ(self()["sign_msg"], "Stored by the server");
  EXPECT_EQ(profile.popup()->mPlayerSignature->getString(), "Stored by the server");
  settle();
  EXPECT_EQ(profile.signaturePopup(), nullptr);
}

TEST_F(ProfileTest, SignatureRefusalsKeepThePopupOpen) {
  open();
  profile.onChangeSignatureBtnClick();
  // Width 31 is refused on the device, before any request is made.
  profile.sendSignature(std::string(31, 'a'));
  EXPECT_TRUE(posts("user/signmsg").empty());
  profile.sendSignature("  spaced  out ");
  // Spaces at the start, at the end and in between are sent untouched.
  EXPECT_EQ(lastItem("user/signmsg", "msg"), "  spaced  out ");
  // A successful answer without data carries no text to store, so the record stays without a
  // signature and the popup stays open, just as after a refusal.
  answerLast({{"ret", 0}, {"msg", "ok"}, {"data", nullptr}});
  EXPECT_FALSE(self().contains("sign_msg"));
  profile.sendSignature("again");
  answerLast(refused());
  EXPECT_FALSE(self().contains("sign_msg"));
  settle();
  EXPECT_NE(profile.signaturePopup(), nullptr);
}

TEST_F(ProfileTest, TitleChooserWithNothingOwned) {
  open();
  tap(profile.popup()->mButton[1]);
  settle();
  // The chooser takes the place of the profile popup instead of opening on top of it.
  EXPECT_EQ(profile.popup(), nullptr);
  ASSERT_NE(profile.titleChooser(), nullptr);
  EXPECT_EQ(rowStates(), std::vector<TitleRowState>(12, TitleRowState::Locked));
  // The heading counts the owned titles against all of them, here 0 of 12.
  EXPECT_NE(uitest::labelWithText(*profile.titleChooser(), formatTextOf(lan.MultiLan("playerinfo_desc12"), 0, 12)),
            nullptr);
  tap(popupButton(lan.MultiLan("button_save")));
  // The choice is still the current title, so saving sends nothing and simply closes the chooser.
  EXPECT_TRUE(posts("user/title").empty());
  settle();
  EXPECT_EQ(profile.titleChooser(), nullptr);
}

TEST_F(ProfileTest, EveryTitleNameIsReadableOnItsRow) {
  profile.onChangePlayerTitleBtnClick();
  ASSERT_EQ(profile.titleCells().size(), 12u);
  // Nothing is owned here, so the names are measured as they look on locked rows. The cell's id in
  // the message tells which title falls short.
  for (auto* cell : profile.titleCells())
    EXPECT_GE(contrastRatio(cell->lbUserTitle->getColor(), kTitleRowField), 4.5) << "title " << cell->titleId();
}

TEST_F(ProfileTest, ACurrentTitleMissingFromTheListCanBeClearedAndChanged) {
  self()["title"] = 104;
  self()["title_list"] = json::array({101});
  profile.onChangePlayerTitleBtnClick();
  // The owned 101 comes first, then 102, 103 and 104 in ascending order, so the current title is
  // at index 3 although the list lacks it.
  ASSERT_EQ(rowIds()[3], 104);
  EXPECT_EQ(profile.titleCells()[3]->state(), TitleRowState::Chosen);
  // The row must stay pressable: as long as 104 is the choice, 101 is disabled, and the player
  // could never change to it.
  tap(profile.titleCells()[3]->btnStageChange);
  EXPECT_EQ(profile.titleChoice(), 0);
  tap(profile.titleCells()[0]->btnStageChange);
  EXPECT_EQ(profile.titleChoice(), 101);
  tap(popupButton(lan.MultiLan("button_save")));
  ASSERT_EQ(posts("user/title").size(), 1u);
  EXPECT_EQ(lastItem("user/title", "title"), "101");
}

TEST_F(ProfileTest, TitleChooserTogglesAndSaves) {
  self()["title"] = 105;
  self()["title_list"] = json::array({101, 105, 110});
  profile.onChangePlayerTitleBtnClick();
  EXPECT_EQ(rowIds(), (std::vector<int>{101, 105, 110, 102, 103, 104, 106, 107, 108, 109, 111, 112}));
  using S = TitleRowState;
  std::vector<S> expected(12, S::Locked);
  // The order is 101, 105, 110, so index 1 is the current title and the two owned rows beside it
  // are disabled until it is cleared.
  expected[0] = S::Disabled;
  expected[1] = S::Chosen;
  expected[2] = S::Disabled;
  EXPECT_EQ(rowStates(), expected);
  EXPECT_FALSE(profile.titleCells()[0]->btnStageChange->isEnabled());

  // The unchanged choice saves nothing.
  profile.saveTitle();
  EXPECT_TRUE(posts("user/title").empty());

  // Clearing, then choosing another title takes two presses.
  profile.onChangePlayerTitleBtnClick();
  tap(profile.titleCells()[1]->btnStageChange);
  EXPECT_EQ(profile.titleChoice(), 0);
  EXPECT_EQ(profile.titleCells()[0]->state(), S::Unchosen);
  tap(profile.titleCells()[2]->btnStageChange);
  EXPECT_EQ(profile.titleChoice(), 110);
  // Pressing the chosen title again clears it, so the choice goes from 110 back to 0. That differs
  // from the current 105, and "0" is sent as a request to wear no title.
  profile.toggleTitle(110);
  tap(popupButton(lan.MultiLan("button_save")));
  ASSERT_EQ(posts("user/title").size(), 1u);
  EXPECT_EQ(lastItem("user/title", "title"), "0");
  answerLast(refused());
  // A refusal leaves both the record and the chooser as they were, so the player can save again
  // without choosing anew.
  EXPECT_EQ(self()["title"], 105);
  EXPECT_NE(profile.titleChooser(), nullptr);
  profile.saveTitle();
  answerLast(ok({{"title", 0}}));
  EXPECT_EQ(self()["title"], 0);
  settle();
  EXPECT_EQ(profile.titleChooser(), nullptr);
  // The profile popup does not come back by itself after the chooser closes.
  EXPECT_EQ(profile.popup(), nullptr);
}

TEST_F(ProfileTest, SoundSwitchesApplyOnlyOnOk) {
  engine::Audio audio;
  M sound(audio, *storage);
  profile.deps().sound = [&sound]() -> M* { return &sound; };
  // Only the effect value is stored, so the pending music value shows the default of 0 and the
  // effect value shows 1.
  storage->setInteger(M::kEffectTagKey, 1);
  profile.onVoiceControlBtnClick();
  EXPECT_EQ(profile.pendingMusic, 0);
  EXPECT_EQ(profile.pendingEffect, 1);
  engine::Node* top = popupTop();
  // The tick is the child with tag 1 of each check box; it is visible for a pending 1 and hidden
  // for 0.
  auto* musicHook = top->findDescendant("soundMusicCheck")->getChildByTag(1);
  EXPECT_FALSE(musicHook->isVisible());
  EXPECT_TRUE(top->findDescendant("soundEffectCheck")->getChildByTag(1)->isVisible());
  tap(top->findDescendant("soundMusicCheck"));
  tap(top->findDescendant("soundEffectCheck"));
  EXPECT_TRUE(musicHook->isVisible());
  tap(popupButton(lan.MultiLan("button_cancel")));
  // The taps changed only the pending values. Cancel drops them, and the stored values are those
  // from before.
  EXPECT_EQ(storage->getInteger(M::kMusicTagKey, 0), 0);
  EXPECT_EQ(storage->getInteger(M::kEffectTagKey, 0), 1);
  settle();

  // Opening again loads the pending values from storage, so the same two taps start from 0 and 1
  // and not from the cancelled state.
  profile.onVoiceControlBtnClick();
  top = popupTop();
  tap(top->findDescendant("soundMusicCheck"));
  tap(top->findDescendant("soundEffectCheck"));
  tap(popupButton(lan.MultiLan("button_ok")));
  EXPECT_EQ(storage->getInteger(M::kMusicTagKey, 0), 1);
  EXPECT_EQ(storage->getInteger(M::kEffectTagKey, 0), 0);
  // A stored 1 goes with the off state and 0 with on, so the tick marks a sound as switched off.
  // Ok must both store the values and apply them to the running sound.
  EXPECT_EQ(sound.musicTag, M::MUSIC_OFF);
  EXPECT_EQ(sound.effectTag, M::MUSIC_ON);
}

TEST_F(ProfileTest, LogoutAsksFirstAndSendsNothing) {
  open();
  // Taken with the profile already open, so that only requests made by the logout itself would
  // change the count.
  const size_t sent = rig.transport.posts.size();
  tap(profile.popup()->mButton[4]);
  EXPECT_TRUE(hooks.empty());
  tap(popupButton(lan.MultiLan("button_cancel")));
  EXPECT_TRUE(hooks.empty());
  // Lets the cancelled confirmation go before the button is pressed again, so that popupButton()
  // finds the new one on top.
  settle();
  tap(profile.popup()->mButton[4]);
  tap(popupButton(lan.MultiLan("button_ok")));
  EXPECT_EQ(hooks, (std::vector<std::string>{"gameEntrance"}));
  EXPECT_EQ(rig.transport.posts.size(), sent);
  // Returning to the entrance is all that happens: neither the server nor the platform's own
  // logout is called.
  EXPECT_EQ(fake.count("logout"), 0u);
}

TEST_F(ProfileTest, VipAndFeedbackButtons) {
  open();
  tap(profile.popup()->mButton[2]);
  // The VIP button only reports its click to the home, while the feedback button opens a popup of
  // its own.
  EXPECT_EQ(calls, (std::vector<std::string>{"onVipClick"}));
  tap(profile.popup()->mButton[5]);
  EXPECT_NE(feedback.popup(), nullptr);
}

}  // namespace
}  // namespace hometest
