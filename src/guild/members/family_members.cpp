/*
 * Builds the guild's member list, the card that opens from one of its rows and the manage popup,
 * and sends the requests behind their buttons. A row hands over only a uid; the card looks the
 * member up again and offers the actions that fit the two positions. When a request succeeds, its
 * reply handler changes the shared guild or player record first and then redraws or closes what is
 * on screen. Button and reply callbacks carry a token of `life_` and do nothing once it has
 * expired. The list, the card and the input popups are held by weak handles, since the player may
 * close them before a reply comes.
 */
#include "guild/members/family_members.h"

#include <utility>

#include "core/data/constants.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/sprite.h"
#include "login/home/home_layer.h"
#include "ui/frame/tab_switch.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;

namespace {

// A member of a record from a server, a copy; the fallback when the record is not an object or lacks it.
json fieldOf(const json& record, const char* key, json fallback = nullptr) {
  // Returned by value, so the result stays usable after the record it came from is erased, sorted
  // or replaced.
  const json* found = jsonx::member(record, key);
  return found ? *found : fallback;
}

// A row's cell is 44 high, so a pitch of 52 leaves a gap of 8, and the trim takes off the gap
// after the last row. Eleven rows need 52 x 11 - 8 = 564 and fit the 580 of the list area; twelve
// need 616 and scroll.
constexpr float kRowPitch = 52;
constexpr float kRowTrim = 8;
constexpr engine::Size kListArea{600, 580};
// Column centres measured from the left edge of the popup's content. The titles use them as they
// are; the rows first subtract their own left edge.
constexpr float kColumns[] = {60, 190, 330, 440, 540};
// The two board colours are not painted anywhere here: they tell `readableOn` what background a
// text colour has to stand out from.
constexpr engine::Color3 kCardBoard{24, 24, 44};
constexpr engine::Color3 kRowBoard{50, 44, 36};

// Compares uids by integer value. A uid that gives no integer equals nothing, not even another
// such uid, so two records without one are never taken for the same member.
bool sameUid(const json& a, const json& b) {
  auto x = jsonx::integer<int64_t>(a);
  auto y = jsonx::integer<int64_t>(b);
  return x && y && *x == *y;
}

// The pointer leads into the array itself and is good only until members are added, erased or
// sorted. The key is looked up before `m["uid"]` is used, because indexing a missing key would
// insert a null into the record.
json* memberOf(json& members, const json& uid) {
  for (json& m : members)
    if (m.is_object() && sameUid(jsonx::member(m, "uid") ? m["uid"] : json(), uid)) return &m;
  return nullptr;
}

std::unique_ptr<engine::Label> centred(const std::string& text, engine::Vec2 at, double size, engine::Color3 colour) {
  return CreateCommonLabel(text, at, size, colour, engine::Vec2(0.5f, 0.5f));
}

}  // namespace

// The player's own level comes from the player record, not from the copy in the guild's member
// entry, so the two cannot disagree on screen. Before the player record exists, the member entry
// is used for everyone.
std::string FamilyMembers::shownLevel(const json& member) const {
  const json* self = ctx_.self();
  if (self && sameUid(fieldOf(member, "uid"), ctx_.selfUid())) return jsonx::textOrNumber(*self, "level");
  return jsonx::textOrNumber(member, "level");
}

// The player's own power is worked out by `UserAttr`; other members, and the player too while
// there is no `UserAttr`, show the number in the member entry.
std::string FamilyMembers::shownPower(const json& member) const {
  UserAttr* attr = ctx_.deps.userAttr ? ctx_.deps.userAttr() : nullptr;
  if (attr && sameUid(fieldOf(member, "uid"), ctx_.selfUid())) return numberText(attr->getFightNum());
  return jsonx::textOrNumber(member, "power");
}

// Builds the whole list anew from the record at each call, which is why `reopenList` can use it to
// show a change. Without a guild record nothing opens.
void FamilyMembers::onFamilyMember() {
  const json* info = ctx_.record.info();
  if (!info) return;
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(kMaxPopupContent);
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition(kMaxPopupCentre);
  // Null when the level has no row; the member count then shows "-" in place of its maximum.
  const json* levelRow = guildLevelRow(ctx_.gameData(), jsonx::numberOr(*info, "level", 1));
  content->addChild(
      leftLabel(ctx_.text("GFL_unionMember_4") + jsonx::textOrNumber(*info, "level"), {20, 664}, 22, COLOR_WHITE));
  content->addChild(leftLabel(ctx_.text("GFL_unionMember_5") + jsonx::textOrNumber(*info, "count") + "/" +
                                  (levelRow ? jsonx::textOrNumber(*levelRow, "num_max") : std::string("-")),
                              {320, 664}, 22, COLOR_WHITE));
  auto strip = std::make_unique<engine::Scale9Sprite>("board_guildthings.png", engine::Insets(10));
  strip->setPreferredSize({590, 40});
  strip->setPosition({300, 626});
  content->addChild(std::move(strip));
  const char* titles[] = {"GFL_unionMember_6", "GFL_unionMember_7", "GFL_unionMember_8", "GFL_unionMember_9",
                          "GFL_unionMember_10"};
  for (size_t i = 0; i < 5; ++i) content->addChild(centred(ctx_.text(titles[i]), {kColumns[i], 626}, 20, COLOR_ORANGE));
  auto holder = std::make_unique<engine::Node>();
  holder->setContentSize(kListArea);
  holder->setPosition({0, 22});
  // `holder` is empty after the move, so the node is reached through this pointer when the rows
  // are put in.
  engine::Node* area = content->addChild(std::move(holder));

  std::vector<std::unique_ptr<engine::Node>> rows;
  engine::LifetimeToken alive = life_.token();
  int index = 0;
  for (const json& m : ctx_.record.members()) {
    if (!m.is_object()) continue;
    // Counts the rows built, not the entries passed, so an entry that is not an object does not
    // use up a place.
    if (rows.size() >= kMaxGuildMembersShown) break;
    const int position = jsonx::integerOr<int>(m, "position", kPositionMember);
    // The position colours are lifted until they read on the row's dark panel.
    const engine::Color3 colour = readableOn(positionColour(position), kRowBoard);
    // The callback keeps a copy of the uid and no pointer to the entry, because the members can be
    // erased or sorted while the list stands open.
    const json uid = fieldOf(m, "uid");
    auto row = CreateCommonButton("board_guildrow.png", std::nullopt, engine::Size(570, 38),
                                  [this, alive, uid](engine::Button&) {
                                    if (alive) openCard(uid);
                                  });
    // Raised here, so names start at 1; the position label below reuses the same number.
    row->setName("guild_member_" + std::to_string(++index));
    // Lets a touch that starts on a row also reach the scroll view, so the list can be dragged by
    // its rows.
    row->setSwallowTouches(false);
    // The row's left edge within the list area: (600 - 570) / 2 = 15. The column at 60 thus lies
    // at 45 inside the row, directly under its title.
    const float left = (kListArea.width - 570) / 2;
    const std::string cells[] = {"Lv." + shownLevel(m), jsonx::textOr(m, "name"), shownPower(m),
                                 ctx_.text(positionKey(position))};
    engine::Node* cellLabels[4] = {};
    for (size_t i = 0; i < 4; ++i)
      cellLabels[i] = row->addChild(centred(cells[i], {kColumns[i] - left, 19}, 20, colour));
    cellLabels[3]->setName("guild_member_position_" + std::to_string(index));
    // The online state brings its own text and colour, so this last column does not follow the
    // position colour of the other four.
    OnlineState online =
        GetStateByOnlineTime(jsonx::numberOr(m, "online", 0), [this](const std::string& k) { return ctx_.text(k); });
    row->addChild(centred(online.text, {kColumns[4] - left, 19}, 16, online.colour));
    // The row button sits in a plain cell because `fillRowList` limits taps to the visible area
    // for buttons that are direct children of a row. Handed over bare, the button would be the row
    // itself and miss that.
    auto cell = std::make_unique<engine::Node>();
    cell->setContentSize({kListArea.width, 44});
    cell->setAnchorPoint({0.5f, 0.5f});
    row->setPosition({kListArea.width / 2, 22});
    cell->addChild(std::move(row));
    rows.push_back(std::move(cell));
  }
  fillRowList(*area, std::move(rows), kRowPitch, kRowTrim);
  // The negative y puts both buttons below the content. Its bottom edge is at 420 - 688 / 2 = 76
  // in the frame, so -38 comes out at 38.
  auto leaveButton = CreateCommonButton(
      "Event_btn_01.png", engine::Vec2(170, -38), engine::Size(180, 50),
      [this, alive](engine::Button&) {
        if (alive) leave();
      },
      ButtonTitle{ctx_.text("GFL_exitUnion_4")});
  leaveButton->setName("guild_leave");
  content->addChild(std::move(leaveButton));
  auto manage = CreateCommonButton(
      "Event_btn_03.png", engine::Vec2(430, -38), engine::Size(180, 50),
      [this, alive](engine::Button&) {
        if (alive) openManage();
      },
      ButtonTitle{ctx_.text("GFL_unionMangerLay_16")});
  manage->setName("guild_manage");
  content->addChild(std::move(manage));
  list_ = engine::WeakHandle<engine::Node>(CommonCreatePopupMax(std::string("guildmember"), std::move(content), true));
}

void FamilyMembers::openCard(const json& uid) {
  // Looked up at the tap, since the member may have left the record after the list was drawn; then
  // no card opens.
  const json* found = memberOf(ctx_.record.members(), uid);
  if (!found) return;
  const json m = *found;
  const engine::Size size{560, 340};
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(size);
  content->setAnchorPoint({0.5f, 0.5f});
  const int role = jsonx::integerOr<int>(m, "role", 1), sex = jsonx::integerOr<int>(m, "sex", 0);
  loadHomeSheet();
  // `board_head.png` stands in when `SetMyHead` has no picture for this role and sex.
  content->addChild(
      CreateCommonSprite(SetMyHead(role, sex, 2).value_or("board_head.png"), engine::Vec2(110, 196), 0.8f));
  content->addChild(centred("Lv." + shownLevel(m), {110, 104}, 22, COLOR_WHITE));
  const int position = jsonx::integerOr<int>(m, "position", kPositionMember);
  content->addChild(leftLabel(jsonx::textOr(m, "name"), {210, 250}, 26, COLOR_WHITE));
  struct Line {
    std::string caption, value;
    engine::Color3 colour;
  };
  const Line lines[] = {
      {ctx_.text("GFL_unionMember_9"), ctx_.text(positionKey(position)),
       readableOn(positionColour(position), kCardBoard)},
      {ctx_.text("GFL_unionMember_8"), shownPower(m), EQUIP_COLOR_ARR[2]},
      {ctx_.text("CP_contribution"), jsonx::textOrNumber(m, "total_contribution"), EQUIP_COLOR_ARR[1]}};
  float y = 212;
  for (const Line& line : lines) {
    auto caption = leftLabel(line.caption, {210, y}, 22, COLOR_WHITE);
    // Measured before the caption is moved into the content, after which the pointer is null. The
    // value starts 8 past the caption's end: 210 + width + 8.
    const float width = caption->getContentSize().width;
    content->addChild(std::move(caption));
    // The dark grade colours are lifted until they read on the card's dark board.
    auto value = leftLabel(line.value, {218 + width, y}, 22, readableOn(line.colour, kCardBoard));
    outlineBlack(*value);
    content->addChild(std::move(value));
    y -= 36;
  }
  const bool self = sameUid(uid, ctx_.selfUid());
  // The choice depends on the player's position, the member's position and whether the card is the
  // player's own; an empty result gives a card with only a close button.
  std::vector<MemberAction> actions = memberCardActions(ctx_.myPosition(), position, self);
  engine::LifetimeToken alive = life_.token();
  // `x` is a share of the card's width. The helper refers to the local `content`, so it must be
  // called before that is moved into the popup; the button's own callback holds copies and can
  // outlive this method.
  auto addButton = [&](double x, const std::string& caption, const std::string& name, std::function<void()> fn) {
    auto b = CreateCommonButton(
        "Event_btn_03.png", Pos(size, x, 0.12), engine::Size(170, 50),
        [alive, fn = std::move(fn)](engine::Button&) {
          if (alive) fn();
        },
        ButtonTitle{caption, 20});
    b->setName(name);
    return content->addChild(std::move(b));
  };
  // Stays null when the card has actions, and the popup's back button is then left as the kit sets
  // it.
  engine::Button* close = nullptr;
  if (actions.empty()) {
    close = addButton(0.5, ctx_.text("button_close"), "popup_close", [this] {
      if (engine::Node* c = card_.get()) removeSelf(c);
    });
  }
  // Two buttons fit: 0.28 and 0.72 of 560 put their centres near 157 and 403. A third would land
  // at 1.16, outside the card.
  double x = 0.28;
  for (MemberAction action : actions) {
    // Each action takes `uid` by value. The parameter refers to the copy held by the tapped row,
    // which goes away with the list while the card's buttons may still be in use.
    std::function<void()> fn;
    switch (action) {
      case MemberAction::Expel:
        fn = [this, uid] { expel(uid); };
        break;
      case MemberAction::Appoint:
        fn = [this, uid] { appoint(uid); };
        break;
      case MemberAction::RemoveVice:
        fn = [this, uid] { removeVice(uid); };
        break;
      case MemberAction::Transfer:
        fn = [this, uid] { transfer(uid); };
        break;
    }
    addButton(x, ctx_.text(memberActionKey(action)), "guild_action_" + std::to_string(static_cast<int>(action)),
              std::move(fn));
    x += 0.44;
  }
  PopupRoot* card = CommonCreatePopupSmall(std::string("memberaction"), std::move(content), true);
  // Done after creation, because the popup that takes the back button does not exist while the
  // content is being built.
  if (card && close) card->setBackButton(close);
  card_ = engine::WeakHandle<engine::Node>(card);
}

void FamilyMembers::reopenList() {
  // The list is drawn again only when the player still has it (or a member's card from it) open; a reply that
  // comes after both were closed has changed the record, which the next opening shows.
  const bool shown = popupStanding(card_.get()) || popupStanding(list_.get());
  // `shown` has to be worked out before these removals, which leave nothing standing to ask about.
  // The card is not opened again, only the list.
  if (engine::Node* c = card_.get()) removeSelf(c);
  if (engine::Node* l = list_.get()) removeSelf(l);
  if (shown) onFamilyMember();
}

// The request leaves only from the confirm button, and the record changes only after the server
// agrees.
void FamilyMembers::expel(const json& uid) {
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(
      std::string("kickguild"),
      CreateCommonLabel(ctx_.text("GFL_unionManger_2"), std::nullopt, FontSize3, COLOR_WHITE, std::nullopt,
                        engine::Size(480, 180), engine::HAlign::Center, engine::VAlign::Center),
      [this, alive, uid] {
        if (!alive) return;
        HttpSend("union/del", {"del=" + jsonx::textOrNumber(uid)}, [this, alive](const json& e) {
          Reply reply(e);
          if (!alive || !reply.succeeded()) return;
          ReplyChanges changes(reply, "union/del");
          if (!changes.require("del", ReplyField::Integer).ok()) return;
          json& members = ctx_.record.members();
          // The member to erase is the one the reply names, not the one that was asked for.
          const json removed = fieldOf(reply.payload(), "del");
          bool gone = false;
          for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->is_object() && sameUid(it->value("uid", json()), removed)) {
              // Erasing invalidates the iterator, so the loop ends at once.
              members.erase(it);
              gone = true;
              break;
            }
          }
          // The count falls only with a member who was on the list.
          if (json* info = ctx_.record.info(); info && gone) (*info)["count"] = jsonx::numberOr(*info, "count", 0) - 1;
          CommonNote(ctx_.text("GFL_unionManger_1"));
          // Runs after the count has been lowered, so that the guild page draws the new number.
          // The slot is empty until the page's builders fill it.
          if (ctx_.page.SetFamilyInfo) ctx_.page.SetFamilyInfo();
          reopenList();
        });
      });
}

void FamilyMembers::appoint(const json& uid) {
  const json* info = ctx_.record.info();
  const int level = info ? jsonx::integerOr<int>(*info, "level", 1) : 1;
  const int vices = getSecondHostCount(ctx_.record.members());
  // Checked against the local record first, so a refusal costs no request. The note says either
  // that the player is not the leader or, filled with the current number of vice leaders and the
  // guild level, that no more can be appointed.
  if (std::optional<AppointRefusal> refusal = appointRefusal(ctx_.myPosition(), vices, level)) {
    if (*refusal == AppointRefusal::NotLeader) {
      CommonNote(ctx_.text("GFL_unionManger_4"));
    } else {
      CommonNote(formatTextOf(ctx_.text("GFL_unionManger_5"), vices, level));
    }
    return;
  }
  sendAssign(uid, kPositionViceLeader, "GFL_unionManger_3");
}

void FamilyMembers::removeVice(const json& uid) { sendAssign(uid, kPositionMember, "GFL_unionManger_6"); }

// The shared path of `appoint` and `removeVice`, which differ only in the position sent and in the
// text key noted on success. Both the uid and the position written to the record come from the
// reply.
void FamilyMembers::sendAssign(const json& uid, int position, const std::string& note) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/assign", {"touid=" + jsonx::textOrNumber(uid), "pos=" + std::to_string(position)},
           [this, alive, note](const json& e) {
             Reply reply(e);
             if (!alive || !reply.succeeded()) return;
             ReplyChanges changes(reply, "union/assign");
             if (!changes.require("touid", ReplyField::Integer).require("position", ReplyField::Integer).ok()) return;
             const json touid = fieldOf(reply.payload(), "touid");
             const json newPosition = fieldOf(reply.payload(), "position");
             for (json& m : ctx_.record.members())
               if (m.is_object() && sameUid(fieldOf(m, "uid"), touid)) m["position"] = newPosition;
             CommonNote(ctx_.text(note));
             reopenList();
           });
}

void FamilyMembers::transfer(const json& uid) {
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(
      std::string("buyguild"),
      CreateCommonLabel(ctx_.text("GFL_unionManger_8"), std::nullopt, FontSize3, COLOR_WHITE, std::nullopt,
                        engine::Size(480, 180), engine::HAlign::Center, engine::VAlign::Center),
      [this, alive, uid] {
        if (!alive) return;
        HttpSend("union/transfer", {"touid=" + jsonx::textOrNumber(uid)}, [this, alive](const json& e) {
          Reply reply(e);
          if (!alive || !reply.succeeded()) return;
          // Without the new leader nobody changes place: the player would be shown as stepped down for nobody.
          ReplyChanges changes(reply, "union/transfer");
          if (!changes.require("touid", ReplyField::Integer).ok()) return;
          const json touid = fieldOf(reply.payload(), "touid");
          // The player steps down before the new leader is raised. `myMember` points into the
          // members array, so it is used here and not kept: the sort below moves the entries.
          // Sorting waits until both positions are final.
          if (json* me = ctx_.myMember()) (*me)["position"] = kPositionViceLeader;
          for (json& m : ctx_.record.members())
            if (m.is_object() && sameUid(fieldOf(m, "uid"), touid)) m["position"] = kPositionLeader;
          sortMembers(ctx_.record.members());
          CommonNote(ctx_.text("GFL_unionManger_7"));
          reopenList();
        });
      });
}

void FamilyMembers::leave() {
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel(
      std::string("outguild"),
      CreateCommonLabel(ctx_.text("GFL_exitUnion_3"), std::nullopt, FontSize3, COLOR_WHITE, std::nullopt,
                        engine::Size(460, 160), engine::HAlign::Center, engine::VAlign::Center),
      [this, alive] {
        if (!alive) return;
        // Tested on confirming rather than on opening the question, so it uses the position and
        // member count of that moment.
        if (leaveRefused(ctx_.myPosition(), ctx_.record.members().size())) {
          CommonNote(ctx_.text("GFL_exitUnion_2"));
          return;
        }
        HttpSend("union/quit", {}, [this, alive](const json& e) {
          // Only success matters here; no field of the reply is read.
          if (!alive || !Reply(e).succeeded()) return;
          // Marks the player as without a guild before any screen is changed, so that whatever is
          // drawn next finds the new state.
          if (json* self = ctx_.self()) (*self)["union"] = 0;
          if (engine::Node* l = list_.get()) removeSelf(l);
          // A guild page left behind has no guild to show: the player goes home from it, and only from it.
          const engine::Node* tab = ctx_.frameNode("mFamilyLayer");
          if (tab && tab->isVisible() && ctx_.deps.ShowNew) ctx_.deps.ShowNew(kTabHome);
          CommonNote(ctx_.text("GFL_exitUnion_1"));
        });
      });
}

// Open to members of any position, who can read both settings; the leader's right is tested when a
// button is tapped.
void FamilyMembers::openManage() {
  const json* info = ctx_.record.info();
  if (!info) return;
  const engine::Size size{560, 580};
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(size);
  content->setAnchorPoint({0.5f, 0.5f});
  content->setPosition(kMidPopupCentre);
  content->addChild(CreateCommonLabel(ctx_.text("GFL_unionMangerLay_1"), Pos(size, 0.5, 0.93), 22, COLOR_WHITE,
                                      std::nullopt, engine::Size(500, 60), engine::HAlign::Center,
                                      engine::VAlign::Center));
  engine::LifetimeToken alive = life_.token();
  // Stacks caption, value and button by the panel's edges. For the first panel, centre 420 and
  // height 174 give a top of 507: caption at 483, value box centred at 507 - 48 - 20 = 439, button
  // at 333 + 34 = 367. Returns the value label so that a later reply can rewrite it.
  auto panel = [&](engine::Size panelSize, engine::Vec2 centre, const std::string& caption, const std::string& value,
                   engine::Size valueBox, const std::string& buttonKey, const std::string& buttonName,
                   std::function<void()> fn) {
    content->addChild(CommonCreateScale9Backgroud(panelSize, centre));
    const float top = centre.y + panelSize.height / 2;
    content->addChild(centred(ctx_.text(caption), {centre.x, top - 24}, 22, COLOR_ORANGE));
    auto text = CreateCommonLabel(value, engine::Vec2(centre.x, top - 48 - valueBox.height / 2), 20, COLOR_GREEN,
                                  std::nullopt, valueBox, engine::HAlign::Center, engine::VAlign::Top);
    engine::Label* shown = content->addChild(std::move(text));
    auto b = CreateCommonButton(
        "Event_btn_03.png", engine::Vec2(centre.x, centre.y - panelSize.height / 2 + 34), engine::Size(144, 50),
        [alive, fn = std::move(fn)](engine::Button&) {
          if (alive) fn();
        },
        ButtonTitle{ctx_.text(buttonKey)});
    b->setName(buttonName);
    content->addChild(std::move(b));
    return shown;
  };
  engine::Label* requirement =
      panel({441, 174}, {280, 420}, "GFL_unionMangerLay_14",
            formatTextOf(ctx_.text("GFL_unionMangerLay_6"), jsonx::numberOr(*info, "power", 0)), {400, 40},
            "button_setting", "guild_setting", [this] {
              if (ctx_.myPosition() != kPositionLeader) {
                CommonNote(ctx_.text("GFL_unionMangerLay_2"));
                return;
              }
              // Token for the input popup's confirm. Once it has expired, `a && ...` answers false
              // without calling into this object.
              engine::LifetimeToken a = life_.token();
              // One handle serves both input popups; the reply handlers use it to close the popup
              // after a successful change.
              settingPopup_ = engine::WeakHandle<engine::Node>(openInputPopup(
                  {"guilcondition", ctx_.text("GFL_unionMangerLay_3"), COLOR_GREEN, ctx_.text("GFL_unionMangerLay_4"),
                   ctx_.text("GFL_unionMangerLay_8"), ctx_.text("button_ok"),
                   [this, a](const std::string& typed) { return a && setRequirement(typed); }}));
            });
  // The announcement's panel stands clear of the popup's inner panel, as far from it as from the requirement's.
  engine::Label* announcement =
      panel({441, 243}, {280, 202}, "GFL_unionMangerLay_15", jsonx::textOr(*info, "announcement"), {400, 130},
            "button_edit", "guild_edit", [this] {
              if (ctx_.myPosition() != kPositionLeader) {
                CommonNote(ctx_.text("GFL_unionMangerLay_9"));
                return;
              }
              engine::LifetimeToken a = life_.token();
              settingPopup_ = engine::WeakHandle<engine::Node>(
                  openInputPopup({"guildnotice",
                                  ctx_.text("GFL_unionMangerLay_10"),
                                  COLOR_GREEN,
                                  {},
                                  ctx_.text("GFL_unionMangerLay_13"),
                                  ctx_.text("button_ok"),
                                  [this, a](const std::string& typed) { return a && setAnnouncement(typed); }}));
            });
  // Weak, because a reply can arrive after the manage popup is closed; the record is still updated
  // and only the label is skipped.
  requirementText_ = engine::WeakHandle<engine::Label>(requirement);
  announcementText_ = engine::WeakHandle<engine::Label>(announcement);
  CommonCreatePopupMid(std::string("guildmanage"), std::move(content), true);
}

// Answers false on every path, which keeps the input popup open. After a refused number or a
// failed request the player can correct the text and try again; success closes the popup from the
// reply handler.
bool FamilyMembers::setRequirement(const std::string& typed) {
  std::optional<int64_t> power = joinRequirementOf(typed);
  if (!power) {
    CommonNote(ctx_.text("GFL_unionMangerLay_7"));
    return false;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("union/power", {"power=" + std::to_string(*power)}, [this, alive](const json& e) {
    Reply reply(e);
    if (!alive || !reply.succeeded()) return;
    // The requirement shown is the server's: without it in the reply nothing is shown as set.
    ReplyChanges changes(reply, "union/power");
    if (!changes.require("power", ReplyField::Number).ok()) return;
    CommonNote(ctx_.text("GFL_unionMangerLay_5"));
    // Taken from the reply and not from what was typed, and used for both the record and the label
    // so they agree.
    const double power = reply.numberOr("power", 0);
    if (json* info = ctx_.record.info()) (*info)["power"] = power;
    if (engine::Label* l = requirementText_.get()) l->setString(formatTextOf(ctx_.text("GFL_unionMangerLay_6"), power));
    if (engine::Node* p = settingPopup_.get()) removeSelf(p);
  });
  return false;
}

bool FamilyMembers::setAnnouncement(const std::string& typed) {
  // The limit is on the width `utfstrlen` gives, not on the byte count. Widths from 1 to
  // `kAnnouncementMaxWidth` pass, so an empty announcement cannot be sent.
  const int width = utfstrlen(typed);
  if (width < 1 || width > kAnnouncementMaxWidth) {
    CommonNote(ctx_.text("GFL_unionMangerLay_12"));
    return false;
  }
  engine::LifetimeToken alive = life_.token();
  // Keeps a copy of the typed text, since the reply is asked only whether it succeeded. That copy
  // goes into the record and the label, and the guild page is redrawn after the record has it.
  HttpSend("union/announcement", {"s=" + typed}, [this, alive, typed](const json& e) {
    if (!alive || !Reply(e).succeeded()) return;
    CommonNote(ctx_.text("GFL_unionMangerLay_11"));
    if (json* info = ctx_.record.info()) (*info)["announcement"] = typed;
    if (engine::Label* l = announcementText_.get()) l->setString(typed);
    if (ctx_.page.SetFamilyInfo) ctx_.page.SetFamilyInfo();
    if (engine::Node* p = settingPopup_.get()) removeSelf(p);
  });
  // As with the requirement, the popup waits for the reply to close it.
  return false;
}
