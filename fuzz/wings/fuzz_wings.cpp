// The wing screen and the hero-token screens under server data: the wing screen on a mutated wing record, its
// attempt and upgrade-all run and its ranking, the hero-token screen's task list, accept and collect, the token
// detail's accept and sale and the merge popup, each request answered with the stand-in's own reply, mutated, then
// a player's taps, drags and waiting.
#include <string>
#include <vector>

#include "companions/tokens/hero_token_layer.h"
#include "companions/tokens/hero_token_merge_layer.h"
#include "companions/wings_fixture.h"
#include "devserver/wings_service.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

// The stand-in's own wings and tokens for one level-50 account with feathers, tokens and both currencies.
struct StandInWings : fuzzsupport::StandInAccount {
  StandInWings() {
    me->document = {
        {"info", {{"uid", me->uid}, {"name", "Fuzz"}, {"role", 1}, {"level", 50}, {"cash", 900}, {"gold", 500000}}},
        {"wing", {{"lv", 3}, {"luck", 10}, {"day_limit", 1}}},
        {"bag_prop", json::array({{{"id", 1}, {"prop_id", 100700}, {"amount", 300}},
                                  {{"id", 2}, {"prop_id", 100701}, {"amount", 6}},
                                  {{"id", 3}, {"prop_id", 100702}, {"amount", 4}}})}};
  }
  json payload(const std::string& iface, std::vector<devserver::FormItem> items, double now = 1.9e9) {
    return fuzzsupport::payloadOf(
        devserver::wingsReply(state, *me, gameData, iface, fuzzsupport::formOf(std::move(items)), now));
  }
};

class WingsRig final : public fuzzsupport::ScreenRig<wingstest::WingsTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    StandInWings stand;
    // The document's wing record and bag from a mutated copy of the stand-in's.
    // Read through the client's reply decoder, as the document is at login (it bounds the nesting).
    if (auto doc = fuzzsupport::decodedDocument(stand.me->document, in); doc && doc->is_object()) {
      data()["wing"] = doc->value("wing", json());
      data()["bag_prop"] = doc->value("bag_prop", json());
    }

    WingLayer* w = openWing();
    if (w) {
      tap(w->btUpdate);
      answerWith([&] { return stand.payload("wing/upgrade", {}); }, in);
      tap(w->btUpdateAll);
      for (int i = 0; i < 10; ++i) answerWith([&] { return stand.payload("wing/upgrade", {}); }, in);
      tap(w->btTan);
      tap(w->btRank);
      answerWith([&] { return stand.payload("wing/rank", {}); }, in);
      driver.settle(in);
      removeSelf(wingRoot);
    }

    if (HeroTokenTaskLayer* s = HeroTokenTaskLayer::onMainHeroToken(tokenDeps())) {
      answerWith([&] { return stand.payload("wing/info", {}); }, in);
      tap(s->btAct);
      answerWith([&] { return stand.payload("wing/tokenuse", {{"propId", "100701"}}); }, in);
      answerWith([&] { return stand.payload("wing/info", {}, 1.9e9 + 500); }, in);
      if (!s->rows().empty()) tap(s->rows().front()->bt_lingqu);
      answerWith([&] { return stand.payload("wing/tokenreward", {{"propId", "100701"}}, 1.9e9 + 500); }, in);
      tap(s->btMerge);
      driver.settle(in, 0.2);
      driver.play(in, 8);
    }
    if (popups()) popups()->removeAllChildren();
    const json& bag = data().value("bag_prop", json());
    if (bag.is_array() && !bag.empty() && popups()) {
      popups()->addChild(HeroTokenLayer::create(tokenDeps(), bag[0]));
      HeroTokenLayer* d = HeroTokenLayer::of(*popups()->getChildren().back());
      tap(d->btSell);
      tap(d->btTanSell);
      answerWith([&] { return stand.payload("wing/tokensell", {{"pid", "2"}}); }, in);
    }
    if (popups()) {
      popups()->addChild(HeroTokenMergeLayer::create(tokenDeps()));
      HeroTokenMergeLayer* m = HeroTokenMergeLayer::of(*popups()->getChildren().back());
      tap(m->btMerge);
      answerWith([&] { return stand.payload("wing/tokenmerge", {{"propId", "100701"}}); }, in);
    }
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(WingsRig)
