/*
 * Makes the exchange shop part of a run and connects it to the two places that open it, the arena
 * and the guild. The shop gets callbacks instead of data pointers, so each use looks up the
 * current arena or guild and copes with its absence. The open slots go the other way and hold a
 * plain pointer to the shop part.
 */
#include "shops/exchange/exchange_builders.h"

#include "battle/arena/arena_layer.h"
#include "core/data/constants.h"
#include "core/run.h"
#include "core/start/sound.h"
#include "guild/guild_builders.h"
#include "guild/home/guild_context.h"
#include "shops/exchange/exchange_shop.h"

using nlohmann::json;

namespace {

constexpr const char* kShops = "shops";

void buildExchangeShop(Run& run) {
  Run* r = &run;
  ExchangeShop& shop = run.part<ExchangeShop>();
  ExchangeShopDeps d;
  d.setView(RunView::of(run));
  // A type other than the arena's is looked up in the guild. A null result keeps the popup from
  // opening.
  d.shopInfo = [r](int shopType) -> json* {
    if (shopType == kExchangeShopArena) {
      ArenaLayer* arena = r->findPart<ArenaLayer>();
      return arena ? &arena->CommonShopInfo : nullptr;
    }
    GuildContext* guild = currentGuildContext(*r);
    return guild ? &guild->CommonShopInfo : nullptr;
  };
  d.memberEntry = [r]() -> json* {
    GuildContext* guild = currentGuildContext(*r);
    return guild ? guild->myMember() : nullptr;
  };
  d.CommonHonorNeed = [r](std::optional<double> cost) { r->constants().CommonHonorNeed(cost); };
  d.CommonContributionNeed = [r](std::optional<double> cost) { r->constants().CommonContributionNeed(cost); };
  d.playEffect = [r](const std::string& path) { r->sound().playEffect(path); };
  shop.configure(std::move(d));
  ExchangeShop* s = &shop;
  // Filled once, at build time: an arena or guild that does not exist yet gets no slot, which is
  // why their builders must run first.
  if (ArenaLayer* arena = run.findPart<ArenaLayer>())
    arena->CommonCreateShopPopup.fill(kShops, [s](int shopType) { s->CommonCreateShopPopup(shopType); });
  if (GuildContext* guild = currentGuildContext(run))
    guild->page.CommonCreateShopPopup = [s](int shopType) { s->CommonCreateShopPopup(shopType); };
}

}  // namespace

void addExchangeShopBuilders(RunBuilders& builders) { builders.screens.push_back(buildExchangeShop); }
