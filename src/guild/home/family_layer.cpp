/*
 * Runs the guild tab from the stored guild record: a fetch stores the record, and entering the tab
 * builds the page when needed, binds the frame's buttons and shows either the guild page or the
 * no-guild page. The header is drawn here, while the boss panel, the guild list and the war page
 * are reached through the context's page slots, which may be empty. The page belongs to the
 * frame's layout and can vanish with it, so it is held weakly and built again on a later entry.
 * The guild ranking is fetched separately and opens as a popup.
 */
#include "guild/home/family_layer.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr const char* kGuildSheet = "Guild";
}  // namespace

// The bindings only tie layout names to the fields. The pointers stay null until `ensurePage`
// loads the layout, so nothing may draw before that.
FamilyLayer::FamilyLayer(GuildContext& context) : ctx_(context) {
  bindMember("mFamilyName", mFamilyName);
  bindMember("mFamilyExp", mFamilyExp);
  bindMember("mFamilyId", mFamilyId);
  bindMember("mFamilyPeople", mFamilyPeople);
  bindMember("mFamilyNotice", mFamilyNotice);
  bindMember("lb_family_vip_auto", lb_family_vip_auto);
  bindMember("mFamilyExpBack", mFamilyExpBack);
}

void FamilyLayer::fetchFamilyInfo(std::function<void()> open) {
  fetchPayload("union/info", {"id=3"}, life_.token(), [this, open = std::move(open)](const json& payload) {
    // A reply that is no record keeps the guild record the page has.
    if (payload.is_object()) ctx_.record.store(payload);
    // Runs after a rejected reply too, and before `open`, so contribution spending is already
    // linked to the record when the tab shows.
    ctx_.connectContributionSpend();
    // Called even when the reply held no record: the tab then opens on what was stored before.
    if (open) open();
  });
}

void FamilyLayer::ensurePage() {
  // A page that is still alive is reused with its bindings. When the frame's layout was torn down
  // the handle is empty or the node cleaned up, and the rest of this method runs again.
  if (page_.get() && !page_.get()->isCleanedUp()) return;
  engine::Node* scene = ctx_.frameNode("mFamilySceneLayer");
  if (!scene) return;
  engine::SpriteFrameCache::instance().loadSheet(kGuildSheet);
  // Loading also fills the label fields that the constructor bound, replacing pointers into an
  // earlier page.
  engine::LayoutResult layout = engine::loadLayout("guild/home/FamilyScenePage", *this);
  // Below the frame's buttons, which stand in the same layer.
  page_ = engine::WeakHandle<engine::Node>(scene->addChild(std::move(layout.root), -1));
  firstEntry_ = true;  // a new frame layout: the one-time set-up again
  engine::LifetimeToken alive = life_.token();
  for (const char* name : {"mFamilyButton4", "mFamilyButton8"}) buttons[name] = [this] { onGuildRankList(); };
  for (const auto& [name, handler] : buttons) {
    // The cast gives null both for a missing node and for one that is not a button, so such a name
    // is skipped.
    auto* button = dynamic_cast<engine::Button*>(ctx_.frameNode(name));
    if (!button) continue;
    // The handler is copied into the button, so a later change to `buttons` has no effect until
    // the page is built anew. The token is needed because the button belongs to the frame and may
    // outlive this layer.
    button->setOnTouchUpInside([alive, fn = handler](engine::Button&) {
      if (alive && fn) fn();
    });
  }
}

void FamilyLayer::showPages(bool withGuild) {
  if (engine::Node* guide = ctx_.frameNode("mFamilyGuideLayer")) guide->setVisible(!withGuild);
  if (engine::Node* scene = ctx_.frameNode("mFamilySceneLayer")) scene->setVisible(withGuild);
}

void FamilyLayer::FamilyEnter() {
  setSDKEvent("onClickGuild");
  ensurePage();
  // Without a page the labels used below are not valid, so the entry ends here.
  if (!page_.get()) return;
  // 2. Every entry: both ranking buttons, the guild war's holder hidden.
  for (const char* name : {"mFamilyButton4", "lbBtnGuildList", "mFamilyButton8"})
    if (engine::Node* n = ctx_.frameNode(name)) n->setVisible(true);
  if (engine::Node* war = ctx_.frameNode("mGuildWarLayer")) war->setVisible(false);
  if (firstEntry_) {
    // Cleared until `ensurePage` builds another page; otherwise each entry would lay one more bar
    // over the track.
    firstEntry_ = false;
    // The bar fills its track from the left; the track shows how far the guild has still to go.
    expBar = AddCommonBarOver(*mFamilyExpBack, "pic_equiptiao02.png", 3);
    expBar->setPercentage(0);
    lb_family_vip_auto->setString(ctx_.text("family_vip_auto"));
    outlineBlack(*lb_family_vip_auto);
  }
  // 3. The sign-in mark, while today's sign-in is open.
  if (engine::Node* sign = ctx_.frameNode("mFamilyButton5"); sign && ctx_.deps.setButtonNote)
    ctx_.deps.setButtonNote(*sign, jsonx::numberOr(ctx_.record.UserFamilyInfo, "signin", 0) != 1);
  json* self = ctx_.self();
  // The flag is set only by `store`, while `info` can be changed in between, so both are tested
  // before `info` is dereferenced.
  if (ctx_.record.bUserHasFamily && ctx_.record.info()) {
    if (self) (*self)["union"] = jsonx::integerOr<int64_t>(*ctx_.record.info(), "id", 0);
    showPages(true);
    SetFamilyInfo();
    if (ctx_.page.SetBossInfo) ctx_.page.SetBossInfo(true);
    // Sorts the stored list itself, so code that reads the record afterwards gets the members in
    // display order.
    sortMembers(ctx_.record.members());
  } else {
    if (self) (*self)["union"] = 0;
    showPages(false);
    if (ctx_.page.UpdateFamilyList) ctx_.page.UpdateFamilyList();
  }
}

// Keeps the record and the page, so the next entry can redraw without loading the layout again.
void FamilyLayer::FamilyExit() {
  if (ctx_.page.stopBossCountdown) ctx_.page.stopBossCountdown();
  // The guild war's page goes with the tab, its countdown first.
  if (ctx_.page.GuildWarExit) ctx_.page.GuildWarExit();
}

void FamilyLayer::SetFamilyInfo() {
  const json* info = ctx_.record.info();
  // The label pointers are only as good as the page, so a late call after the page has gone must
  // stop here.
  if (!info || !page_.get()) return;
  const double level = jsonx::numberOr(*info, "level", 1);
  const json* row = guildLevelRow(ctx_.gameData(), level);
  // With `exp` 450 and a level row of 900 the text ends in 450/900 and the bar stands at 50. A
  // level without a row shows "-" for both limits and leaves the bar empty.
  const double span = row ? jsonx::numberOr(*row, "exp", 0) : 0;
  const std::string limit = row ? jsonx::textOrNumber(*row, "num_max") : "-";
  mFamilyName->setString("Lv." + numberText(level) + " " + jsonx::textOr(*info, "name"));
  mFamilyExp->setString(ctx_.text("GFL_unionInfo_1") + jsonx::textOrNumber(*info, "exp") + "/" +
                        (row ? numberText(span) : std::string("-")));
  if (expBar) expBar->setPercentage(static_cast<float>(barPercent(jsonx::numberOr(*info, "exp", 0), span)));
  mFamilyId->setString(ctx_.text("GFL_unionInfo_2") + jsonx::textOrNumber(*info, "id"));
  mFamilyPeople->setString(ctx_.text("GFL_unionInfo_3") + jsonx::textOrNumber(*info, "count") + "/" + limit);
  mFamilyNotice->setString(jsonx::textOr(*info, "announcement"));
}

void FamilyLayer::onGuildRankList() {
  fetchPayload("union/battlerank", {}, life_.token(), [this](const json& data) { showGuildRankList(data); });
}

RankLayer* FamilyLayer::showGuildRankList(const json& data) {
  // A missing rank reads as 0, which selects the heading without a number.
  const double rank = jsonx::numberOr(data, "rank", 0);
  const std::string heading =
      rank != 0 ? ctx_.text("union_battle_24") + numberText(rank) : ctx_.text("union_battle_25");
  loadRankingSheets();
  // A reply without a list gives an empty ranking. One with 250 rows is cut to its first 200, in
  // the order received.
  const json& list = jsonx::arrayOrEmpty(data, "kh_list");
  // The ranking's rows, at most kMaxGuildsRanked of them.
  const json shown = list.size() > kMaxGuildsRanked
                         ? json(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(kMaxGuildsRanked))
                         : list;
  return RankLayer::open(kRankGuildWar, heading, rankRowsOf(shown, true), ctx_.deps.onPlayerDetailClick);
}
