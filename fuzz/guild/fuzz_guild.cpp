// The guild page and the exchange shop under server data: the frame built on the stand-in's new account, then
// the guild tab drawn from mutated stand-in guild records (without a guild, and as the leader of a founded guild
// with an open boss), the member list, the damage list, the guild ranking and the contribution and honour shops
// from mutated stand-in replies, then a player's taps, drags and waiting with the boss countdown running, every
// request answered with a mutated stand-in reply.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/exchange_shops.h"
#include "devserver/guild_service.h"
#include "guild/guild_fixture.h"
#include "shops/exchange/exchange_shop.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

// The stand-in's own guild answers for one account: before and after it founds a guild and opens the boss.
struct GuildWorld : fuzzsupport::StandInAccount {
  GuildWorld() {
    me->document = {{"info", {{"role", 2}, {"name", "Fuzz"}, {"level", 30}, {"cash", 5000}, {"honor", 300}}}};
  }
  json ask(const std::string& name, std::vector<std::string> items = {}) {
    std::optional<devserver::SignedForm> form = fuzzsupport::signedForm(name, std::move(items));
    if (!form) return json();
    return fuzzsupport::payloadOf(name.rfind("shop/", 0) == 0
                                      ? devserver::exchangeShopRequest(state, *me, gameData, name, *form, now)
                                      : devserver::guildRequest(state, *me, gameData, name, *form, now));
  }
  double now = 1700000000;
};

class GuildRig final : public fuzzsupport::ScreenRig<guildtest::GuildTest> {
 public:
  void end() {
    shop.reset();
    ScreenRig::end();
  }

  void run(fuzzsupport::FuzzInput& in) {
    shop = std::make_unique<ExchangeShop>();
    ExchangeShopDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.gameData = [this]() -> const GameData* { return &gameData; };
    d.shopInfo = [this](int type) { return type == kExchangeShopGuild ? &ctx().CommonShopInfo : &honourShop; };
    d.memberEntry = [this] { return ctx().myMember(); };
    shop->configure(std::move(d));
    ExchangeShop* s = shop.get();
    ctx().page.CommonCreateShopPopup = [s](int type) { s->CommonCreateShopPopup(type); };

    GuildWorld world;
    if (auto record = fuzzsupport::decodedDocument(world.ask("union/info", {"id=3"}), in)) {
      ctx().record.store(*record);
      frame->ShowNew(kTabFamily);
    }
    driver.settle(in);
    world.ask("union/create", {"name=Fuzzers"});
    world.ask("union/openboss");
    if (auto record = fuzzsupport::decodedDocument(world.ask("union/info", {"id=3"}), in)) {
      frame->ShowNew(kTabHome);
      ctx().record.store(*record);
      frame->ShowNew(kTabFamily);
      screens->members.onFamilyMember();
    }
    driver.settle(in);
    if (auto list = fuzzsupport::decodedDocument(world.ask("union/damage"), in)) screens->boss.showDamageList(*list);
    if (auto rank = fuzzsupport::decodedDocument(world.ask("union/battlerank"), in))
      screens->tab.showGuildRankList(*rank);
    if (auto goods = fuzzsupport::decodedDocument(world.ask("shop/info", {"id=4"}), in)) {
      ctx().CommonShopInfo = *goods;
      shop->CommonCreateShopPopup(kExchangeShopGuild);
    }
    if (auto goods = fuzzsupport::decodedDocument(world.ask("shop/info", {"id=2"}), in)) {
      honourShop = *goods;
      shop->CommonCreateShopPopup(kExchangeShopArena);
    }
    driver.play(in);
  }

  json honourShop;
  std::unique_ptr<ExchangeShop> shop;
};

}  // namespace

FUZZ_SCREEN_TARGET(GuildRig)
