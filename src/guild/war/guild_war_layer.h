#pragma once
// The guild war inside the guild tab. `GuildWar` (a part of the guild's screens) keeps the war record
// `UserFamilyBattleInfo`, asks for it from the guild page's war button ("union/khbattleinfo") and opens the war
// page in the frame holder `mGuildWarLayer` in place of the guild page; the tab's exit and the page's close
// control destroy the page and stop its timer.
//
// `GuildWarLayer` (layout guild/war/GuildWarLayer) is the page: its main panel in the war's phase (the guild
// ranking before the first round, else this season's bracket), the round line and the one-second countdown to
// the next round, the inspire figures, the power lines, and two more panels: last season's bracket and the war
// teams with the inspire button. Its popups (standings, histories, match reports, fight lists, rewards) stand on
// the popup layer.
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/scheduler.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "guild/war/war_rules.h"

class BattleListLayer;
class GuildContext;
class GuildWar;

class GuildWarLayer : public engine::LayoutOwner {
 public:
  GuildWarLayer(GuildWar& war, GuildContext& ctx, nlohmann::json reply);
  ~GuildWarLayer() override;

  // Loads the layout with the page as owner and fills it (`initUI`); the caller adds the root to the holder.
  std::unique_ptr<engine::Node> create();
  void initUI();
  // Stops the one-second countdown (both closing paths call it before the page goes).
  void stopCountdown();
  bool countdownRunning() const;
  // The countdown text as it stands now.
  std::string countdownText() const;

  void onClickCloseGuildWar(engine::Node& sender);
  void onClickGuidWarHelp(engine::Node& sender);
  void onCilckStandings(engine::Node& sender);
  void onClickLastStandings(engine::Node& sender);
  void onClickRewardb(engine::Node& sender);
  void onGuildTeamGroup(engine::Node& sender);
  void onClickLastZhanbao(engine::Node& sender);
  void onClickGoBackToGuid(engine::Node& sender);
  void onCilckChooseGroup(engine::Node& sender);
  void onClickGuwu(engine::Node& sender);
  void onCloseGuildWarGroupManagerLayer(engine::Node& sender);

  // The teams panel: buttons 1..3 enabled but k; the lists rebuilt and list k shown.
  void ChooseGroup(int k);
  std::array<std::vector<nlohmann::json>, 3> getGuildTeams() const;
  void showGroupManagerLayer(int k, const std::vector<nlohmann::json>& list);
  // Sends the move of the button's member (its name) to `target`.
  void gotoTeam(int target, engine::Button& button);
  // Applies a move reply {from, pid, team} to the guild record; the members of team `from` after it (none when
  // the reply lacks a member or a team to go to, which then changes nothing, or does not say `from`).
  std::vector<nlohmann::json> teamChange(const nlohmann::json& data);
  // After a move: the list of the team the member left (the team on show when the reply does not say).
  void showMovedTeam(const guildwar::TeamMoveResult& move);
  void SetInspireLabels(int n);
  // The brackets' slots take touches inside their scroll views as they now stand (after the page is placed).
  void clipBrackets();

  engine::Node* mGuildWarLayer = nullptr;  // the page's main panel
  engine::Node* LastbattlefieldLayer = nullptr;
  engine::Node* mGuildWarGroupManagerLayer = nullptr;
  engine::Node* layer_paiming_title = nullptr;
  engine::Node* scrollLayer = nullptr;
  engine::Node* scrollLayerLast = nullptr;
  engine::Node* mWarTeamLayer = nullptr;
  engine::Label* lbTitleGuildWar = nullptr;
  engine::Label* lbGuildHomeRank = nullptr;
  engine::Label* lbGuildHomeName = nullptr;
  engine::Label* lbGuildHomePower = nullptr;
  engine::Label* mCostDes = nullptr;
  engine::Label* mMyExtandDes = nullptr;
  engine::Label* lbTitleGuildWar02 = nullptr;
  engine::Label* mNextWarTime11 = nullptr;
  engine::Label* lbTitleGuildWarTeamManage = nullptr;
  engine::Label* mNextWarTime = nullptr;
  engine::Label* mNextWarShengTime = nullptr;
  engine::Label* lbGuHit = nullptr;
  engine::Label* lbGuHp = nullptr;
  engine::Label* lbGuNum = nullptr;
  engine::Label* mGuildTeamNameTitle = nullptr;
  std::array<engine::Button*, 3> btChooseGroup{};
  engine::Button* btStandings = nullptr;
  engine::Button* btLastStandings = nullptr;
  engine::Button* btRewardb = nullptr;
  engine::Button* mBtnGroup = nullptr;
  engine::Button* btShangjieZhanbao = nullptr;
  engine::Button* btGuWu = nullptr;

 private:
  nlohmann::json& info();
  void fillPhase();
  void updateCountdown();
  engine::ScrollView* placeBracket(engine::Node& area, const nlohmann::json& matrix,
                                   std::unique_ptr<BattleListLayer>& into);
  void openReport(const nlohmann::json& match);
  // Whether the page's nodes still stand: the object outlives them until the next opening makes a new page.
  bool standing() const;
  // A move the server refused (the war has begun): a popup whose OK leads home.
  void refuseTeamMove();

  GuildWar& war_;
  GuildContext& ctx_;
  int shownTeam_ = 1;  // the team whose list the teams panel shows
  nlohmann::json jsonDataTable_;
  engine::WeakHandle<engine::Node> root_;
  engine::TimerId timer_ = 0;
  std::unique_ptr<BattleListLayer> bracket_;
  std::unique_ptr<BattleListLayer> lastBracket_;
  engine::WeakHandle<engine::ScrollView> bracketView_;
  engine::WeakHandle<engine::ScrollView> lastBracketView_;
  engine::Lifetime life_;
};

class GuildWar {
 public:
  explicit GuildWar(GuildContext& ctx) : ctx_(ctx) {}
  GuildWar(const GuildWar&) = delete;
  GuildWar& operator=(const GuildWar&) = delete;

  // None until the first opening; the page and the inspire work on it.
  nlohmann::json UserFamilyBattleInfo;
  // The page made last (`guildWarLayer`); null before the first opening.
  std::unique_ptr<GuildWarLayer> guildWarLayer;

  // `onGuildWar`: the guild page's war button.
  void onGuildWar();
  // `initGuildWar` with the reply's data: a closed war is only a note; else the page opens.
  void initGuildWar(const nlohmann::json& data);
  // `onCloseGuildWar`: the guild page back, the page destroyed.
  void onCloseGuildWar();
  // The tab's exit: an open page stops its timer and goes.
  void exitTab();
  bool pageOpen() const;
  // What the page's replies change, applied whether or not the page still stands: a member's team in the guild
  // record, and the guild's inspire count with its price.
  void moveMember(const guildwar::TeamMoveResult& move);
  void inspired(const std::string& guildId, const guildwar::InspireResult& result);
  // The members of a team (1..3) in the member list's order, at most the lists' row cap.
  std::vector<nlohmann::json> teamMembers(int team) const;
  engine::LifetimeToken token() const { return life_.token(); }

 private:
  GuildContext& ctx_;
  engine::Lifetime life_;
};
