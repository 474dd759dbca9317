// Every successful reply of the companion, skill, wing and hero-token screens with one of its fields absent, JSON
// null or of the wrong type: the player document keeps what it held there, and nothing shows as done that the
// reply does not confirm. One case per reply field; each runs in the three forms on a fresh fixture.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "companions/auras/hero_aura_layer.h"
#include "companions/growth_fixture.h"
#include "companions/levelup/skill_up_cell.h"
#include "companions/levelup/skill_up_layer.h"
#include "companions/mastery/skill_exchange_cell.h"
#include "companions/mastery/skill_mastery_layer.h"
#include "companions/pills/pill_merge_popup.h"
#include "companions/refresh/hero_skill_layer.h"
#include "companions/starup/hero_starup_layer.h"
#include "companions/tokens/hero_token_layer.h"
#include "companions/tokens/hero_token_merge_layer.h"
#include "companions/tokens/hero_token_task_layer.h"
#include "companions/training/hero_train_layer.h"
#include "companions/wings/wing_layer.h"
#include "core/data/constants.h"
#include "support/broken_field.h"
#include "ui/toolkit/popup_kit.h"

namespace {

using companiontest::GrowthTest;
using nlohmann::json;
using testing_support::FieldForm;
using testing_support::kFieldForms;

// Plays the screens' requests and breaks one field of each reply, to see that the player document
// keeps its value there. A case's send function drives the fixture's screens up to the request
// under test; the parameterised test then passes the fixture, the case, its payload and one form
// of damage to expectFieldKept. The fixture is declared ahead because the two types need each
// other: a case's functions take the fixture, and the fixture takes a case as its parameter.
// Payloads are whole replies whose figures are matched to the fixture's bag and balances, so the
// two must be changed together.
class CompanionReplies;

// A class-2 tome of level 2 (102000 + class x 100 + skill x 10 + level).
constexpr int kTome212 = 102212;

// One reply field under test. The functions receive the fixture as an argument and capture none,
// because the cases are built when the tests are registered, before a fixture object exists.
struct FieldCase {
  // Becomes part of the test's name, so it must be unique and hold only characters that GoogleTest
  // accepts there.
  const char* name;
  // Opens the screen and sends the request whose reply is tested.
  std::function<void(CompanionReplies&)> send;
  // The whole reply with valid values; field names the one top-level key in it that gets damaged.
  json payload;
  std::string field;
  // The part of the document (or of the screen) that must come out of the reply as it went in.
  std::function<json(CompanionReplies&)> kept;
  // What must not hold after the reply: a step shown as done that the reply does not confirm, or a screen that
  // disagrees with the document.
  std::function<bool(CompanionReplies&)> wrong = [](CompanionReplies&) { return false; };
};

// Test names and failure lines name a case by its name, not by its bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// The public members pass on GrowthTest's helpers, because the send functions and the lambdas in
// cases() are not members and could not reach protected ones.
class CompanionReplies : public GrowthTest, public testing::WithParamInterface<std::tuple<FieldCase, FieldForm>> {
 public:
  // Each stack must cover what its request spends: 3 of the 5 pills, 4 of the 6 tokens, both
  // tomes, 20 of the 25 points. The pill merge, for one, posts nothing when it is short.
  json props() override {
    // Books, pills, feathers, tokens, two class-2 tomes of level 2 (no fusion warning for a warrior) and mastery
    // points.
    return json::array({bagtest::stack(70, PROP_ID_BOOK, 20), bagtest::stack(80, 100301, 5),
                        bagtest::stack(85, PROP_ID_FEATHER, 30), bagtest::stack(86, 100701, 6),
                        bagtest::stack(90, kTome212, 2), bagtest::stack(91, 110005, 25)});
  }
  // The balances cover the largest charges below, 200000 gold and 2500 cash. The other values
  // differ from those in the replies (wing level 3 against 4, luck 20 against 35, refresh count 2
  // against 3), so a value taken over by mistake shows.
  json document() override {
    json doc = GrowthTest::document();
    doc["data"]["wing"] = {{"lv", 3}, {"luck", 20}, {"day_limit", 0}};
    doc["data"]["info"]["gold"] = 5000000;
    doc["data"]["info"]["cash"] = 5000;
    doc["data"]["info"]["skill_refresh"] = 2;
    return doc;
  }
  json& me() { return self(); }
  json& doc() { return data(); }
  json* companion(int id) { return hero(id); }
  // Adds up all stacks of the prop, since one prop may lie in several; 0 when there is none.
  double held(double propId) {
    double sum = 0;
    for (const json& s : data()["bag_prop"])
      if (s["prop_id"] == propId) sum += s["amount"].get<double>();
    return sum;
  }
  void tapOn(engine::Node* n) { press(n); }
  void reply(const json& payload) { answer(ok(payload)); }
  bool shows(const std::string& key) { return noted(key); }
  HeroPage& heroPage() { return page(); }
  void openCompanion() { showFirst(); }
  void openSkillTab() { openSkills(); }
  SkillLayer& skillTab() { return skills(); }
  template <typename Owner>
  Owner* topPopup() {
    return top<Owner>();
  }
  WingLayer* openWing() {
    WingDeps d;
    d.setView(frame->deps());
    userAttr->CalUserAttr();
    return WingLayer::of(*scene->addChild(WingLayer::create(d)));
  }
  HeroTokenMergeLayer* openTokenMerge() {
    TokenDeps d;
    d.setView(frame->deps());
    engine::Node* root = popupLayer()->addChild(HeroTokenMergeLayer::create(d));
    return HeroTokenMergeLayer::of(*root);
  }
  HeroTokenLayer* openTokenDetail() {
    TokenDeps d;
    d.setView(frame->deps());
    // The lookup is dereferenced unchecked, so props() must keep a stack of 100701. The layer is
    // given a copy, not the bag's own entry.
    const json stack = *userInfo->getPropByPropid(100701);
    return HeroTokenLayer::of(*popupLayer()->addChild(HeroTokenLayer::create(d, stack)));
  }
  SkillMasteryLayer* openMastery() {
    MasteryDeps d;
    d.setView(frame->deps());
    return SkillMasteryLayer::open(d);
  }
  HeroTokenTaskLayer* openTokenTasks() {
    TokenDeps d;
    d.setView(frame->deps());
    self()["level"] = 45;
    return HeroTokenTaskLayer::onMainHeroToken(d);
  }
  GrowthDeps& growth() { return deps; }
  void pass(double seconds) { run(seconds); }
  SkillUpLayer* openLevelup() {
    openSkills();
    press(skills().mSkillLevelupBtn);
    return top<SkillUpLayer>();
  }

  // Borrowed pointers that the send functions fill in, for those kept and wrong functions that
  // look at the screen rather than the document. They stay null in the other cases.
  HeroTrainLayer* training = nullptr;
  HeroSkillLayer* refresh = nullptr;
  HeroTokenMergeLayer* merge = nullptr;
};

const json kTrained = {{"str", 9}, {"int", 8}, {"agi", 7}, {"sta", 6}};

// The training popup of companion 1 with a proposal waiting for its save.
void proposeTraining(CompanionReplies& t) {
  t.openCompanion();
  t.tapOn(t.heroPage().mHeroButtonTrain);
  t.training = t.topPopup<HeroTrainLayer>();
  ASSERT_NE(t.training, nullptr);
  // The tap posts the request and its reply is left to the caller: TrainingProposal has it
  // damaged, TrainingSave answers it whole before going on.
  t.tapOn(t.training->kindButtons[0]);
}

void sendStarup(CompanionReplies& t) {
  t.openCompanion();
  t.tapOn(t.heroPage().mHeroButtonStarup);
  HeroStarupLayer* p = t.topPopup<HeroStarupLayer>();
  ASSERT_NE(p, nullptr);
  t.tapOn(p->ownButtons[0]);
  t.tapOn(p->btStarup);
}

void sendRefresh(CompanionReplies& t) {
  t.openCompanion();
  t.tapOn(t.heroPage().btHeroSkill[1]);
  t.refresh = t.topPopup<HeroSkillLayer>();
  ASSERT_NE(t.refresh, nullptr);
  // One lock is set before the request, so that RefreshLocks has a list worth keeping and not an
  // empty one.
  t.refresh->onClickChoose(1);
  t.tapOn(t.refresh->btRefresh);
}

void sendMerge(CompanionReplies& t) {
  t.merge = t.openTokenMerge();
  ASSERT_NE(t.merge, nullptr);
  t.tapOn(t.merge->btMerge);
}

// These fields land in three places: star_level and star_exp on the companion, pill_use in the
// player's hero_star, and use_items as a spend from the bag.
const json kStar = {
    {"star_level", 1}, {"star_exp", 3}, {"pill_use", 4}, {"use_items", {{{"prop_id", 100301}, {"num", 1}}}}};
// cash is the amount to take off, not the new balance, whereas count replaces the stored
// skill_refresh.
const json kRefresh = {{"skill", {104, 105}}, {"lock", {2}}, {"count", 3}, {"cash", 50}};
const json kWing = {{"isSuccess", 0}, {"lv", 4}, {"luck", 35}, {"ctype", 1}, {"cvalue", 900}, {"wing", 5}};
// remine says 1 although the bag holds 6 - 4 = 2 after the merge, so the server's count can be
// told from the bag's own.
const json kMerge = {
    {"newToken",
     json::array({{{"prop_id", 100702}, {"num", 1}, {"obj", {{"id", 99}, {"prop_id", 100702}, {"amount", 1}}}}})},
    {"cost_cash", 20},
    {"remine", 1}};

// n is what was gained and amount what the stack holds afterwards: the feathers of kCollect are 5
// gained on stack 85, which had 30 and so arrives with 35.
json gainOf(double propId, double n, double stackId, double amount) {
  return {{"prop_id", propId}, {"num", n}, {"obj", {{"id", stackId}, {"prop_id", propId}, {"amount", amount}}}};
}

void sendDraw(CompanionReplies& t) {
  SkillMasteryLayer* m = t.openMastery();
  ASSERT_NE(m, nullptr);
  // With both counters at 1 neither the free single draw nor the cheaper ten-draw is on offer,
  // which agrees with the 2500 charged in kDraw.
  t.me()["free_book"] = 1;
  t.me()["skill_book"] = 1;
  t.tapOn(m->btRight);
  t.tapOn(m->btOk);
}
// item holds the books that enter the bag, display those the reveal shows. MasteryDrawBooks
// damages only item, so the intact display list must not stand in for it.
const json kDraw = {{"use_type", "cash"},
                    {"use_num", 2500},
                    {"item", json::array({gainOf(102111, 1, 95, 1)})},
                    {"display", json::array({{{"prop_id", 102111}}})}};

void sendFusion(CompanionReplies& t) {
  SkillMasteryLayer* m = t.openMastery();
  ASSERT_NE(m, nullptr);
  t.tapOn(m->mButtonMerger);
  // The buttons count from 0, so index 1 is level 2, the level of the two tomes in the bag.
  t.tapOn(m->btMergeLv[1]);
  t.tapOn(m->btFuse);
  // The reply is held back until 0.6 seconds of scene time have run after the tap; no other send
  // function does this.
  t.pass(0.6);
}
// Two tomes of level 2 become one of level 3. use_prop, item and success are damaged in turn, and
// each time the whole bag must stay as it was, so a spend without its gain fails, and so does a
// gain without its spend.
const json kFusion = {{"use_prop", json::array({{{"prop_id", kTome212}, {"num", 2}}})},
                      {"item", json::array({gainOf(102213, 1, 96, 1)})},
                      {"success", 1}};

void sendExchange(CompanionReplies& t) {
  SkillMasteryLayer* m = t.openMastery();
  ASSERT_NE(m, nullptr);
  t.tapOn(m->mButtonExchange);
  ASSERT_FALSE(m->exchangeRows().empty());
  t.tapOn(m->exchangeRows()[0]->btExchange);
}
// The 20 points come off the 25 held as prop 110005. As with the fusion, damage to either field
// must leave the whole bag alone.
const json kExchange = {{"item", json::array({gainOf(102112, 1, 97, 1)})},
                        {"use_prop", json::array({{{"prop_id", 110005}, {"num", 20}}})}};

void sendPillMerge(CompanionReplies& t) {
  // Opening with 100301 preselects the merge that takes three of that pill and 10 cash for one
  // 100302, the figures in kPillMerge.
  PillMergePopup* p = PillMergePopup::open(t.growth(), 100301);
  ASSERT_NE(p, nullptr);
  t.tapOn(p->btMerge);
}
const json kPillMerge = {{"items", json::array({gainOf(100302, 1, 88, 1)})},
                         {"use_prop_id", 100301},
                         {"use_prop_num", 3},
                         {"use_type", "cash"},
                         {"use_num", 10}};

void sendCollect(CompanionReplies& t) {
  HeroTokenTaskLayer* s = t.openTokenTasks();
  ASSERT_NE(s, nullptr);
  // This first reply only fills the list, with a task at 30 of 30. The reply under test answers
  // the tap on that row's button.
  t.reply({{"token_infos", json::array({{{"prop_id", 100701}, {"num", 30}, {"total", 30}}})}});
  ASSERT_EQ(s->rows().size(), 1u);
  t.tapOn(s->rows()[0]->bt_lingqu);
}
const json kCollect = {{"items", json::array({gainOf(PROP_ID_FEATHER, 5, 85, 35)})}, {"wingInfo", json::array()}};

std::vector<FieldCase> cases() {
  // Returns json by value, as the other kept functions do, so what is read before the reply is a
  // snapshot that the reply cannot alter.
  auto attrOf = [](CompanionReplies& t) { return (*t.companion(11))["attr"]; };
  auto skillsOf = [](CompanionReplies& t) { return (*t.companion(11))["skill"]; };
  return {
      {"TrainingProposal",
       proposeTraining,
       {{"use_type", "gold"}, {"use_num", 16000}, {"attr", kTrained}},
       "attr",
       attrOf,
       [](CompanionReplies& t) { return t.training->pending(); }},
      {"TrainingSave",
       [](CompanionReplies& t) {
         // The proposal is answered whole, so only the save's reply is damaged. The two training
         // cases look at pending from opposite sides: a broken proposal must not leave one
         // waiting, and a broken save must not clear the one that is.
         proposeTraining(t);
         t.reply({{"use_type", "gold"}, {"use_num", 16000}, {"attr", kTrained}});
         t.tapOn(t.training->btSave);
       },
       {{"attr", kTrained}},
       "attr",
       attrOf,
       [](CompanionReplies& t) { return !t.training->pending(); }},
      {"SkillSetList",
       [](CompanionReplies& t) {
         t.openSkillTab();
         t.skillTab().onSkillUp(2);
       },
       {{"t", 1}, {"s", {102, 101}}},
       "s",
       [](CompanionReplies& t) { return t.me()["pve_skill"]; }},
      {"SkillSetNumber",
       [](CompanionReplies& t) {
         // The same request as SkillSetList, but here the list arrives intact and its number t
         // does not; pve_skill must still stay unchanged.
         t.openSkillTab();
         t.skillTab().onSkillUp(2);
       },
       {{"t", 1}, {"s", {102, 101}}},
       "t",
       [](CompanionReplies& t) { return t.me()["pve_skill"]; }},
      {"RefreshSkills", sendRefresh, kRefresh, "skill", skillsOf},
      {"RefreshLocks", sendRefresh, kRefresh, "lock",
       [](CompanionReplies& t) { return json(t.refresh->SkillLockedArr()); }},
      {"RefreshCount", sendRefresh, kRefresh, "count", [](CompanionReplies& t) { return t.me()["skill_refresh"]; }},
      {"RefreshCash", sendRefresh, kRefresh, "cash", [](CompanionReplies& t) { return t.me()["cash"]; }},
      {"StarLevel", sendStarup, kStar, "star_level",
       [](CompanionReplies& t) { return (*t.companion(11))["star_level"]; }},
      {"StarExperience", sendStarup, kStar, "star_exp",
       [](CompanionReplies& t) { return (*t.companion(11))["star_exp"]; }},
      {"StarPillsToday", sendStarup, kStar, "pill_use", [](CompanionReplies& t) { return t.me()["hero_star"]; }},
      {"StarPillsSpent", sendStarup, kStar, "use_items", [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"LevelUpRecord",
       [](CompanionReplies& t) {
         SkillUpLayer* p = t.openLevelup();
         ASSERT_NE(p, nullptr);
         // The row is found by skill id, not by position; 101 is the skill that the reply raises
         // to level 4.
         for (SkillUpCell* r : p->rows)
           if (r->skillId() == 101) t.tapOn(r->btUpdate);
       },
       {{"use_num", 3}, {"skill", {{"id", 101}, {"level", 4}}}},
       "skill",
       [](CompanionReplies& t) {
         // The bag is compared too, because use_num arrives intact: the 3 books must not be spent
         // on a level that was not confirmed.
         return json{t.doc()["skill"], t.doc()["bag_prop"]};
       },
       [](CompanionReplies& t) { return t.shows("stoneup_desc3"); }},
      {"AuraCharge",
       [](CompanionReplies& t) {
         (*t.companion(11))["star_level"] = 3;
         t.openCompanion();
         t.tapOn(t.heroPage().mHeroButtonAura);
         HeroAuraLayer* p = t.topPopup<HeroAuraLayer>();
         ASSERT_NE(p, nullptr);
         t.tapOn(p->btActivation);
       },
       {{"cost_gold", 200000}},
       "cost_gold",
       [](CompanionReplies& t) { return t.me()["gold"]; }},
      {"WingLevel", [](CompanionReplies& t) { t.tapOn(t.openWing()->btUpdate); }, kWing, "lv",
       [](CompanionReplies& t) { return t.doc()["wing"]["lv"]; }},
      {"WingLuck", [](CompanionReplies& t) { t.tapOn(t.openWing()->btUpdate); }, kWing, "luck",
       [](CompanionReplies& t) { return t.doc()["wing"]["luck"]; }},
      {"WingCharge", [](CompanionReplies& t) { t.tapOn(t.openWing()->btUpdate); }, kWing, "cvalue",
       [](CompanionReplies& t) {
         // Both balances are compared, so a charge to either one shows.
         return json{t.me()["gold"], t.me()["cash"]};
       }},
      {"TokenMergeCharge", sendMerge, kMerge, "cost_cash", [](CompanionReplies& t) { return t.me()["cash"]; }},
      // Without the server's count the merged grade shows what the bag holds after the four left it.
      {"TokenMergeLeft", sendMerge, kMerge, "remine", [](CompanionReplies&) { return json(); },
       [](CompanionReplies& t) { return t.merge->TokenTabll[1] != t.held(100701); }},
      {"TokenMergeMade", sendMerge, kMerge, "newToken",
       [](CompanionReplies& t) { return json(t.merge->TokenTabll[2]); }},
      {"TokenSale",
       [](CompanionReplies& t) {
         HeroTokenLayer* d = t.openTokenDetail();
         ASSERT_NE(d, nullptr);
         t.tapOn(d->btSell);
         t.tapOn(d->btTanSell);
       },
       {{"got_gold", 500}},
       "got_gold",
       [](CompanionReplies& t) { return t.me()["gold"]; }},
      {"MasteryDrawBooks", sendDraw, kDraw, "item",
       [](CompanionReplies& t) {
         // The counters belong to the check: a draw whose books cannot be read must not count as
         // taken, so skill_book stays at 1.
         return json{t.doc()["bag_prop"], t.me()["free_book"], t.me()["skill_book"]};
       }},
      {"MasteryDrawCharge", sendDraw, kDraw, "use_num", [](CompanionReplies& t) { return t.me()["cash"]; }},
      {"MasteryFusionSpent", sendFusion, kFusion, "use_prop", [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"MasteryFusionGain", sendFusion, kFusion, "item", [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"MasteryFusionOutcome", sendFusion, kFusion, "success", [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"MasteryExchangeBook", sendExchange, kExchange, "item", [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"MasteryExchangePoints", sendExchange, kExchange, "use_prop",
       [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"PillMergeGain", sendPillMerge, kPillMerge, "items",
       [](CompanionReplies& t) {
         // Without a readable gain nothing may be paid, neither the 3 pills nor the 10 cash.
         return json{t.doc()["bag_prop"], t.me()["cash"]};
       }},
      {"PillMergeCharge", sendPillMerge, kPillMerge, "use_num", [](CompanionReplies& t) { return t.me()["cash"]; }},
      {"PillMergePill", sendPillMerge, kPillMerge, "use_prop_num",
       [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
      {"TokenCollect", sendCollect, kCollect, "items", [](CompanionReplies& t) { return t.doc()["bag_prop"]; }},
  };
}

TEST_P(CompanionReplies, AFieldThatIsAbsentNullOrOfTheWrongTypeKeepsTheDocumentsValue) {
  const auto& [c, form] = GetParam();
  c.send(*this);
  // A failed ASSERT in a send function returns only from that function. Without this check the
  // test would go on to the reply with a screen that never opened.
  ASSERT_FALSE(HasFatalFailure());
  testing_support::expectFieldKept(*this, c, c.payload, form);
}

// Combine pairs every case with every form, so a new entry in cases() runs in all of them without
// further code.
INSTANTIATE_TEST_SUITE_P(EveryField, CompanionReplies,
                         testing::Combine(testing::ValuesIn(cases()), testing::ValuesIn(kFieldForms)),
                         testing_support::fieldCaseName<FieldCase>);

}  // namespace
