// Mail: the texts filled from the server's parameters (wrong, missing and extra ones included), the rows by kind
// of mail, and claim, delete and view against the fake transport.
#include "login/mail/mail_layer.h"

#include <gtest/gtest.h>

#include <ctime>

#include "login/tasks/tasks_fixture.h"

namespace {

using json = nlohmann::json;
using taskstest::TasksTest;

// Noon UTC: the same calendar day in every time zone the device may be in.
constexpr double kMarch7 = 1741348800;  // 2025-03-07 12:00:00 UTC

json mailRecord(double id, json msg, json params = nullptr, json items = nullptr, double logid = 0) {
  json m = {{"id", id},
            {"params", std::move(params)},
            {"items", std::move(items)},
            {"addtime", kMarch7},
            {"logid", logid},
            {"match", logid ? json(7) : json(nullptr)}};
  if (!msg.is_null()) m["msg"] = std::move(msg);
  return m;
}

class MailTest : public TasksTest {
 protected:
  json inbox() {
    return json::array(
        {mailRecord(11, "server_mail_arena2", {3}, json::array({{{"prop_id", 100001}, {"amount", 50}}}), 0),
         mailRecord(12, "server_mail_group3", {"20:00", 2}, nullptr, 9001),
         mailRecord(13, "system_welcome", {"Aurora"}),
         mailRecord(14, "server_mail_group1", {4}, json::array({{{"prop_id", 100002}, {"amount", 1}}}), 9002)});
  }
  void open(const json& list) { mail.GameMailLayerEnter(list); }
  engine::Node* named(const std::string& name) const { return inPopups(name); }
  std::vector<double> listedIds() const {
    std::vector<double> ids;
    for (const json& m : mail.userMailInfoList) ids.push_back(m["id"].get<double>());
    return ids;
  }
  size_t rowsShown() const { return mail.filterScroll ? mail.filterScroll->getContainer()->getChildrenCount() : 0; }
  void press(const std::string& name) {
    engine::Node* n = named(name);
    ASSERT_NE(n, nullptr) << name;
    engine::test_input::tapNode(*n);
  }
};

struct TextCase {
  const char* name;
  json mail;
  std::optional<std::string> text;
};

TEST_F(MailTest, MailTextsAreFilledSafelyFromTheServersParameters) {
  const TextCase cases[] = {
      {"a printf-style text", mailRecord(1, "server_mail_arena2", {3}),
       "Arena rewards for finishing the day at rank 3."},
      {"a text argument for a number", mailRecord(1, "server_mail_arena2", {"third"}),
       "Arena rewards for finishing the day at rank third."},
      {"a null argument writes nothing", mailRecord(1, "server_mail_arena2", json::array({nullptr})),
       "Arena rewards for finishing the day at rank ."},
      {"a missing argument stays as written", mailRecord(1, "server_mail_arena3", {5}),
       "You rose 5 places to rank %d."},
      {"a list argument is written, not read", mailRecord(1, "server_mail_arena3", {json::array({1, 2}), "x"}),
       "You rose [1,2] places to rank x."},
      {"extra arguments are ignored", mailRecord(1, "system_welcome", {"Aurora", 5, "%n%s"}),
       "Welcome to Aurora! A small gift to start your journey."},
      {"conversions in a parameter are never read", mailRecord(1, "system_welcome", {"%s%n%d"}),
       "Welcome to %s%n%d! A small gift to start your journey."},
      {"JSON null parameters: unformatted", mailRecord(1, "server_mail_group2", nullptr),
       "Your raid team was defeated in round %d."},
      {"empty parameters: unformatted", mailRecord(1, "server_mail_group2", json::array()),
       "Your raid team was defeated in round %d."},
      {"a key without a text shows msg itself", mailRecord(1, "Season ends %s", {"today"}), "Season ends %s"},
      {"named placeholders, colour spans dropped", mailRecord(1, "server_mail_arena1", {"Brand", "Aldric", 12, 9}),
       "Brand challenged Aldric in the arena. Your rank changed from 12 to 9."},
      {"named placeholders with too few parameters", mailRecord(1, "server_mail_arena1", {"Brand"}),
       "Brand challenged {#user2} in the arena. Your rank changed from {#oldrank} to {#newrank}."},
      {"time and round", mailRecord(1, "server_mail_group3", {"20:00", 2, "extra"}),
       "The group raid of 20:00 ended in round 2. View the battle log."},
      {"no msg: no text line", mailRecord(1, nullptr, {1}), std::nullopt},
      {"parameters that are no list: unformatted", mailRecord(1, "server_mail_group2", {{"round", 3}}),
       "Your raid team was defeated in round %d."},
      {"a text as parameters: unformatted", mailRecord(1, "server_mail_group2", "3"),
       "Your raid team was defeated in round %d."},
      {"a name that looks like another placeholder stays a name",
       mailRecord(1, "server_mail_arena1", {"{#newrank}", "Aldric", 12, 9}),
       "{#newrank} challenged Aldric in the arena. Your rank changed from 12 to 9."},
      {"a name that looks like a colour mark stays a name",
       mailRecord(1, "server_mail_arena1", {"<r>Brand</r>", "<g>", 12, 9}),
       "<r>Brand</r> challenged <g> in the arena. Your rank changed from 12 to 9."},
      {"a printf conversion in a named parameter is text", mailRecord(1, "server_mail_group3", {"%s%n", "%d"}),
       "The group raid of %s%n ended in round %d. View the battle log."},
  };
  for (const TextCase& c : cases) EXPECT_EQ(mailText(c.mail), c.text) << c.name;
}

TEST_F(MailTest, AttachmentsFollowTheTextInTheirColours) {
  json equip = {{"prop_id", 200102}, {"amount", 1}, {"extra", {{"hp", 30}, {"crit", 2}}}};
  json silver = {{"prop_id", 100002}, {"amount", 20000}};
  auto items = mailTextItems(mailRecord(1, "server_mail_arena2", {1}, json::array({equip, silver})));
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].str, "Arena rewards for finishing the day at rank 1.");
  EXPECT_EQ(items[0].size, FontSize1);
  EXPECT_FALSE(items[1].size) << "a line break";
  EXPECT_EQ(items[2].str, "Attachments: ");
  EXPECT_EQ(items[3].color, equipColorForQuality(3)) << "grade 1 plus two extra attributes";
  EXPECT_EQ(items[3].str.back(), '*');
  EXPECT_EQ(items[4].str, "1  ");
  EXPECT_EQ(items[4].color, COLOR_YELLOW);
  EXPECT_EQ(items[5].str, "Silver*");
  EXPECT_EQ(items[5].color, COLOR_DIANQING);
  EXPECT_EQ(items[5].size, FontSize2);
  EXPECT_EQ(items[6].str, "20000  ");
  EXPECT_FALSE(items[7].size);

  auto onlyItems = mailTextItems(mailRecord(2, nullptr, nullptr, json::array({silver})));
  ASSERT_EQ(onlyItems.size(), 4u) << "no text line";
  EXPECT_EQ(onlyItems[0].str, "Attachments: ");
  EXPECT_EQ(createMailItemInfoRichtext(mailRecord(3, "system_welcome", {"A"}))->getWrapWidth(), kMailTextWidth);
}

// Two runs per attachment named: a mail of thousands of attachments names the first kMailItemsNamedMost.
TEST_F(MailTest, AMailOfThousandsOfAttachmentsNamesTheCap) {
  const json silver = {{"prop_id", 100002}, {"amount", 20000}};
  const auto items = mailTextItems(mailRecord(2, nullptr, nullptr, json(std::vector<json>(5000, silver))));
  EXPECT_EQ(items.size(), 2 * kMailItemsNamedMost + 2) << "the caption, the names and counts, the closing break";
  const auto text = createMailItemInfoRichtext(mailRecord(2, nullptr, nullptr, json(std::vector<json>(5000, silver))));
  EXPECT_EQ(text->getLayoutPasses(), 1) << "laid out once with every run in, not again for each run";
}

TEST_F(MailTest, NamesInDarkGradeColoursGetALightRimOnTheNightBlueRow) {
  json grey = {{"prop_id", 200102}, {"amount", 1}};                                        // grade 1, light grey
  json blue = {{"prop_id", 200102}, {"amount", 1}, {"extra", {{"hp", 30}, {"crit", 2}}}};  // grade 3, dark blue
  auto rich = createMailItemInfoRichtext(mailRecord(1, "system_welcome", {"A"}, json::array({grey, blue})));
  std::vector<engine::Label*> named;
  uitest::collectNodes(*rich, [&](engine::Node& n) {
    auto* l = dynamic_cast<engine::Label*>(&n);
    if (l && !l->getString().empty() && l->getString().back() == '*') named.push_back(l);
  });
  ASSERT_EQ(named.size(), 2u);
  EXPECT_FALSE(named[0]->hasOutline());
  EXPECT_TRUE(named[1]->hasOutline());
  EXPECT_EQ(named[1]->getColor(), equipColorForQuality(3));
}

TEST_F(MailTest, ATextTooTallForTheMiddleOfTheRowDropsBelowTheDatePlate) {
  const float plateBottom = kMailRowHeight * 0.85f - 16;
  struct Case {
    float height;
    float centre;
  };
  const Case cases[] = {{40, kMailRowHeight / 2},     // fits in the middle
                        {112, plateBottom - 4 - 56},  // its top would reach the plate
                        {150, 75 + 4}};               // taller than the room left: stands on the row's foot
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(mailTextCentreY(c.height, kMailRowHeight, plateBottom), c.centre) << c.height;
}

TEST_F(MailTest, TheDateHasNoLeadingZeros) {
  EXPECT_EQ(mailDateText(kMarch7), "2025.3.7");
  EXPECT_EQ(mailDateText(kMarch7 + 300 * 86400), "2026.1.1");
  EXPECT_EQ(mailDateText(1e300), "") << "no plausible time, no date";
}

TEST_F(MailTest, AnEmptyListOpensWithAnEmptyListAreaAndASecondOpeningChangesNothing) {
  open(json::array());
  ASSERT_TRUE(mail.isOpen());
  EXPECT_EQ(popupCount(), 1u);
  EXPECT_EQ(rowsShown(), 0u);
  EXPECT_EQ(mail.mMailDesc->getString(), "Mails are kept for 15 days. Claim your attachments in time.");
  EXPECT_EQ(mail.mTitleGameEmail->getString(), "Mail");
  EXPECT_EQ(mail.mButtonClose->getTitle(), "Close");
  open(inbox());
  EXPECT_EQ(popupCount(), 1u);
  EXPECT_EQ(rowsShown(), 0u);
}

TEST_F(MailTest, RowsCarryTheButtonsOfTheirKind) {
  open(inbox());
  EXPECT_EQ(rowsShown(), 4u);
  EXPECT_EQ(mail.filterScroll->getContainer()->getContentSize().height, 4 * kMailRowHeight);
  // Attachments: the claim button only, also with a battle log (14).
  for (int id : {11, 14}) {
    SCOPED_TRACE(id);
    EXPECT_NE(named("mail_claim_" + std::to_string(id)), nullptr);
    EXPECT_EQ(named("mail_delete_" + std::to_string(id)), nullptr);
    EXPECT_EQ(named("mail_view_" + std::to_string(id)), nullptr);
  }
  EXPECT_FLOAT_EQ(named("mail_claim_11")->getPositionY(), kMailRowHeight * 0.6f);
  // A battle log without attachments: view above delete.
  ASSERT_NE(named("mail_view_12"), nullptr);
  EXPECT_FLOAT_EQ(named("mail_view_12")->getPositionY(), kMailRowHeight * 0.7f);
  EXPECT_FLOAT_EQ(named("mail_delete_12")->getPositionY(), kMailRowHeight * 0.3f);
  EXPECT_EQ(static_cast<engine::Button*>(named("mail_view_12"))->getTitle(), "View");
  // Anything else: delete alone, in the middle.
  EXPECT_EQ(named("mail_view_13"), nullptr);
  EXPECT_FLOAT_EQ(named("mail_delete_13")->getPositionY(), kMailRowHeight * 0.5f);
  EXPECT_EQ(static_cast<engine::Button*>(named("mail_delete_13"))->getTitle(), "Delete");
  // The first mail is the top row.
  EXPECT_GT(named("mail_row_11")->getPositionY(), named("mail_row_14")->getPositionY());
  EXPECT_NE(uitest::labelWithText(*popups(), "2025.3.7"), nullptr);
}

TEST_F(MailTest, AClaimRemovesTheMailAndAddsItsItemsToTheDocument) {
  open(inbox());
  press("mail_claim_11");
  ASSERT_EQ(posts(), 1u);
  EXPECT_EQ(lastInterface(), "mail/item");
  EXPECT_TRUE(lastHas("id=11"));
  const double cash = userInfo->getCash();
  json equip = {{"id", 7001}, {"prop_id", 200102}, {"attr", {{"hp", 120}}}, {"extra", {{"crit", 2}}}, {"obj", 0}};
  answer({{"id", 11},
          {"items",
           json::array({{{"prop_id", 100001}, {"num", 50}}, {{"prop_id", 200102}, {"num", 1}, {"obj", equip}}})}});
  EXPECT_EQ(listedIds(), (std::vector<double>{12, 13, 14}));
  EXPECT_EQ(rowsShown(), 3u);
  EXPECT_EQ(userInfo->getCash(), cash + 50);
  ASSERT_EQ(data()["bag_equip"].size(), 1u) << "the equipment joined the bag";
  EXPECT_EQ(data()["bag_equip"][0]["id"], 7001);
  EXPECT_EQ(gainNotes.size(), 2u);
}

TEST_F(MailTest, ARefusedClaimAddsItsOwnNoteAndKeepsTheList) {
  open(inbox());
  press("mail_claim_14");
  answer(nullptr, 7);
  EXPECT_EQ(listedIds(), (std::vector<double>{11, 12, 13, 14}));
  EXPECT_EQ(rowsShown(), 4u);
  EXPECT_EQ(screenNotes(), (std::vector<std::string>{"The attachments could not be claimed."}));
  EXPECT_EQ(rig.ui.count("error"), 1u) << "the request path showed the error first";
}

// A mailbox of five thousand mails builds at most kMailRowsMost rows and keeps the whole list.
TEST_F(MailTest, AHugeMailboxBuildsABoundedList) {
  json list = json::array();
  for (int i = 1; i <= 5000; ++i) list.push_back(mailRecord(i, "system_welcome", {"Aurora"}));
  open(list);
  EXPECT_EQ(rowsShown(), kMailRowsMost);
  EXPECT_EQ(listedIds().size(), 5000u);
}

TEST_F(MailTest, ADeleteRemovesEveryListedMailThatIsThere) {
  struct Case {
    const char* name;
    json removed;
    std::vector<double> left;
  };
  const Case cases[] = {{"several ids, one unknown", json::array({13, 12, 99}), {11, 14}},
                        {"an empty list", json::array(), {11, 12, 13, 14}},
                        // The note says the mail went: a success without a list deleted the mail the request named.
                        {"no list at all", {{"ids", json::array({13})}}, {11, 12, 14}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mail.GameMailLayerExit();
    engine::director().collectGarbage();
    if (engine::Layer* notes = ctx.roots.NOTE_LAYER.get()) notes->removeAllChildren();
    open(inbox());
    press("mail_delete_13");
    EXPECT_EQ(lastInterface(), "mail/del");
    EXPECT_TRUE(lastHas("ids=13"));
    answer(c.removed);
    EXPECT_EQ(listedIds(), c.left);
    EXPECT_EQ(rowsShown(), c.left.size());
    EXPECT_EQ(screenNotes(), (std::vector<std::string>{"Mail deleted."}));
  }
}

TEST_F(MailTest, AClaimReplyThatNamesNoListedMailRemovesNothing) {
  open(inbox());
  press("mail_claim_11");
  const double cash = userInfo->getCash();
  answer({{"id", 77}, {"items", json::array({{{"prop_id", 100001}, {"num", 50}}})}});
  EXPECT_EQ(listedIds(), (std::vector<double>{11, 12, 13, 14}));
  EXPECT_EQ(userInfo->getCash(), cash + 50) << "what the server granted is still added";
}

TEST_F(MailTest, AListThatIsNoListOpensEmpty) {
  open({{"id", 5}, {"msg", "system_welcome"}});
  ASSERT_TRUE(mail.isOpen());
  EXPECT_EQ(rowsShown(), 0u);
  EXPECT_TRUE(mail.userMailInfoList.is_array());
}

TEST_F(MailTest, ARefusedDeleteAddsItsOwnNoteAndKeepsTheList) {
  open(inbox());
  press("mail_delete_12");
  answer(nullptr, 3);
  EXPECT_EQ(listedIds(), (std::vector<double>{11, 12, 13, 14}));
  EXPECT_EQ(screenNotes(), (std::vector<std::string>{"The mail could not be deleted."}));
}

TEST_F(MailTest, ViewingABattleLogKeepsTheMail) {
  open(inbox());
  press("mail_view_12");
  EXPECT_EQ(calls, (std::vector<std::string>{"GetGroupBattleInfo 9001 7"}));
  EXPECT_EQ(posts(), 0u) << "the raid's log view sends its own request";
  EXPECT_EQ(listedIds().size(), 4u);
}

TEST_F(MailTest, CloseRemovesThePopupAndClearsTheHomeMark) {
  open(inbox());
  engine::test_input::tapNode(*mail.mButtonClose);
  EXPECT_FALSE(mail.isOpen());
  EXPECT_EQ(popupCount(), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"setMailNote false"}));
  EXPECT_EQ(mail.GameMailLayerOwner.node("mMailDesc"), nullptr);
  open(json::array({mailRecord(20, "system_welcome", {"B"})}));
  EXPECT_TRUE(mail.isOpen());
  EXPECT_EQ(rowsShown(), 1u);
}

TEST_F(MailTest, AReplyAfterTheCloseStillAppliesItsItems) {
  open(inbox());
  press("mail_claim_11");
  mail.GameMailLayerExit();
  const double cash = userInfo->getCash();
  answer({{"id", 11}, {"items", json::array({{{"prop_id", 100001}, {"num", 50}}})}});
  EXPECT_EQ(userInfo->getCash(), cash + 50);
  EXPECT_EQ(listedIds(), (std::vector<double>{12, 13, 14}));
  EXPECT_EQ(popupCount(), 0u);
}

}  // namespace
