// The battle subsystem's PvP tab under server data: the hub, the group raid view drawn from a mutated
// "group/info" record (its roster too), the raid's round list and a round report from a mutated "group/log",
// the companion clash drawn from a mutated "herogroup/info" record with a mutated fight report, the countdowns
// run on, then a player's taps, drags and waiting, every request answered with a mutated stand-in reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "battle/pvp/pvp_fixture.h"
#include "devserver/dev_state.h"
#include "devserver/game_data_index.h"
#include "devserver/pvp_service.h"
#include "support/reply_mutation.h"
#include "support/screen_driver.h"
#include "support/stand_in.h"

namespace {

using nlohmann::json;

// The stand-in's own raid and clash answers for an account that leads a raid team: its record, the log of a
// raid that has started, the clash record and one fight's report.
struct StandInPvp {
  StandInPvp() {
    devserver::Account& account = state.create("fuzz-device", 7);
    account.document = {{"info", {{"role", 2}, {"name", "Fuzz"}, {"level", 32}, {"cash", 500}, {"vip", 3}}},
                        {"hero", json::array({{{"id", 11}}})}};
    me = &account;
  }
  json data(const std::string& iface, std::vector<devserver::FormItem> items = {}) {
    devserver::SignedForm form;
    form.items = std::move(items);
    auto reply = devserver::pvpReply(*me, index, iface, form, now, json::array());
    return reply ? reply->value("data", json()) : json();
  }
  devserver::DevState state;
  devserver::GameDataIndex index;
  devserver::Account* me = nullptr;
  double now = 1700000000;
};

class PvpRig final : public pvptest::PvpTest {
 public:
  void begin() { SetUp(); }
  void end() {
    errors.clear();  // a step abandoned behind the error boundary is the boundary working, not a finding
    TearDown();
  }
  void TestBody() override {}

  void run(FuzzedDataProvider& in) {
    fuzzsupport::StandInServers servers(fuzzsupport::StandInServers::Replies::Fixtures);
    rig.path->USER_TOKEN = "fuzz-token";
    addRootLayers();
    fuzzsupport::ScreenDriver driver(clock, rig.transport, servers);
    StandInPvp pvp;
    pvp.data("group/info");
    const json led = pvp.data("group/create");
    frame->ShowNew(kTabPvp);
    if (auto record = fuzzsupport::decodedMutation(led.value("info", json()), in)) {
      raid->UserGroupInfo = *record;
      frame->ShowNew(kTabGroup);
      if (in.ConsumeBool()) raid->onGroupTeam(*raid->mGroupButtonTeam);
    }
    driver.settle(in);
    tickDown(in.ConsumeIntegralInRange(0, 700));
    pvp.now += devserver::kRaidSignUpSeconds;
    pvp.data("mail/info");
    const json log = pvp.data("group/log", {{"logid", "1"}, {"match", "1"}});
    if (auto shown = fuzzsupport::decodedMutation(log.value("log", json()), in)) reports->ShowGroupBattleResult(*shown);
    driver.settle(in);
    if (auto record = fuzzsupport::decodedMutation(pvp.data("herogroup/info"), in)) {
      team->UserTeamInfo = *record;
      frame->ShowNew(kTabPvp);
      hub->backToHub();
      frame->ShowNew(kTabTeam);
    }
    const json fight = pvp.data("herogroup/fight", {{"idx", "1"}});
    if (auto report = fuzzsupport::decodedMutation(fight.value("log", json()), in)) reports->ShowGroupFight(*report);
    tickDown(in.ConsumeIntegralInRange(0, 120));
    driver.play(in);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::initResourceTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzsupport::runScreenInput<PvpRig>(data, size);
}
