// The guild war under server data: the guild page of a founded guild, then the war page opened from mutated
// stand-in war records of a season's sign-up round, its first rounds and its finished bracket, the teams panel,
// the standings of this and the last season, a mutated team move and the reward list from a mutated reply, then
// a player's taps, drags and waiting with the page's countdown running, every request answered with a mutated
// stand-in reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/guild_service.h"
#include "devserver/guild_war_service.h"
#include "devserver/signed_form.h"
#include "guild/war/war_fixture.h"
#include "guild/war/war_rewards.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace {

using nlohmann::json;

// The stand-in's guild and war for one account that founds a guild.
struct WarWorld {
  WarWorld() {
    std::string error;
    data = devserver::GameDataIndex::fromResources(fuzzsupport::sourcePath("resources"), &error);
    devserver::Account& account = state.create("fuzz-device", 7);
    account.document = {{"info", {{"role", 2}, {"name", "Fuzz"}, {"level", 30}, {"cash", 5000}}}};
    me = &account;
    ask("union/create", {"name=Fuzzers"});
  }
  json ask(const std::string& name, std::vector<std::string> items = {}) {
    std::optional<devserver::SignedForm> form =
        devserver::parseSignedBody(devserver::buildSignedBody("k", name, std::move(items)));
    if (!form) return json();
    json reply = devserver::isGuildWarRequest(name) ? devserver::guildWarRequest(state, *me, name, *form, now)
                                                    : devserver::guildRequest(state, *me, data, name, *form, now);
    return reply.value("data", json());
  }
  devserver::DevState state;
  devserver::GameDataIndex data;
  devserver::Account* me = nullptr;
  double now = 1700000000;
};

class WarRig final : public guildwartest::WarTest {
 public:
  void begin() { SetUp(); }
  void end() {
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    TearDown();
  }
  void TestBody() override {}

  void open(const json& record) {
    frame->ShowNew(kTabHome);
    ctx().record.store(record);
    frame->ShowNew(kTabFamily);
  }

  void run(FuzzedDataProvider& in) {
    fuzzsupport::StandInServers servers(fuzzsupport::StandInServers::Replies::Fixtures);
    rig.path->USER_TOKEN = "fuzz-token";
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    WarWorld world;
    if (auto record = fuzzsupport::decodedMutation(world.ask("union/info", {"id=3"}), in)) open(*record);
    // The sign-up round, the first and second rounds, the finished bracket with the next season's last season.
    for (double later : {0.0, 600.0, 1200.0, 3000.0}) {
      world.now += later;
      auto war = fuzzsupport::decodedMutation(world.ask("union/khbattleinfo"), in);
      if (!war) continue;
      screens->war.initGuildWar(*war);
      if (GuildWarLayer* page = screens->war.guildWarLayer.get(); page && screens->war.pageOpen()) {
        page->ChooseGroup(1 + in.ConsumeIntegralInRange<int>(0, 2));
        if (auto moved = fuzzsupport::decodedMutation(json{{"from", 1}, {"pid", 7}, {"team", 2}}, in))
          page->teamChange(*moved);
        driver.settle(in);
      }
    }
    if (auto awards = fuzzsupport::decodedMutation(world.ask("union/khubaward"), in))
      showWarRewards(ctx(), jsonx::arrayOrEmpty(*awards, "awards"));
    driver.play(in);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::initResourceTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::runScreenInput<WarRig>(data, size);
}
