/*
 * Runs the guild war page: one class fetches and keeps the war data and opens or closes the page,
 * the other fills the layout and answers its buttons. A reply is stored first and the page is
 * built from that stored record, which it keeps reading through info(). Team moves and inspire
 * purchases go to the server, then change the shared records, and last the visible list or labels
 * if the page still stands. Closing removes the nodes but leaves the page object in place until
 * the next opening, so a reply has to check both the object's token and standing() before it
 * touches a node.
 */
#include "guild/war/guild_war_layer.h"

#include <algorithm>
#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/widgets/scroll_view.h"
#include "guild/home/guild_context.h"
#include "guild/war/battle_list_layer.h"
#include "guild/war/war_list_popup.h"
#include "guild/war/war_match_report.h"
#include "guild/war/war_rewards.h"
#include "guild/war/war_rules.h"
#include "guild/war/war_team_cell.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/time_down.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// The open page is the holder's child with this tag.
constexpr int kPageTag = 1;
// The tab that ShowNew is asked for once the player confirms the popup of a refused team move.
constexpr int kHomeTab = 1;

std::string text(const GuildContext& ctx, const std::string& key) { return ctx.text(key); }

}  // namespace

// Binding has to be done before create loads the layout, since the loader resolves its names
// through what is registered here.
GuildWarLayer::GuildWarLayer(GuildWar& war, GuildContext& ctx, json reply)
    : war_(war), ctx_(ctx), jsonDataTable_(std::move(reply)) {
  bindMember("mGuildWarLayer", mGuildWarLayer);
  bindMember("LastbattlefieldLayer", LastbattlefieldLayer);
  bindMember("mGuildWarGroupManagerLayer", mGuildWarGroupManagerLayer);
  bindMember("layer_paiming_title", layer_paiming_title);
  bindMember("scrollLayer", scrollLayer);
  bindMember("scrollLayerLast", scrollLayerLast);
  bindMember("mWarTeamLayer", mWarTeamLayer);
  bindMember("lbTitleGuildWar", lbTitleGuildWar);
  bindMember("lbGuildHomeRank", lbGuildHomeRank);
  bindMember("lbGuildHomeName", lbGuildHomeName);
  bindMember("lbGuildHomePower", lbGuildHomePower);
  bindMember("mCostDes", mCostDes);
  bindMember("mMyExtandDes", mMyExtandDes);
  bindMember("lbTitleGuildWar02", lbTitleGuildWar02);
  bindMember("mNextWarTime11", mNextWarTime11);
  bindMember("lbTitleGuildWarTeamManage", lbTitleGuildWarTeamManage);
  bindMember("mNextWarTime", mNextWarTime);
  bindMember("mNextWarShengTime", mNextWarShengTime);
  bindMember("lbGuHit", lbGuHit);
  bindMember("lbGuHp", lbGuHp);
  bindMember("lbGuNum", lbGuNum);
  bindMember("mGuildTeamNameTitle", mGuildTeamNameTitle);
  for (int i = 1; i <= 3; ++i) bindMember("btChooseGroup" + std::to_string(i), btChooseGroup[static_cast<size_t>(i - 1)]);
  bindMember("btStandings", btStandings);
  bindMember("btLastStandings", btLastStandings);
  bindMember("btRewardb", btRewardb);
  bindMember("mBtnGroup", mBtnGroup);
  bindMember("btShangjieZhanbao", btShangjieZhanbao);
  bindMember("btGuWu", btGuWu);
  bindHandler("onClickCloseGuildWar", &GuildWarLayer::onClickCloseGuildWar);
  bindHandler("onClickGuidWarHelp", &GuildWarLayer::onClickGuidWarHelp);
  bindHandler("onCilckStandings", &GuildWarLayer::onCilckStandings);
  bindHandler("onClickLastStandings", &GuildWarLayer::onClickLastStandings);
  bindHandler("onClickRewardb", &GuildWarLayer::onClickRewardb);
  bindHandler("onGuildTeamGroup", &GuildWarLayer::onGuildTeamGroup);
  bindHandler("onClickLastZhanbao", &GuildWarLayer::onClickLastZhanbao);
  bindHandler("onClickGoBackToGuid", &GuildWarLayer::onClickGoBackToGuid);
  bindHandler("onCilckChooseGroup", &GuildWarLayer::onCilckChooseGroup);
  bindHandler("onClickGuwu", &GuildWarLayer::onClickGuwu);
  bindHandler("onCloseGuildWarGroupManagerLayer", &GuildWarLayer::onCloseGuildWarGroupManagerLayer);
  addHandler("onCloseGuildWarReport", [](engine::Node&) {});
}

// The scheduled callback captures this, so the timer must be gone before the object is.
GuildWarLayer::~GuildWarLayer() { stopCountdown(); }

// Returns the live "info" object of the war record, not a copy. A record or an "info" that is not
// an object is replaced in place by an empty one, so callers can read fields without checking, but
// even a read may write to the record. The reference must not be held across a new assignment of
// UserFamilyBattleInfo.
json& GuildWarLayer::info() {
  json& data = war_.UserFamilyBattleInfo;
  if (!data.is_object()) data = json::object();
  json& i = data["info"];
  if (!i.is_object()) i = json::object();
  return i;
}

std::unique_ptr<engine::Node> GuildWarLayer::create() {
  engine::SpriteFrameCache::instance().loadSheet("Guild");
  engine::SpriteFrameCache::instance().loadSheet("GuildWar");
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  engine::SpriteFrameCache::instance().loadSheet("MainFrame");
  engine::LayoutResult layout = engine::loadLayout("guild/war/GuildWarLayer", *this);
  // Taken before initUI, which hangs the countdown on this root, and kept weak because ownership
  // of the tree goes to the caller.
  root_ = engine::WeakHandle<engine::Node>(layout.root.get());
  initUI();
  return std::move(layout.root);
}

void GuildWarLayer::initUI() {
  mGuildWarLayer->setVisible(true);
  LastbattlefieldLayer->setVisible(false);
  mGuildWarGroupManagerLayer->setVisible(false);
  const json& data = war_.UserFamilyBattleInfo;
  lbTitleGuildWar->setString(ctx_.khText("lbTitleGuildWar"));
  lbGuildHomeRank->setString(text(ctx_, "guild_war_zhuye_desc6"));
  lbGuildHomeName->setString(text(ctx_, "guild_war_zhuye_desc7"));
  lbGuildHomePower->setString(text(ctx_, "guild_war_zhuye_desc8"));
  mCostDes->setString(text(ctx_, "guild_war_zhuye_desc9") +
                      jsonx::textOrNumber(jsonx::objectOrEmpty(data, "my_union"), "total_power"));
  // The enemy guild's power is read and shown only during a battle; otherwise its label is hidden.
  const bool inBattle = jsonx::numberOr(data, "is_in_battle", 0) != 0;
  mMyExtandDes->setVisible(inBattle);
  if (inBattle)
    mMyExtandDes->setString(text(ctx_, "guild_war_zhuye_desc10") +
                            jsonx::textOrNumber(jsonx::objectOrEmpty(data, "enemy_union"), "total_power"));
  lbTitleGuildWar02->setString(ctx_.khText("title_shangjiezhanbao"));
  mNextWarTime11->setString(text(ctx_, "guild_war_shanjie_zhanbao_desc"));
  lbTitleGuildWarTeamManage->setString(ctx_.khText("lbTitleTeamSettting"));
  using State = engine::Button::State;
  btStandings->setTitle(State::Normal, text(ctx_, "guild_war_zhuye_button1"));
  btLastStandings->setTitle(State::Normal, text(ctx_, "guild_war_zhuye_button2"));
  btRewardb->setTitle(State::Normal, text(ctx_, "guild_war_zhuye_button3"));
  mBtnGroup->setTitle(State::Normal, text(ctx_, "guild_war_zhuye_button4"));
  btShangjieZhanbao->setTitle(State::Normal, text(ctx_, "guild_war_shanjie_zhanbao_button"));
  for (int i = 1; i <= 3; ++i)
    btChooseGroup[static_cast<size_t>(i - 1)]->setTitle(State::Normal,
                                                         text(ctx_, "guild_war_zhenxing_" + std::to_string(i)));
  btGuWu->setTitle(State::Normal, text(ctx_, "guild_war_zhenxing_4"));
  fillPhase();
  const json& i = info();
  const std::string next = jsonx::textOr(i, "next_date");
  // The phase number completes the text key: current_battle 3 picks guild_war_zhuye_desc3.
  mNextWarTime->setString(text(ctx_, "guild_war_zhuye_desc" + jsonx::textOrNumber(i, "current_battle")) +
                          guildwar::shortWarDate(next));
  // The first update fills the label at once instead of after a second. Stopping before scheduling
  // keeps a repeated call from leaving two timers running, of which only the last id would be
  // known.
  updateCountdown();
  stopCountdown();
  if (engine::Node* root = root_.get())
    timer_ = engine::director().scheduler().schedule([this](float) { updateCountdown(); }, root, 1.0f);
  const json* guild = ctx_.record.info();
  const json* guildId = guild ? jsonx::member(*guild, "id") : nullptr;
  // A guild without an id is passed as a null value, so the lookup gets an argument in either
  // case.
  SetInspireLabels(guildwar::inspireCount(data, guildId ? *guildId : json()));
}

// Fills the main scroll area for the current phase: a ranked guild list in the ranking phase, the
// bracket in the others.
void GuildWarLayer::fillPhase() {
  const json& i = info();
  const int phase = jsonx::integerOr<int>(i, "current_battle", 0);
  // The nodes go before the bracket object, because their buttons call handlers that live in it.
  scrollLayer->removeAllChildren();
  bracket_.reset();
  if (phase == guildwar::kRankingPhase) {
    layer_paiming_title->setVisible(true);
    const json& list = jsonx::arrayOrEmpty(war_.UserFamilyBattleInfo, "unionList");
    const json& lastPos = jsonx::objectOrEmpty(i, "last_pos");
    const engine::Size area = scrollLayer->getContentSize();
    // The height and the loop both use the capped row count, so entries beyond kMaxListRows leave
    // no gap.
    const size_t rows = std::min(list.size(), guildwar::kMaxListRows);
    const float height = guildwar::kListRowHeight * static_cast<float>(rows);
    auto content = std::make_unique<engine::Node>();
    content->setContentSize({area.width, height});
    for (size_t k = 1; k <= rows; ++k) {
      const json& entry = list[k - 1];
      const std::string id = jsonx::textOrNumber(entry, "id");
      // last_pos is keyed by guild id; a guild without an id or without an entry there gets code
      // 0.
      const int64_t code = id.empty() ? 0 : jsonx::integerOr<int64_t>(lastPos, id, 0);
      auto row = makeGuildWarCell(ctx_, static_cast<int>(k), jsonx::textOrNumber(entry, "name"),
                                  jsonx::textOrNumber(entry, "total_power"), code);
      // Offsets grow upward, so rank 1 gets the highest one: with 5 rows it sits at 4 row heights
      // and rank 5 at 0.
      row->setPosition(
          {(area.width - row->getContentSize().width) / 2, guildwar::kListRowHeight * static_cast<float>(rows - k)});
      content->addChild(std::move(row));
    }
    // The offset lines the top of the content up with the top of the area: an area of 400 and a
    // content of 1000 give -600, a content of 300 gives 100. Scrolling is switched on only when
    // the content is the taller one.
    engine::ScrollView* view =
        CreateScrollViewByFather(*scrollLayer, std::move(content), engine::Vec2(0, area.height - height));
    if (view) view->setTouchEnabled(height > area.height);
    return;
  }
  layer_paiming_title->setVisible(false);
  bracketView_ = engine::WeakHandle<engine::ScrollView>(placeBracket(*scrollLayer, jsonx::objectOrEmpty(i, "matrix"), bracket_));
}

// Builds a scroll view in `area` with a bracket inside. The bracket object is handed over through
// `into`, and the returned view belongs to the node tree, so callers keep it by weak handle.
// Without a scroll view it returns null and leaves `into` as it was.
engine::ScrollView* GuildWarLayer::placeBracket(engine::Node& area, const json& matrix,
                                                std::unique_ptr<BattleListLayer>& into) {
  const engine::Size size = BattleListLayer::getCellSize(ctx_);
  const engine::Size view = area.getContentSize();
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({view.width, size.height});
  // The pointer is taken before the content is moved into the scroll view, because the bracket can
  // be added only later: creating it needs the rectangle of the finished view.
  engine::Node* host = content.get();
  engine::ScrollView* scroll =
      CreateScrollViewByFather(area, std::move(content), engine::Vec2(0, view.height - size.height));
  if (!scroll) return nullptr;
  scroll->setTouchEnabled(size.height > view.height);
  engine::LifetimeToken alive = life_.token();
  // The callback is passed on to match rows in the history popup, so it tests the token before it
  // uses this.
  into = std::make_unique<BattleListLayer>(ctx_, [this, alive](const json& match) {
    if (alive) openReport(match);
  });
  std::unique_ptr<engine::Node> bracket = into->create(matrix, CommonScrollViewRect(*scroll));
  // The scaled width is what shows on screen, so it is used for centring: 580 at scale 0.945 is
  // about 548, which leaves 26 on each side of a 600 wide view.
  const float width = bracket->getContentSize().width * bracket->getScaleX();
  bracket->setPosition({(view.width - width) / 2, 0});
  host->addChild(std::move(bracket));
  return scroll;
}

// Renews the touch rectangles from where the scroll views stand now. A view that is gone took the
// bracket's buttons with it, so its weak handle is checked before the bracket's raw button
// pointers are used.
void GuildWarLayer::clipBrackets() {
  if (bracket_ && bracketView_.get()) bracket_->setVisibleRect(CommonScrollViewRect(*bracketView_.get()));
  if (lastBracket_ && lastBracketView_.get())
    lastBracket_->setVisibleRect(CommonScrollViewRect(*lastBracketView_.get()));
}

void GuildWarLayer::openReport(const json& match) { showMatchReport(ctx_, match); }

std::string GuildWarLayer::countdownText() const { return mNextWarShengTime ? mNextWarShengTime->getString() : ""; }

// Rewrites the countdown label from the stored next_date and the server clock. A date that cannot
// be parsed or a missing clock counts as 0 seconds left. With 93784 seconds left the label reads 1
// day, 2 hours, 3 minutes and 4 seconds.
void GuildWarLayer::updateCountdown() {
  if (!mNextWarShengTime) return;
  TimeDown* clock = ctx_.deps.timeDown ? ctx_.deps.timeDown() : nullptr;
  const std::optional<double> target = guildwar::parseWarDate(jsonx::textOr(info(), "next_date"));
  const double left = target && clock ? *target - clock->serverTimeZone() : 0;
  const guildwar::Dhms t = guildwar::splitSeconds(left);
  mNextWarShengTime->setString(text(ctx_, "guild_war_zhuye_desc11") + std::to_string(t.days) + " " +
                               text(ctx_, "lan_day") + " " + std::to_string(t.hours) + " " + text(ctx_, "lan_hour") +
                               " " + std::to_string(t.minutes) + " " + text(ctx_, "lan_minute") + " " +
                               std::to_string(t.seconds) + " " + text(ctx_, "lan_second"));
}

// Resetting the id to 0 makes repeated calls harmless, which matters because closing, leaving the
// tab and the destructor can all call this for the same page.
void GuildWarLayer::stopCountdown() {
  if (timer_ != 0) engine::director().scheduler().unschedule(timer_);
  timer_ = 0;
}

// The scheduler is asked as well, since a stored id alone does not show that the timer is still
// scheduled there.
bool GuildWarLayer::countdownRunning() const {
  return timer_ != 0 && engine::director().scheduler().isScheduled(timer_);
}

// n is the total inspire count, not an increase; all four figures are worked out anew from it, so
// the same call serves the first fill and a later purchase.
void GuildWarLayer::SetInspireLabels(int n) {
  const guildwar::InspireFigures f = guildwar::inspireFigures(n);
  lbGuHit->setString(text(ctx_, "guilg_war_guwu_desc1") + std::to_string(f.hit) + "%");
  lbGuHp->setString(text(ctx_, "guilg_war_guwu_desc2") + std::to_string(f.hp) + "%");
  lbGuNum->setString(text(ctx_, "guilg_war_guwu_desc3") + std::to_string(f.count) + " " +
                     text(ctx_, "guilg_war_guwu_desc5") + std::to_string(f.value));
}

void GuildWarLayer::onClickCloseGuildWar(engine::Node&) {
  stopCountdown();
  // Last statement on purpose of order: it removes the page's nodes, so no node of this page may
  // be used after it.
  war_.onCloseGuildWar();
}

void GuildWarLayer::onClickGuidWarHelp(engine::Node&) { HelpPopup("guildwar"); }

void GuildWarLayer::onCilckStandings(engine::Node&) {
  const json& i = info();
  // In the ranking phase the page has no bracket to list, so the player gets a note instead of a
  // popup.
  if (jsonx::integerOr<int>(i, "current_battle", 0) == guildwar::kRankingPhase) {
    CommonNote(text(ctx_, "guild_war_desc3"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  showStandings(ctx_, jsonx::objectOrEmpty(i, "matrix"), [this, alive](const json& match) {
    if (alive) openReport(match);
  });
}

void GuildWarLayer::onClickLastStandings(engine::Node&) {
  const json* last = jsonx::member(info(), "matrix_pre");
  // Only a missing or null bracket is refused here; a value of another wrong type goes on and is
  // drawn as an empty bracket.
  if (!last || last->is_null()) {
    CommonNote(text(ctx_, "guild_war_desc2"));
    return;
  }
  mGuildWarLayer->setVisible(false);
  LastbattlefieldLayer->setVisible(true);
  scrollLayerLast->removeAllChildren();
  lastBracketView_ = engine::WeakHandle<engine::ScrollView>(
      placeBracket(*scrollLayerLast, last->is_object() ? *last : json::object(), lastBracket_));
}

// Uses the same matrix_pre as the last bracket page but shows it through the standings popup; a
// missing one becomes an empty map.
void GuildWarLayer::onClickLastZhanbao(engine::Node&) {
  const json* last = jsonx::member(info(), "matrix_pre");
  engine::LifetimeToken alive = life_.token();
  showStandings(ctx_, last && last->is_object() ? *last : json::object(), [this, alive](const json& match) {
    if (alive) openReport(match);
  });
}

void GuildWarLayer::onClickGoBackToGuid(engine::Node&) {
  // Dropping the scroll view also empties lastBracketView_, which makes clipBrackets skip the
  // bracket object that remains until the page is opened again.
  scrollLayerLast->removeAllChildren();
  mGuildWarLayer->setVisible(true);
  LastbattlefieldLayer->setVisible(false);
}

void GuildWarLayer::onClickRewardb(engine::Node&) { requestWarRewards(ctx_, life_.token()); }

void GuildWarLayer::onGuildTeamGroup(engine::Node&) {
  mGuildWarLayer->setVisible(false);
  mGuildWarGroupManagerLayer->setVisible(true);
  ChooseGroup(1);
}

void GuildWarLayer::onCloseGuildWarGroupManagerLayer(engine::Node&) {
  mWarTeamLayer->removeAllChildren();
  mGuildWarLayer->setVisible(true);
  mGuildWarGroupManagerLayer->setVisible(false);
}

void GuildWarLayer::onCilckChooseGroup(engine::Node& sender) {
  const int k = sender.getTag();
  // ChooseGroup indexes its arrays with k - 1, so tags outside 1 to 3 must stop here.
  if (k >= 1 && k <= 3) ChooseGroup(k);
}

// Shows team k, which must be 1 to 3. The chosen team's button is disabled and the others enabled,
// and k is remembered for a move reply that does not name the team the member left.
void GuildWarLayer::ChooseGroup(int k) {
  shownTeam_ = k;
  for (engine::Button* b : btChooseGroup) b->setEnabled(true);
  btChooseGroup[static_cast<size_t>(k - 1)]->setEnabled(false);
  const std::array<std::vector<json>, 3> teams = getGuildTeams();
  showGroupManagerLayer(k, teams[static_cast<size_t>(k - 1)]);
}

// Copies the members of the guild record into three lists, where index k - 1 is the list shown for
// team k. Each list is cut at kMaxListRows; a record that is not an object gives three empty
// lists.
std::array<std::vector<json>, 3> GuildWarLayer::getGuildTeams() const {
  std::array<std::vector<json>, 3> out;
  const json& record = ctx_.record.UserFamilyInfo;
  if (!record.is_object()) return out;
  const json& members = jsonx::arrayOrEmpty(record, "member");
  const std::array<std::vector<size_t>, 3> teams = guildwar::teamsOf(members);
  for (size_t t = 0; t < 3; ++t)
    for (size_t index : teams[t])
      if (out[t].size() < guildwar::kMaxListRows) out[t].push_back(members[index]);
  return out;
}

// Rebuilds the team list from scratch. The count and the power in the title come from `list`
// itself, so members cut off by the row cap are not part of them.
void GuildWarLayer::showGroupManagerLayer(int k, const std::vector<json>& list) {
  mWarTeamLayer->removeAllChildren();
  const size_t n = list.size();
  const engine::Size area = mWarTeamLayer->getContentSize();
  const float height = guildwar::teamContentHeight(n);
  auto content = std::make_unique<engine::Node>();
  content->setContentSize({area.width, height});
  engine::LifetimeToken alive = life_.token();
  WarTeamCellActions actions;
  actions.move = [this, alive](int target, engine::Button& b) {
    if (alive) gotoTeam(target, b);
  };
  // Capturing the context instead of this keeps the detail callback independent of the page's
  // lifetime.
  GuildContext* c = &ctx_;
  actions.openDetail = [c](engine::Button& head) {
    if (c->deps.onPlayerDetailClick) c->deps.onPlayerDetailClick(head);
  };
  double power = 0;
  for (size_t j = 1; j <= n; ++j) {
    power += jsonx::numberOr(list[j - 1], "power", 0);
    auto row = makeWarTeamCell(ctx_, list[j - 1], k, actions);
    row->setPosition({(area.width - row->getContentSize().width) / 2, guildwar::teamRowBottom(n, j)});
    content->addChild(std::move(row));
  }
  engine::ScrollView* view = CreateScrollViewByFather(
      *mWarTeamLayer, std::move(content), engine::Vec2(0, area.height - height));
  if (view) {
    view->setTouchEnabled(guildwar::teamListScrolls(n));
    // Done once the rows are inside the view, so that buttons scrolled out of its rectangle do not
    // take touches meant for what lies there.
    clipButtonsIn(*view->getContainer(), CommonScrollViewRect(*view));
  }
  mGuildTeamNameTitle->setString(text(ctx_, "GFL_unionInfo_3") + std::to_string(n) + "    " +
                                 text(ctx_, "GGL_declare_5") + numberText(power));
}

// Asks the server to move the member whose uid is the button's name. The record is not changed
// ahead of the reply, so a failed request leaves the teams as they were.
void GuildWarLayer::gotoTeam(int target, engine::Button& button) {
  const std::string uid = button.getName();
  // The move is the guild record's whether or not the page still stands when the reply comes; only the redraw
  // and the refusal's popup belong to the page.
  GuildWar* war = &war_;
  engine::LifetimeToken warAlive = war_.token();
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/battleteam", {"pid=" + uid, "team=" + std::to_string(target)},
           [this, war, warAlive, alive](const json& envelope) {
             Reply reply(envelope);
             if (!warAlive || !reply.succeeded()) return;
             // A reply can succeed as a request and still refuse the move: status 1 means refusal,
             // and the record stays untouched.
             if (reply.numberOr("status", 0) == 1) {
               if (alive && standing()) refuseTeamMove();
               return;
             }
             const std::optional<guildwar::TeamMoveResult> move = guildwar::teamMoveOf(reply.payload());
             if (!move) {
               engine::logLine("union/battleteam: the reply names no member or team; the teams stay as they were");
               return;
             }
             // The record comes first, because the redraw takes its members from it.
             war->moveMember(*move);
             if (alive && standing()) showMovedTeam(*move);
           });
}

// The page object survives closing, so a live token does not prove that its nodes exist. A root
// that still exists but is already cleaned up counts as gone too.
bool GuildWarLayer::standing() const {
  const engine::Node* root = root_.get();
  return root && !root->isCleanedUp();
}

void GuildWarLayer::refuseTeamMove() {
  auto note = CreateCommonLabel(text(ctx_, "union_battle_22"), std::nullopt, 30, COLOR_WHITE, std::nullopt,
                                engine::Size(460, 160), engine::HAlign::Center, engine::VAlign::Center);
  // The popup's callback holds the context rather than this, so it does not need the page when the
  // player confirms.
  GuildContext* c = &ctx_;
  CommonCreatePopupSmallWithOneButtonCallback(std::nullopt, std::move(note), text(ctx_, "button_ok"), [c] {
    if (c->deps.ShowNew) c->deps.ShowNew(kHomeTab);
  });
}

void GuildWarLayer::showMovedTeam(const guildwar::TeamMoveResult& move) {
  // The list redrawn is the team the member left, which is the team on show when the reply does not say.
  const int shown = move.from.value_or(shownTeam_);
  // With from = 3 the list comes from teamMembers(3). Without it, and with team 2 on show, it is
  // index 1 of the freshly split teams; both read the record after the move.
  showGroupManagerLayer(shown,
                        move.from ? war_.teamMembers(*move.from) : getGuildTeams()[static_cast<size_t>(shown - 1)]);
}

// Applies a move reply to the record without sending a request and returns the remaining members
// of the team that was left. The result is also empty when the reply is unusable or does not name
// that team.
std::vector<json> GuildWarLayer::teamChange(const json& data) {
  const std::optional<guildwar::TeamMoveResult> move = guildwar::teamMoveOf(data);
  if (!move) return {};
  war_.moveMember(*move);
  return move->from ? war_.teamMembers(*move->from) : std::vector<json>();
}

void GuildWarLayer::onClickGuwu(engine::Node&) {
  const json& data = war_.UserFamilyBattleInfo;
  const json* guild = ctx_.record.info();
  const std::string guildId = guild ? jsonx::textOrNumber(*guild, "id") : std::string();
  const json& inspires = jsonx::objectOrEmpty(info(), "inspires");
  // Stays unset when the guild has no id or no entry in inspires, so that inspireRefusal can tell
  // an unknown count from a count of 0.
  std::optional<int> count;
  if (!guildId.empty() && jsonx::member(inspires, guildId)) count = jsonx::integerOr<int>(inspires, guildId, 0);
  const std::optional<guildwar::InspireRefusal> refusal =
      guildwar::inspireRefusal(ctx_.myPosition(), jsonx::numberOr(data, "is_in_battle", 0) != 0, count);
  if (refusal) {
    CommonNote(text(ctx_, *refusal == guildwar::InspireRefusal::NotLeader     ? "GFL_openBoss_1"
                          : *refusal == guildwar::InspireRefusal::NotInBattle ? "guilg_war_guwu_desc4"
                                                                              : "GFL_inspire_3"));
    return;
  }
  // The count and its price are the war record's and the player's whether or not the page still stands.
  GuildWar* war = &war_;
  engine::LifetimeToken warAlive = war_.token();
  engine::LifetimeToken alive = life_.token();
  // The guild id is captured by value, so the new count is stored under the guild the request was
  // made for.
  HttpSend("union/khubinspire", {}, [this, war, warAlive, alive, guildId](const json& envelope) {
    Reply reply(envelope);
    if (!warAlive || !reply.confirmed()) return;
    // Checked whole first: the count and the cost go in together or not at all.
    const std::optional<guildwar::InspireResult> result = guildwar::inspireResultOf(reply.payload());
    if (!result) {
      engine::logLine("union/khubinspire: the reply has no usable inspire or use_num; nothing changed");
      return;
    }
    war->inspired(guildId, *result);
    if (alive && standing()) SetInspireLabels(result->count);
  });
}

// Finds the member by uid, compared as text so that 17 and "17" match, and writes the new team
// into the record in place. The first match ends the search; an unknown uid changes nothing.
void GuildWar::moveMember(const guildwar::TeamMoveResult& move) {
  json& record = ctx_.record.UserFamilyInfo;
  json* members = record.is_object() ? jsonx::arrayAt(record, "member") : nullptr;
  if (!members) return;
  for (json& m : *members)
    if (m.is_object() && jsonx::textOrNumber(m, "uid") == move.pid) {
      m["union_battle_team"] = move.team;
      return;
    }
}

// Returns copies in record order, at most kMaxListRows of them. A member without a
// union_battle_team reads as team 0.
std::vector<json> GuildWar::teamMembers(int team) const {
  std::vector<json> out;
  const json& record = ctx_.record.UserFamilyInfo;
  const json* members = record.is_object() ? jsonx::member(record, "member") : nullptr;
  if (!members || !members->is_array()) return out;
  for (const json& m : *members)
    if (jsonx::integerOr<int>(m, "union_battle_team", 0) == team && out.size() < guildwar::kMaxListRows)
      out.push_back(m);
  return out;
}

// The count replaces the stored one, while the spent amount is subtracted: with 200 cash, a count
// of 3 and 50 spent, the record holds 3 and the cash becomes 150.
void GuildWar::inspired(const std::string& guildId, const guildwar::InspireResult& result) {
  guildwar::storeInspireCount(UserFamilyBattleInfo, guildId, result.count);
  ctx_.setCash(ctx_.cash() - result.spent);
}

void GuildWar::onGuildWar() {
  // The callback captures this, so the request carries the life token.
  fetchPayload("union/khbattleinfo", {}, life_.token(), [this](const json& data) { initGuildWar(data); });
}

// Opens the page from a reply. A closed war and a missing holder are both dealt with before the
// stored record or any node changes, so a refused opening leaves the current state as it was.
void GuildWar::initGuildWar(const json& data) {
  const json& info = jsonx::objectOrEmpty(data, "info");
  if (jsonx::integerOr<int>(info, "current_battle", 0) == guildwar::kWarClosed) {
    CommonNote(ctx_.text("guild_war_desc1"));
    return;
  }
  engine::Node* holder = ctx_.frameNode("mGuildWarLayer");
  if (!holder) return;
  // Must precede building the page, which reads this record and not the reply passed to it.
  UserFamilyBattleInfo = data;
  if (engine::Node* strip = ctx_.frameNode("mBigTitleLayer")) strip->setVisible(false);
  holder->setVisible(true);
  if (engine::Node* scene = ctx_.frameNode("mFamilySceneLayer")) scene->setVisible(false);
  // Removes an older page's nodes while the layer their handlers belong to still exists; the next
  // line destroys that layer.
  exitTab();
  guildWarLayer = std::make_unique<GuildWarLayer>(*this, ctx_, data);
  std::unique_ptr<engine::Node> root = guildWarLayer->create();
  root->setTag(kPageTag);
  holder->addChild(std::move(root), 0);
  // The brackets were clipped while the root was not yet in the holder; now that it has its place,
  // the touch rectangles are taken again.
  guildWarLayer->clipBrackets();
  if (engine::Node* help = ctx_.frameNode("mHelpIcon")) help->setVisible(false);
}

// Undoes the visibility changes of initGuildWar and empties the holder. The layer object is left
// alone, because this can be called from one of its own button handlers, which still has to
// return.
void GuildWar::onCloseGuildWar() {
  if (engine::Node* strip = ctx_.frameNode("mBigTitleLayer")) strip->setVisible(true);
  if (engine::Node* scene = ctx_.frameNode("mFamilySceneLayer")) scene->setVisible(true);
  engine::Node* holder = ctx_.frameNode("mGuildWarLayer");
  if (holder) holder->setVisible(false);
  if (engine::Node* help = ctx_.frameNode("mHelpIcon")) help->setVisible(true);
  // Stopped before the nodes go, since each tick writes to a label among them.
  if (guildWarLayer) guildWarLayer->stopCountdown();
  if (holder) holder->removeAllChildren();
}

// Removes the page without restoring the title strip, scene or help icon, and does nothing when no
// page is open.
void GuildWar::exitTab() {
  engine::Node* holder = ctx_.frameNode("mGuildWarLayer");
  if (!holder || !holder->getChildByTag(kPageTag)) return;
  if (guildWarLayer) guildWarLayer->stopCountdown();
  holder->removeAllChildren();
}

// Judged by the tagged node, since guildWarLayer stays set after the page is closed.
bool GuildWar::pageOpen() const {
  engine::Node* holder = ctx_.frameNode("mGuildWarLayer");
  return holder && holder->getChildByTag(kPageTag) != nullptr;
}
