// The battle subsystem's PvP tab under server data: the hub, the group raid view drawn from a mutated
// "group/info" record (its roster too), the raid's round list and a round report from a mutated "group/log",
// the companion clash drawn from a mutated "herogroup/info" record with a mutated fight report, the countdowns
// run on, then a player's taps, drags and waiting, every request answered with a mutated stand-in reply.
#include <string>
#include <vector>

#include "battle/pvp/pvp_fixture.h"
#include "devserver/pvp_service.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"

namespace {

using nlohmann::json;

// The stand-in's own raid and clash answers for an account that leads a raid team: its record, the log of a
// raid that has started, the clash record and one fight's report. They are asked without game data.
struct StandInPvp : fuzzsupport::StandInAccount {
  StandInPvp() : StandInAccount(noGameData) {
    me->document = {{"info", {{"role", 2}, {"name", "Fuzz"}, {"level", 32}, {"cash", 500}, {"vip", 3}}},
                    {"hero", json::array({{{"id", 11}}})}};
  }
  json data(const std::string& iface, std::vector<devserver::FormItem> items = {}) {
    return fuzzsupport::payloadOf(
        devserver::pvpReply(*me, gameData, iface, fuzzsupport::formOf(std::move(items)), now, json::array()));
  }
  static inline const devserver::GameDataIndex noGameData{};
  double now = 1700000000;
};

class PvpRig final : public fuzzsupport::ScreenRig<pvptest::PvpTest> {
 public:
  void run(fuzzsupport::FuzzInput& in) {
    addRootLayers();
    StandInPvp pvp;
    pvp.data("group/info");
    const json led = pvp.data("group/create");
    frame->ShowNew(kTabPvp);
    if (auto record = fuzzsupport::decodedDocument(led.value("info", json()), in)) {
      raid->UserGroupInfo = *record;
      frame->ShowNew(kTabGroup);
      if (in.steps().ConsumeBool()) raid->onGroupTeam(*raid->mGroupButtonTeam);
    }
    driver.settle(in);
    tickDown(in.steps().ConsumeIntegralInRange(0, 700));
    pvp.now += devserver::kRaidSignUpSeconds;
    pvp.data("mail/info");
    const json log = pvp.data("group/log", {{"logid", "1"}, {"match", "1"}});
    if (auto shown = fuzzsupport::decodedDocument(log.value("log", json()), in)) reports->ShowGroupBattleResult(*shown);
    driver.settle(in);
    if (auto record = fuzzsupport::decodedDocument(pvp.data("herogroup/info"), in)) {
      team->UserTeamInfo = *record;
      frame->ShowNew(kTabPvp);
      hub->backToHub();
      frame->ShowNew(kTabTeam);
    }
    const json fight = pvp.data("herogroup/fight", {{"idx", "1"}});
    if (auto report = fuzzsupport::decodedDocument(fight.value("log", json()), in)) reports->ShowGroupFight(*report);
    tickDown(in.steps().ConsumeIntegralInRange(0, 120));
    driver.play(in);
  }
};

}  // namespace

FUZZ_SCREEN_TARGET(PvpRig)
