// The mastery popup under server data: the draw tab's single and ten-draw with their reveals, the fusion tab's
// slots and fusion, the exchange tab's list and exchange, on a mutated bag and skill list, each request answered
// with the stand-in's own reply, mutated, then a player's taps, drags and waiting.
#include <string>
#include <vector>

#include "companions/mastery/mastery_fixture.h"
#include "companions/mastery/skill_exchange_cell.h"
#include "devserver/mastery_service.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using masterytest::tome;
using nlohmann::json;

// The stand-in's own mastery replies for one level-50 account with diamonds, tomes and mastery points.
struct StandInMastery : fuzzsupport::StandInAccount {
  StandInMastery() {
    me->document = {
        {"info", {{"uid", me->uid}, {"role", 1}, {"level", 50}, {"cash", 9000}, {"free_book", 0}, {"skill_book", 0}}},
        {"skill", json::array({{{"id", 101}, {"level", 2}, {"master", 1}}})},
        {"bag_prop", json::array({{{"id", 1}, {"prop_id", tome(1, 1, 1)}, {"amount", 3}},
                                  {{"id", 2}, {"prop_id", tome(2, 1, 1)}, {"amount", 1}},
                                  {{"id", 3}, {"prop_id", tome(1, 2, 2)}, {"amount", 1}},
                                  {{"id", 4}, {"prop_id", 110005}, {"amount", 60}}})}};
  }
  json payload(const std::string& iface, std::vector<devserver::FormItem> items) {
    return fuzzsupport::payloadOf(devserver::masteryReply(*me, gameData, iface, fuzzsupport::formOf(std::move(items))));
  }
};

class MasteryRig final : public fuzzsupport::ScreenRig<masterytest::MasteryTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    StandInMastery stand;
    // The document's bag, skills and counters from a mutated copy of the stand-in's, read through the client's
    // reply decoder as the document is at login (it bounds the nesting).
    if (auto doc = fuzzsupport::decodedDocument(stand.me->document, in); doc && doc->is_object()) {
      data()["bag_prop"] = doc->value("bag_prop", json());
      data()["skill"] = doc->value("skill", json());
      const json info = doc->value("info", json());
      if (info.is_object()) {
        self()["free_book"] = info.value("free_book", json());
        self()["skill_book"] = info.value("skill_book", json());
      }
    }
    SkillMasteryLayer* m = open();
    if (!m) return;
    tap(m->btLeft);
    tap(m->btOk);
    answerWith([&] { return stand.payload("skill/lottery", {{"type", "1"}}); }, in);
    driver.settle(in, 0.3);
    tap(m->btRight);
    tap(m->btOk);
    answerWith([&] { return stand.payload("skill/lottery", {{"type", "2"}}); }, in);
    driver.settle(in, 1.6);
    tap(m->mButtonMerger);
    tap(m->btSprite[1]);
    tap(m->btFuse);
    tap(m->btOk02);
    driver.settle(in, 0.6);
    answerWith(
        [&] {
          return stand.payload("skill/fusion",
                               {{"ids", std::to_string(tome(1, 1, 1)) + "," + std::to_string(tome(2, 1, 1))}});
        },
        in);
    driver.settle(in, 0.3);
    tap(m->mButtonExchange);
    if (!m->exchangeRows().empty()) tap(m->exchangeRows().front()->btExchange);
    answerWith([&] { return stand.payload("skill/exchange", {{"id", std::to_string(tome(1, 1, 2))}}); }, in);
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(MasteryRig)
