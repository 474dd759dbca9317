// The battle subsystem's arena tab, rankings and battle settings under server data: the frame built on the
// stand-in's new account, then the arena tab drawn from a mutated "arena/info" record, the arena list, the
// ranking home and a ranking list drawn from mutated stand-in replies, the settings popup on a mutated setting
// list, then a player's taps, drags and waiting, every request answered with a mutated stand-in reply.
#include <memory>
#include <string>

#include "battle/arena/arena_layer.h"
#include "battle/rankings/rank_home.h"
#include "battle/settings/battle_setting.h"
#include "devserver/arena_ladder.h"
#include "support/screen_rig.h"
#include "support/stand_in_account.h"
#include "ui/frame/frame_fixture.h"

namespace {

using nlohmann::json;

class ArenaRig final : public fuzzsupport::ScreenRig<frametest::FrameTest> {
 public:
  void end() {
    arena.reset();
    ScreenRig::end();
  }

  void run(fuzzsupport::FuzzInput& in) {
    setDocument(servers.newPlayerReply());
    addRootLayers();
    frame->seams.BagLayerEnter = {};
    frame->seams.GameEnteringFinish = {};
    arena = std::make_unique<ArenaLayer>();
    ArenaDeps d;
    d.userInfo = [this] { return userInfo.get(); };
    d.userAttr = [this] { return userAttr.get(); };
    d.lan = [this]() -> const MultiLanTables* { return &lan; };
    d.targets = [this]() -> BattleTargets* { return &targets; };
    d.ShowNew = [this](int tab) { frame->ShowNew(tab); };
    d.frameNode = [this](const std::string& name) { return frame->node(name); };
    arena->configure(std::move(d));
    ArenaLayer* a = arena.get();
    frame->seams.ArenaEnter = [a] { a->ArenaEnter(); };
    RankingsDeps r;
    r.onArenaList = [a] { a->onArenaList(); };
    lists.configure(std::move(r));
    BattleSettingDeps s;
    s.userSelfInfo = [this] { return userInfo->userSelfInfo(); };
    setting.configure(std::move(s));
    build();

    // The stand-in's own answers of the arena and the rankings for an account that never fought.
    fuzzsupport::StandInAccount ladder;
    ladder.me->document = {{"info", {{"role", 2}, {"name", "Fuzz"}, {"level", 12}}}};
    ladder.me->arenaNum = 3;
    if (auto record = fuzzsupport::decodedDocument(devserver::arenaInfoData(ladder.state, *ladder.me), in)) {
      arena->UserArenaInfo() = *record;
      frame->ShowNew(kTabArena);
    }
    driver.settle(in);
    if (auto list = fuzzsupport::decodedDocument(devserver::arenaRankList(ladder.state), in))
      arena->showArenaList(*list);
    if (auto home = fuzzsupport::decodedDocument(devserver::rankListData(ladder.state), in)) lists.totleList(*home);
    if (auto list = fuzzsupport::decodedDocument(devserver::rankInfoData(in.steps().ConsumeIntegralInRange(1, 4)), in))
      lists.roleList(*list, in.steps().ConsumeIntegralInRange(0, 7));
    if (auto ids = fuzzsupport::decodedDocument(json::array({101, 201}), in)) {
      if (json* self = userInfo->userSelfInfo()) (*self)["setting"] = *ids;
      setting.BattleSettingEnter();
    }
    driver.play(in);
  }

  BattleTargets targets;
  std::unique_ptr<ArenaLayer> arena;
  GameListLayer lists;
  BattleSetting setting;
};

}  // namespace

FUZZ_SCREEN_TARGET(ArenaRig)
