// The guild war under server data: the guild page of a founded guild, then the war page opened from mutated
// stand-in war records of a season's sign-up round, its first rounds and its finished bracket, the teams panel,
// the standings of this and the last season, a mutated team move and the reward list from a mutated reply, then
// a player's taps, drags and waiting with the page's countdown running, every request answered with a mutated
// stand-in reply.
#include <optional>
#include <string>
#include <vector>

#include "devserver/guild_service.h"
#include "devserver/guild_war_service.h"
#include "guild/war/war_fixture.h"
#include "guild/war/war_rewards.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

// The stand-in's guild and war for one account that founds a guild.
struct WarWorld : fuzzsupport::StandInAccount {
  WarWorld() {
    me->document = {{"info", {{"role", 2}, {"name", "Fuzz"}, {"level", 30}, {"cash", 5000}}}};
    ask("union/create", {"name=Fuzzers"});
  }
  json ask(const std::string& name, std::vector<std::string> items = {}) {
    std::optional<devserver::SignedForm> form = fuzzsupport::signedForm(name, std::move(items));
    if (!form) return json();
    return fuzzsupport::payloadOf(devserver::isGuildWarRequest(name)
                                      ? devserver::guildWarRequest(state, *me, name, *form, now)
                                      : devserver::guildRequest(state, *me, gameData, name, *form, now));
  }
  double now = 1700000000;
};

class WarRig final : public fuzzsupport::ScreenRig<guildwartest::WarTest> {
 public:
  void open(const json& record) {
    frame->ShowNew(kTabHome);
    ctx().record.store(record);
    frame->ShowNew(kTabFamily);
  }

  void run(fuzzsupport::FuzzInput& in) {
    WarWorld world;
    if (auto record = fuzzsupport::decodedDocument(world.ask("union/info", {"id=3"}), in)) open(*record);
    // The sign-up round, the first and second rounds, the finished bracket with the next season's last season.
    for (double later : {0.0, 600.0, 1200.0, 3000.0}) {
      world.now += later;
      auto war = fuzzsupport::decodedDocument(world.ask("union/khbattleinfo"), in);
      if (!war) continue;
      screens->war.initGuildWar(*war);
      if (GuildWarLayer* page = screens->war.guildWarLayer.get(); page && screens->war.pageOpen()) {
        page->ChooseGroup(1 + in.steps().ConsumeIntegralInRange<int>(0, 2));
        if (auto moved = fuzzsupport::decodedDocument(json{{"from", 1}, {"pid", 7}, {"team", 2}}, in))
          page->teamChange(*moved);
        driver.settle(in);
      }
    }
    if (auto awards = fuzzsupport::decodedDocument(world.ask("union/khubaward"), in))
      showWarRewards(ctx(), jsonx::arrayOrEmpty(*awards, "awards"));
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(WarRig)
