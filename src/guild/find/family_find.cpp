/*
 * Lists guilds for the player to join, searches one by id and founds new ones. list_ is the shared
 * state: the stored record, a refresh reply or a search reply fills it, UpdateFamilyList redraws
 * the rows from it, and a join button holds only a position in it, so list_ and the rows must
 * change together. Joining and founding both end in enterGuild, which stores the guild and
 * switches the page. Replies and popup handlers can arrive after this object is gone, so the life
 * token guards them.
 */
#include "guild/find/family_find.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scale9_sprite.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {
constexpr float kRowPitch = 60;
constexpr float kRowTrim = 10;
constexpr engine::Size kRowSize{570, 56};
constexpr int kTaskGuildJoined = 14;
}  // namespace

FamilyFind::FamilyFind(GuildContext& context) : ctx_(context) {
  // The members are bound before any layout is loaded, because ensurePage uses mFamilyDesc1 right
  // after loadLayout.
  bindMember("mFamilyDesc1", mFamilyDesc1);
  bindMember("mFamilyAdviceList", mFamilyAdviceList);
}

void FamilyFind::ensurePage() {
  // A living page is reused; one that was cleaned up is built anew. Without the guide layer
  // nothing is built, which is why UpdateFamilyList tests page_ again after the call.
  if (page_.get() && !page_.get()->isCleanedUp()) return;
  engine::Node* guide = ctx_.frameNode("mFamilyGuideLayer");
  if (!guide) return;
  engine::LayoutResult layout = engine::loadLayout("guild/find/FamilyGuidePage", *this);
  page_ = engine::WeakHandle<engine::Node>(guide->addChild(std::move(layout.root), -1));
  mFamilyDesc1->setString(ctx_.text("GFL_unionList"));
}

void FamilyFind::showRecommended() {
  const json& recommend = jsonx::arrayOrEmpty(ctx_.record.UserFamilyInfo, "recommend");
  // A copy, so that a later search or refresh replaces the list on show without touching the
  // record.
  list_ = recommend;
  UpdateFamilyList();
}

void FamilyFind::UpdateFamilyList() {
  ensurePage();
  if (!page_.get()) return;
  std::vector<std::unique_ptr<engine::Node>> rows;
  engine::LifetimeToken alive = life_.token();
  size_t place = 0;
  for (const json& guild : list_) {
    if (place >= kMaxGuildsListed) break;
    auto row = std::make_unique<engine::Node>();
    row->setContentSize(kRowSize);
    row->setAnchorPoint({0.5f, 0.5f});
    row->setName("guild_row_" + std::to_string(place + 1));
    auto panel = std::make_unique<engine::Scale9Sprite>("board_guildrow.png", engine::Insets(10));
    panel->setPreferredSize(kRowSize);
    panel->setPosition(Pos(kRowSize));
    row->addChild(std::move(panel));
    const double level = jsonx::numberOr(guild, "level", 1);
    const json* levelRow = guildLevelRow(ctx_.gameData(), level);
    row->addChild(leftLabel("Lv." + numberText(level), {20, 28}, 22, COLOR_WHITE));
    row->addChild(leftLabel(jsonx::textOr(guild, "name"), {110, 28}, 22, COLOR_GREEN));
    row->addChild(leftLabel(jsonx::textOrNumber(guild, "count") + "/" +
                                (levelRow ? jsonx::textOrNumber(*levelRow, "num_max") : std::string("-")),
                            {330, 28}, 22, COLOR_WHITE));
    // The button remembers the zero-based place, while the node names count from 1: the first row
    // has place 0 and its button is guild_join_1.
    auto join = CreateCommonButton(
        "Event_btn_04.png", engine::Vec2(500, 28), engine::Size(144, 50),
        [this, alive, place](engine::Button&) {
          if (alive) onJoin(place);
        },
        ButtonTitle{ctx_.text("GFL_enter"), 26});
    join->setScale(0.7f);
    join->setName("guild_join_" + std::to_string(place + 1));
    // The list drags under its buttons.
    join->setSwallowTouches(false);
    row->addChild(std::move(join));
    rows.push_back(std::move(row));
    ++place;
  }
  fillRowList(*mFamilyAdviceList, std::move(rows), kRowPitch, kRowTrim);
}

void FamilyFind::onJoin(size_t place) {
  if (place >= list_.size()) return;
  const json& guild = list_[place];
  auto segments = CreatePlainValueColorLabel(
      ctx_.text("GFL_enterUnion_1"),
      {{"{#guildid}", jsonx::textOrNumber(guild, "id")}, {"{#guildname}", jsonx::textOr(guild, "name")}});
  std::vector<RichTextItem> items;
  for (const ColorSegment& s : segments) items.push_back({s.str, FontSize3, s.color});
  auto text = std::make_unique<engine::Node>();
  text->setContentSize({460, 70});
  text->setAnchorPoint({0.5f, 0.5f});
  CreateRichtextByFather(*text, &items, true);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(std::string("joinguild"), std::move(text), [this, alive, place] {
    if (!alive || place >= list_.size()) return;
    const std::string id = jsonx::textOrNumber(list_[place], "id");
    HttpSend("union/request", {"id=" + id}, [this, alive](const json& envelope) {
      Reply reply(envelope);
      if (!alive || !reply.succeeded()) return;
      // Status 1 is a call that succeeded without a guild being entered: a red note is shown and
      // the record stays as it was.
      if (reply.numberOr("status", 0) == 1) {
        CommonNote(ctx_.text("GFL_exitUnion"), COLOR_RED);
        return;
      }
      if (enterGuild(reply.payload())) CommonNote(ctx_.text("GFL_enterSucceed"));
    });
  });
}

bool FamilyFind::enterGuild(const json& record) {
  // A reply without a guild would wipe the record and be reported as a success: it changes nothing instead.
  const json* info = record.is_object() ? jsonx::member(record, "info") : nullptr;
  if (!info || !info->is_object()) {
    CommonNote(ctx_.text("GFL_noGuildRecord"), COLOR_RED);
    return false;
  }
  // The record and the player's union id are written before FamilyEnter runs, so whatever it
  // opens, and the task step after it, already find the new guild.
  ctx_.record.store(record);
  if (json* self = ctx_.self()) (*self)["union"] = jsonx::integerOr<int64_t>(*info, "id", 0);
  if (ctx_.page.FamilyEnter) ctx_.page.FamilyEnter();
  if (ctx_.deps.setMainTaskByIndex) ctx_.deps.setMainTaskByIndex(kTaskGuildJoined);
  return true;
}

void FamilyFind::onFamilyRefresh() {
  // The handler does not test the token itself; fetchPayload gets it to tie the reply to this
  // object's life.
  fetchPayload("union/refresh", {}, life_.token(), [this](const json& data) {
    // A reply without a list says nothing about the guilds: the list on show stays, and no "none found" is shown.
    const json* offered = jsonx::member(data, "recommend");
    if (!offered || !offered->is_array()) {
      engine::logLine("union/refresh: the reply has no recommend list; the list on show stays");
      return;
    }
    const json& recommend = *offered;
    if (recommend.empty()) {
      CommonNote(std::vector<std::string>{ctx_.text("GFL_creatUnion_4"), ctx_.text("GFL_creatUnion_5")});
      return;
    }
    list_ = recommend;
    UpdateFamilyList();
  });
}

void FamilyFind::onFamilySearch() {
  engine::LifetimeToken alive = life_.token();
  // The handler's result decides whether the popup closes: a valid id closes it as soon as the
  // request is sent, before the reply, and a bad one keeps it open.
  openInputPopup({"searchguild",
                  ctx_.text("GFL_searchUnion_1"),
                  COLOR_WHITE,
                  {},
                  ctx_.text("GFL_searchUnion_4"),
                  ctx_.text("GFL_searchUnion_3"),
                  [this, alive](const std::string& typed) { return alive && search(typed); }});
}

bool FamilyFind::search(const std::string& typed) {
  std::optional<int64_t> id = guildIdOf(typed);
  if (!id) {
    CommonNote(ctx_.text("GFL_searchUnion_2"));
    return false;
  }
  fetchPayload("union/search", {"id=" + std::to_string(*id)}, life_.token(), [this](const json& data) {
    if (!data.is_object()) {
      CommonNote(ctx_.text("GFL_searchUnion_2"));
      return;
    }
    // A single guild is wrapped in an array so the same row code draws it; json::array is explicit
    // because a braced json value of one element can be read as a plain copy.
    list_ = json::array({data});
    UpdateFamilyList();
  });
  return true;
}

void FamilyFind::onFamilyCreate() {
  engine::LifetimeToken alive = life_.token();
  PopupRoot* popup = openInputPopup({"newguild",
                                     ctx_.text("GFL_creatUnionNeed"),
                                     COLOR_GREEN,
                                     {},
                                     ctx_.text("GFL_creatUnion_3"),
                                     ctx_.text("GFL_creatUnion_2"),
                                     [this, alive](const std::string& typed) {
                                       if (alive) found(typed);
                                       return false;  // the reply closes it
                                     }});
  // Held weakly because the popup may be closed before the reply comes; the reply handler in found
  // then gets null and skips the removal.
  createPopup_ = engine::WeakHandle<engine::Node>(popup);
}

// Checks the name width, then the cash, then sends. Having exactly the price is enough.
// onFamilyCreate ignores the result, so the popup stays open in each case until a reply succeeds.
bool FamilyFind::found(const std::string& typed) {
  const int width = utfstrlen(typed);
  if (width < kGuildNameMinWidth || width > kGuildNameMaxWidth) {
    CommonNote(ctx_.text("GFL_creatUnion_1"));
    return false;
  }
  if (ctx_.cash() < kFoundGuildCash) {
    if (ctx_.deps.CommonCashNeed) ctx_.deps.CommonCashNeed();
    return false;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/create", {"name=" + typed}, [this, alive](const json& envelope) {
    Reply reply(envelope);
    if (!alive || !reply.succeeded()) return;  // the popup stays for another try
    // Closed before the payload is examined, so a reply that succeeds but carries no guild still
    // ends the dialog.
    if (engine::Node* popup = createPopup_.get()) removeSelf(popup);
    if (!reply.payload().is_object()) return;
    if (!enterGuild(reply.payload())) return;
    // The price leaves the local cash only once the guild is entered, and SetHomeUserInfo runs
    // after it so that it finds the new sum.
    ctx_.setCash(ctx_.cash() - kFoundGuildCash);
    if (ctx_.deps.SetHomeUserInfo) ctx_.deps.SetHomeUserInfo();
  });
  return true;
}
