/*
 * Shows the player's own record in a popup and runs the popups that change it: signature, title,
 * sound switches and logout. The record belongs to the run's user info and is looked up afresh for
 * each use. A confirmed signature or title goes to the server first and reaches the record only
 * after a successful reply, while sound choices wait in pending fields until OK. The node tree
 * owns the popups; `Profile` keeps weak handles to them, so a popup closed from elsewhere reads as
 * absent. Callbacks that may run late carry a lifetime token, which they test before they touch
 * `Profile`.
 */
#include "login/home/profile_popup.h"

#include <algorithm>
#include <utility>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/reply.h"
#include "core/net/json_access.h"
#include "core/data/multi_lan.h"
#include "core/start/sound.h"
#include "core/start/start_up.h"
#include "core/player/user_info.h"
#include "engine/platform/local_storage.h"
#include "engine/widgets/scroll_view.h"
#include "login/home/home_layer.h"
#include "ui/toolkit/common_note.h"
#include "ui/frame/frame_nav.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {

using json = nlohmann::json;
using engine::Size;
using engine::Vec2;

constexpr Size kButtonSize{144, 50};
// Rows of the Small popups' content (560x340): the first line inside the inner panel, and the buttons below it.
constexpr double kSmallTopRow = 0.72;
// Rows are fractions of the popup's height: 0.14 of 340 puts the button centres about 48 above the
// bottom edge.
constexpr double kSmallButtonRow = 0.14;
// This is both the fallback when the layout gives no cell size and the fixed step between rows in
// the chooser, so it has to agree with the layout's height or the rows overlap or leave gaps.
constexpr Size kTitleCellSize{490, 110};
constexpr Size kTitleListSize{490, 400};
constexpr float kTitleListBottom = 110;
constexpr Size kSignatureBox{440, 56};
constexpr Size kCheckSize{56, 56};
constexpr const char* kHookFrame = "pic_hook.png";
constexpr int kHookTag = 1;

// The root node owns the layout owner, so the member pointers and handlers live as long as the
// nodes they serve. `popup()` recognises the profile popup by this type.
class ProfileRoot final : public PopupRoot {
 public:
  std::unique_ptr<PlayerInfoLayer> owner;
};

// Ties a row's logic to its node. The chooser casts each created row to this type to reach the
// cell, so `create` must go on returning it.
class TitleCellRoot final : public engine::Layer {
 public:
  std::unique_ptr<UserTitleChooseCell> cell;
};

// Row order, row state and the owned count in the chooser's heading all go through this one test,
// so they agree with each other.
bool owns(const json& titleList, int id) { return FindValue(titleList, id); }

// The foot of the profile's popups: a cancel button that only closes, and the confirming one.
void addCancelAndConfirm(engine::Node& content, engine::Size area, double y, const std::string& cancel,
                         const std::string& confirm, engine::Button::Handler onConfirm) {
  // Cancel undoes nothing: a pending title or sound value stays in `Profile`, but is overwritten
  // from the record or the storage when its popup is next opened.
  content.addChild(CreateCommonButton("Event_btn_01.png", Pos(area, 0.3, y), kButtonSize,
                                      [](engine::Button& b) { closePopupOf(b); }, ButtonTitle{cancel, FontSize6}));
  // The confirming button does not close the popup by itself; the handler passed in has to, which
  // lets a refused entry stay on screen.
  content.addChild(
      CreateCommonButton("Event_btn_03.png", Pos(area, 0.7, y), kButtonSize, std::move(onConfirm),
                         ButtonTitle{confirm, FontSize6}));
}

}  // namespace

// ---- pure rules

int signatureWidth(std::string_view text) {
  // Walks from first byte to first byte. "aé中" takes 1 + 2 + 3 bytes and has width 1 + 2 + 2 = 5.
  int width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain `char` may be signed; without the cast a byte such as 0xE4 would be negative and pass
    // as below 0xC0.
    const auto b = static_cast<unsigned char>(text[i]);
    width += b < 0xC0 ? 1 : 2;
    std::size_t len = 1;
    // The limits are tested from the highest down, so each branch needs just its lower bound. A
    // byte from 0x80 to 0xBF met here counts as a character of one byte and width 1.
    if (b >= 0xFC) {
      len = 6;
    } else if (b >= 0xF8) {
      len = 5;
    } else if (b >= 0xF0) {
      len = 4;
    } else if (b >= 0xE0) {
      len = 3;
    } else if (b >= 0xC0) {
      len = 2;
    }
    // The step is at least 1, so the loop ends. A character cut off at the end of the text may
    // carry `i` past the size, which merely stops the loop, as the bytes after the first are not
    // read.
    i += len;
  }
  return width;
}

// Width 0 occurs only for an empty text, so the lower bound refuses just that. Thirty Latin
// letters or fifteen Chinese characters fit; sixteen Chinese characters make 32 and are refused.
bool signatureAccepted(std::string_view text) {
  const int width = signatureWidth(text);
  return width >= 1 && width <= kSignatureMaxWidth;
}

// Two passes over the same range keep each group ascending. With 103 and 110 owned the result is
// 103, 110, 101, 102, 104 and so on. It has 12 entries whatever the list holds, since ids outside
// the range are not looked at.
std::vector<int> titleOrder(const json& titleList) {
  std::vector<int> ids;
  for (int id = kFirstTitleId; id < kFirstTitleId + USER_TITLE_MAX; ++id)
    if (owns(titleList, id)) ids.push_back(id);
  for (int id = kFirstTitleId; id < kFirstTitleId + USER_TITLE_MAX; ++id)
    if (!owns(titleList, id)) ids.push_back(id);
  return ids;
}

// With 103 chosen, and 103 and 105 owned, row 103 is Chosen, 105 is Disabled and the others are
// Locked. Once the choice is cleared to 0, both 103 and 105 become Unchosen, so changing title
// takes two taps: clear, then choose.
TitleRowState titleRowState(int titleId, int choice, const json& titleList) {
  // The choice first: a current title that the list lacks must still be pressable, or it could not be cleared.
  if (choice != 0 && titleId == choice) return TitleRowState::Chosen;
  if (!owns(titleList, titleId)) return TitleRowState::Locked;
  return choice == 0 ? TitleRowState::Unchosen : TitleRowState::Disabled;
}

// ---- UserTitleChooseCell

UserTitleChooseCell::UserTitleChooseCell() {
  // The strings must match the names in the layout. The pointers are null until `loadLayout` has
  // run, so `setState` cannot be called on a cell that was merely constructed.
  bindMember("lbUserTitle", lbUserTitle);
  bindMember("lbHowToGet", lbHowToGet);
  bindMember("lbLocked", lbLocked);
  bindMember("spChoosed", spChoosed);
  bindMember("spDisable", spDisable);
  bindMember("btnStageChange", btnStageChange);
  bindHandler("onClickTitle", &UserTitleChooseCell::onClickTitle);
}

// The cell must exist before the layout loads, because the loader binds the nodes and handlers to
// it. Without language tables the texts come from `uiText` and `uiTitleText`.
std::unique_ptr<engine::Node> UserTitleChooseCell::create(Data data, const MultiLanTables* lan) {
  auto root = std::make_unique<TitleCellRoot>();
  root->cell = std::make_unique<UserTitleChooseCell>();
  UserTitleChooseCell& self = *root->cell;
  self.data_ = std::move(data);
  engine::LayoutResult layout = engine::loadLayout("login/home/UserTitleChooseCell", self);
  root->setContentSize(layout.cellSize.value_or(kTitleCellSize));
  root->addChild(std::move(layout.root));
  const std::string id = std::to_string(self.data_.titleId);
  auto text = [lan](const std::string& key) { return lan ? lan->MultiLan(key) : uiText(key); };
  self.lbUserTitle->setString(lan ? lan->KHMultiLan("honor_" + id) : uiTitleText("honor_" + id));
  self.lbUserTitle->setColor(readableOn(equipColorForQuality(titleColorQuality(self.data_.titleId)), kTitleRowField));
  self.lbHowToGet->setString(text("description_con_" + id));
  self.lbLocked->setString(text("usetitle_desc"));
  self.btnStageChange->setTag(self.data_.titleId);
  // A provisional state that keeps the row from being pressed; the real one comes from
  // `refreshTitleRows` once the chooser is open.
  self.setState(TitleRowState::Locked);
  return root;
}

// Everything is hidden and disabled first and each case turns on what it needs, so the result does
// not depend on the state before. A new state needs its own case, or the row shows none of these
// parts.
void UserTitleChooseCell::setState(TitleRowState state) {
  state_ = state;
  btnStageChange->setVisible(false);
  btnStageChange->setEnabled(false);
  spChoosed->setVisible(false);
  spDisable->setVisible(false);
  lbLocked->setVisible(false);
  switch (state) {
    case TitleRowState::Locked:
      lbLocked->setVisible(true);
      break;
    case TitleRowState::Unchosen:
      btnStageChange->setVisible(true);
      btnStageChange->setEnabled(true);
      break;
    // The chosen row stays pressable because a second tap on it clears the choice.
    case TitleRowState::Chosen:
      spChoosed->setVisible(true);
      btnStageChange->setVisible(true);
      btnStageChange->setEnabled(true);
      break;
    // The button is shown but left disabled: another title is chosen and has to be cleared first.
    case TitleRowState::Disabled:
      spDisable->setVisible(true);
      btnStageChange->setVisible(true);
      break;
  }
}

// The row does not change its own state. The callback leads to `toggleTitle`, which repaints all
// rows, since one choice alters the state of the others.
void UserTitleChooseCell::onClickTitle(engine::Node&) {
  if (data_.cb_setTitleState) data_.cb_setTitleState(data_.titleId);
}

// ---- PlayerInfoLayer

PlayerInfoLayer::PlayerInfoLayer(Profile& profile) : profile_(profile) {
  bindMember("mPlayerInfoSwallowLayer", mPlayerInfoSwallowLayer);
  bindMember("mTitlePlayerInfo", mTitlePlayerInfo);
  // Array index 0 is bound to "mButton1", index 5 to "mButton6"; the captions "playerinfo_button1"
  // to "playerinfo_button6" follow the same shift.
  for (std::size_t i = 0; i < mButton.size(); ++i) bindMember("mButton" + std::to_string(i + 1), mButton[i]);
  bindMember("mPlayerHead", mPlayerHead);
  bindMember("mPlayerName", mPlayerName);
  bindMember("mPlayerUsid", mPlayerUsid);
  bindMember("mVip", mVip);
  bindMember("mPlayerTitle", mPlayerTitle);
  bindMember("mPlayerType", mPlayerType);
  bindMember("mPlayerLevel", mPlayerLevel);
  bindMember("mPlayerHonor", mPlayerHonor);
  bindMember("mPlayerExp", mPlayerExp);
  bindMember("mPlayerVip", mPlayerVip);
  bindMember("mPlayerSignature", mPlayerSignature);
  // Handlers hold a plain pointer to `Profile` together with its token, and the token is tested
  // before the pointer is used, in case the popup outlives the profile.
  Profile* p = &profile_;
  engine::LifetimeToken alive = profile_.token();
  auto add = [this, p, alive](const char* name, void (Profile::*action)()) {
    addHandler(name, [p, alive, action](engine::Node&) {
      if (alive) (p->*action)();
    });
  };
  add("onChangeSignatureBtnClick", &Profile::onChangeSignatureBtnClick);
  add("onChangePlayerTitleBtnClick", &Profile::onChangePlayerTitleBtnClick);
  add("onVipDetailBtnClick", &Profile::onVipDetailBtnClick);
  add("onVoiceControlBtnClick", &Profile::onVoiceControlBtnClick);
  add("onLogoutBtnClick", &Profile::onLogoutBtnClick);
  add("onFeedbackBtnClick", &Profile::onFeedbackBtnClick);
  add("onClosePlayerInfoBtnClick", &Profile::onClosePlayerInfoBtnClick);
}

// ---- Profile

Profile::~Profile() = default;

// The tables are asked for on each call instead of being kept, so a replaced table set is used
// from the next text on. An unset getter and a null table both fall back to `uiText`.
std::string Profile::text(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->MultiLan(key) : uiText(key);
}

std::string Profile::khText(const std::string& key) const {
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  return lan ? lan->KHMultiLan(key) : uiTitleText(key);
}

// Returns the live record, so writing through the pointer changes the run's data. Null when there
// is no getter, no user info or no record; callers test it each time, also after a reply.
json* Profile::userSelf() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

engine::LocalStorage& Profile::storage() const { return deps_.storage ? deps_.storage() : engine::localStorage(); }

// Null when nothing is open or the node has gone, which lets late replies ask for the popup
// without knowing whether it was closed.
PlayerInfoLayer* Profile::popup() const {
  auto* root = dynamic_cast<ProfileRoot*>(topNode_.get());
  return root ? root->owner.get() : nullptr;
}

void Profile::PlayerInfoLayerEnter() {
  engine::Layer* layer = popupLayer();
  if (!layer) return;
  loadHomeSheet();
  // Removes an earlier popup first; otherwise `topNode_` would be overwritten and the old one left
  // on the layer with no handle to close it.
  PlayerInfoLayerExit();
  auto root = std::make_unique<ProfileRoot>();
  root->setContentSize(CommonSize);
  // The owner sits on the heap inside the root, so the reference below and the layout's bindings
  // stay valid when the root is moved into the layer.
  root->owner = std::make_unique<PlayerInfoLayer>(*this);
  PlayerInfoLayer& self = *root->owner;
  engine::LayoutResult layout = engine::loadLayout("login/home/PlayerInfoLayer", self);
  root->addChild(std::move(layout.root));
  for (std::size_t i = 0; i < self.mButton.size(); ++i)
    self.mButton[i]->setTitle(engine::Button::State::Normal, text("playerinfo_button" + std::to_string(i + 1)));
  self.mTitlePlayerInfo->setString(khText("mTitlePlayerInfo"));
  // The handle has to be set before `fill`, which finds the popup through it.
  topNode_ = engine::WeakHandle<engine::Node>(layer->addChild(std::move(root)));
  fill();
}

void Profile::PlayerInfoLayerExit() {
  if (engine::Node* open = topNode_.get()) open->removeFromParent();
  topNode_.reset();
}

// Does nothing without an open popup or a record; in the latter case the popup stays up with just
// its captions set.
void Profile::fill() {
  PlayerInfoLayer* p = popup();
  const json* self = userSelf();
  if (!p || !self) return;
  SetTouchEventForLayer(*p->mPlayerInfoSwallowLayer, [](const engine::Touch&) {});
  const double role = jsonx::numberOr(*self, "role", 0);
  const double level = jsonx::numberOr(*self, "level", 0);
  const double title = jsonx::numberOr(*self, "title", 0);
  const std::string vip = jsonx::numberText(jsonx::numberOr(*self, "vip", 0));
  // When no portrait frame is found, the sprite keeps the picture from the layout.
  if (auto head = SetMyHead(jsonx::integerOr<int>(role, 0), jsonx::integerOr<int>(*self, "sex", 0), 2))
    p->mPlayerHead->setSpriteFrame(*head);
  p->mPlayerName->setString(jsonx::textOr(*self, "name"));
  p->mPlayerUsid->setString(text("playerinfo_desc1") + jsonx::numberText(jsonx::numberOr(*self, "uid", 0)));
  p->mVip->setString(vip);
  // Title 0 means none and gets its own text; title 103 looks up "description_103".
  p->mPlayerTitle->setString(text("playerinfo_desc2") +
                             (title == 0 ? text("desc_nothing") : text("description_" + jsonx::numberText(title))));
  p->mPlayerType->setString(text("playerinfo_desc3") + text("role_career_" + jsonx::numberText(role)));
  p->mPlayerLevel->setString(text("playerinfo_desc4") + jsonx::numberText(level));
  p->mPlayerHonor->setString(text("playerinfo_desc5") + jsonx::numberText(jsonx::numberOr(*self, "prestige", 0)));
  const GameData* data = deps_.gameData ? deps_.gameData() : nullptr;
  // The needed experience comes from the "exp" table row of the current level. Without data or a
  // row it shows 0, so 250 points read "250/0".
  const json* expRow = data ? data->getTableRow("exp", level) : nullptr;
  p->mPlayerExp->setString(text("playerinfo_desc6") + jsonx::numberText(jsonx::numberOr(*self, "exp", 0)) + "/" +
                           jsonx::numberText(expRow ? jsonx::numberOr(*expRow, "exp", 0) : 0));
  p->mPlayerVip->setString(text("playerinfo_desc7") + "VIP" + vip);
  p->mPlayerSignature->setString(jsonx::textOr(*self, "sign_msg"));
}

// ---- handlers

void Profile::onClosePlayerInfoBtnClick() { PlayerInfoLayerExit(); }

void Profile::onVipDetailBtnClick() {
  if (deps_.onVipClick) deps_.onVipClick();
}

void Profile::onFeedbackBtnClick() {
  if (deps_.openFeedback) deps_.openFeedback();
}

void Profile::onLogoutBtnClick() {
  auto label = CreateCommonLabel(text("playerinfo_desc15"), std::nullopt, FontSize3);
  engine::LifetimeToken alive = life_.token();
  CreateSmallPopupWithCancel("logout", std::move(label),
                             [this, alive] {
                               if (alive) onSureLogout();
                             },
                             true);
}

// Inside this member the plain call reaches the free function, because the dependency of the same
// name belongs to `deps_`, not to `Profile`.
void Profile::onSureLogout() {
  if (deps_.gameEntrance) {
    deps_.gameEntrance();
  } else {
    gameEntrance();
  }
}

void Profile::onChangeSignatureBtnClick() {
  auto content = CreateLayer(POPUP_SIZE_SML);
  content->addChild(CreateCommonLabel(text("playerinfo_desc8"), Pos(POPUP_SIZE_SML, 0.5, kSmallTopRow), FontSize2,
                                      COLOR_GREEN));
  auto box = std::make_unique<engine::EditBox>(kSignatureBox, "frame_plate.png", engine::Insets(12));
  box->setAnchorPoint({0.5f, 0.5f});
  box->setPosition(Pos(POPUP_SIZE_SML, 0.5, 0.46));
  box->setReturnType(engine::EditBox::ReturnType::Send);
  // The rule of the request holds while the player types: no more than the signature's width fits.
  box->setLengthMeasure(signatureWidth);
  // The limit counts in the measure set above, so it is 30 units of width, not 30 bytes.
  box->setMaxLength(kSignatureMaxWidth);
  box->setText(text("playerinfo_desc11"));
  box->setName("signatureBox");
  // The plain pointer stays valid for the confirm handler because box and button belong to the
  // same content and go together.
  engine::EditBox* entry = content->addChild(std::move(box));
  engine::LifetimeToken alive = life_.token();
  addCancelAndConfirm(*content, POPUP_SIZE_SML, kSmallButtonRow, text("button_cancel"), text("button_ok"),
                      [this, alive, entry](engine::Button&) {
                        if (alive) sendSignature(entry->getText());
                      });
  // The handle is kept so that a successful reply can close the popup; until then it stays open
  // with the player's text.
  signaturePopup_ = engine::WeakHandle<engine::Node>(CommonCreatePopupSmall("signmyword", std::move(content), false));
}

// A refused text gives a note and sends nothing. A failed reply changes neither the record nor the
// popups.
void Profile::sendSignature(const std::string& entry) {
  if (!signatureAccepted(entry)) {
    CommonNote(text("playerinfo_desc10"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("user/signmsg", {"msg=" + entry}, [this, alive, entry](const json& reply) {
    if (!alive || !Reply(reply).succeeded()) return;
    const json& payload = Reply(reply).payload();
    if (payload.is_null()) return;
    // The text the server returns takes precedence; the entry is used when the reply names none.
    const std::string stored = jsonx::textOr(payload, "msg", entry);
    CommonNote(text("playerinfo_desc9"));
    // Record and label are updated separately: the profile popup may be closed by the time the
    // reply arrives, and then the next `fill` shows the new text from the record.
    if (json* self = userSelf()) (*self)["sign_msg"] = stored;
    if (PlayerInfoLayer* p = popup()) p->mPlayerSignature->setString(stored);
    if (engine::Node* open = signaturePopup_.get()) open->removeFromParent();
    signaturePopup_.reset();
  });
}

void Profile::onChangePlayerTitleBtnClick() {
  PlayerInfoLayerExit();
  const json* self = userSelf();
  if (!self) return;
  // Each opening starts from the record's title, which drops a choice left unsaved earlier.
  titleChoice_ = jsonx::integerOr<int>(*self, "title", 0);
  const json& owned = jsonx::arrayOrEmpty(*self, "title_list");
  int ownedCount = 0;
  // Counts within the known range instead of taking the list's size, so an id outside it cannot
  // spoil the second figure: 3 owned gives 3 and 9.
  for (int id = kFirstTitleId; id < kFirstTitleId + USER_TITLE_MAX; ++id) ownedCount += owns(owned, id) ? 1 : 0;

  auto content = CreateLayer(POPUP_SIZE_MID, std::nullopt, Pos(POPUP_SIZE_MID));
  content->addChild(CreateCommonLabel(formatTextOf(text("playerinfo_desc12"), ownedCount, USER_TITLE_MAX - ownedCount),
                                      Pos(POPUP_SIZE_MID, 0.5, 0.83), FontSize2, COLOR_FNT_CommonYellow));
  auto* area = content->addChild(CreateLayer(kTitleListSize, std::nullopt,
                                             Vec2((POPUP_SIZE_MID.width - kTitleListSize.width) / 2, kTitleListBottom),
                                             Vec2(0, 0)));
  area->setName("titleList");
  const std::vector<int> order = titleOrder(owned);
  auto container = std::make_unique<engine::Node>();
  const float height = kTitleCellSize.height * static_cast<float>(order.size());
  // Twelve rows of 110 make 1320. The maximum keeps the container at least as tall as the 400 high
  // view if there are ever fewer rows, so that they still start at the top.
  container->setContentSize({kTitleListSize.width, std::max(height, kTitleListSize.height)});
  const float top = container->getContentSize().height;
  // The old pointers belong to rows of an earlier chooser and must go before new ones are added.
  titleCells_.clear();
  engine::LifetimeToken alive = life_.token();
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  for (std::size_t i = 0; i < order.size(); ++i) {
    UserTitleChooseCell::Data data;
    data.titleId = order[i];
    data.cb_setTitleState = [this, alive](int id) {
      if (alive) toggleTitle(id);
    };
    auto row = UserTitleChooseCell::create(std::move(data), lan);
    row->setName("titleRow" + std::to_string(order[i]));
    // The y axis points up, so rows are placed downwards from the top: the first at 1320 - 110 =
    // 1210, the twelfth at 0.
    row->setPosition(0, top - kTitleCellSize.height * static_cast<float>(i + 1));
    // A borrowed pointer: the row's node owns the cell, so it is valid only while the chooser
    // exists.
    titleCells_.push_back(static_cast<TitleCellRoot*>(row.get())->cell.get());
    container->addChild(std::move(row));
  }
  // The offset 400 - 1320 = -920 brings the container's top edge to the top of the view, so the
  // list opens at the first row.
  CreateScrollViewByFather(*area, std::move(container), Vec2(0, kTitleListSize.height - top));
  addCancelAndConfirm(*content, POPUP_SIZE_MID, 0.09, text("button_cancel"), text("button_save"),
                      [this, alive](engine::Button&) {
                        if (alive) saveTitle();
                      });
  titleChooser_ = engine::WeakHandle<engine::Node>(
      CommonCreatePopupMid("changebigname", std::move(content), true, {}, true));
  // Must follow the assignment of `titleChooser_`: without a live handle the refresh returns at
  // once and the rows would all stay Locked.
  refreshTitleRows();
}

void Profile::refreshTitleRows() {
  // This test guards the loop below. `titleCells_` is not emptied when the chooser closes, so
  // without it the loop would follow pointers to destroyed cells.
  if (!titleChooser_) return;
  // Static because `owned` is a reference and needs an array that outlives the statement.
  static const json kNone = json::array();
  const json* self = userSelf();
  const json& owned = self ? jsonx::arrayOrEmpty(*self, "title_list") : kNone;
  for (UserTitleChooseCell* cell : titleCells_) cell->setState(titleRowState(cell->titleId(), titleChoice_, owned));
}

// A tap on 103 sets the choice to 103 and another tap sets it back to 0. This is local until
// `saveTitle`.
void Profile::toggleTitle(int titleId) {
  titleChoice_ = titleChoice_ == titleId ? 0 : titleId;
  refreshTitleRows();
}

void Profile::saveTitle() {
  json* self = userSelf();
  if (!self) return;
  // An unchanged choice just closes the chooser, with no request and no note.
  if (titleChoice_ == jsonx::integerOr<int>(*self, "title", 0)) {
    if (engine::Node* open = titleChooser_.get()) open->removeFromParent();
    titleChooser_.reset();
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // A choice of 0 is sent as "title=0" and takes the title off. The choice is also captured by
  // value, since the player can still tap rows while the request runs.
  HttpSend("user/title", {"title=" + std::to_string(titleChoice_)},
           [this, alive, asked = titleChoice_](const json& reply) {
             const Reply r(reply);
             if (!alive || !r.succeeded()) return;
             // The title the reply names, or else the one the request asked for: a success set it.
             if (json* record = userSelf()) (*record)["title"] = r.number("title").value_or(asked);
             // The chooser may have been cancelled meanwhile; the title is still stored, and the
             // handle then simply yields null.
             if (engine::Node* open = titleChooser_.get()) open->removeFromParent();
             titleChooser_.reset();
             CommonNote(text("playerinfo_desc14"));
           });
}

void Profile::onVoiceControlBtnClick() {
  engine::LocalStorage& store = storage();
  // A switch that was never stored reads as 0, which is on.
  pendingMusic = static_cast<int>(store.getInteger(M::kMusicTagKey, 0));
  pendingEffect = static_cast<int>(store.getInteger(M::kEffectTagKey, 0));

  auto content = CreateLayer(POPUP_SIZE_SML);
  engine::LifetimeToken alive = life_.token();
  // This helper captures by reference, which is fine as it runs only within this call. The
  // button's handler lives on, so it copies the token and a pointer to the pending member instead.
  auto row = [&](const char* key, double y, int* pending, const char* name) {
    content->addChild(CreateCommonLabel(text(key), Pos(POPUP_SIZE_SML, 0.22, y), FontSize4, COLOR_WHITE,
                                        Vec2(0, 0.5f)));
    auto check = CreateCommonButton("frame_tile.png", Pos(POPUP_SIZE_SML, 0.75, y), kCheckSize,
                                    [alive, pending](engine::Button& b) {
                                      if (!alive) return;
                                      engine::Node* hook = b.getChildByTag(kHookTag);
                                      // A visible hook means off. From on (0, hook hidden) a tap
                                      // shows the hook and sets the pending value to 1; the next
                                      // tap reverses both. The tap itself neither changes the
                                      // sound nor stores anything.
                                      const bool off = !(hook && hook->isVisible());
                                      if (hook) hook->setVisible(off);
                                      *pending = off ? M::MUSIC_OFF : M::MUSIC_ON;
                                    });
    check->setName(name);
    auto hook = CreateCommonSprite(kHookFrame, Pos(kCheckSize));
    hook->setVisible(*pending == M::MUSIC_OFF);
    check->addChild(std::move(hook), 1, kHookTag);
    content->addChild(std::move(check));
  };
  row("playerinfo_close_music", 0.64, &pendingMusic, "soundMusicCheck");
  row("playerinfo_close_effect", 0.42, &pendingEffect, "soundEffectCheck");
  addCancelAndConfirm(*content, POPUP_SIZE_SML, kSmallButtonRow, text("button_cancel"), text("button_ok"),
                      [this, alive](engine::Button& b) {
                        if (alive) {
                          // The pending values reach the sound object only here, on OK. Without
                          // one they are dropped.
                          if (M* sound = deps_.sound ? deps_.sound() : nullptr) {
                            sound->setMusicTag(pendingMusic);
                            sound->setEffectTag(pendingEffect);
                          }
                        }
                        // Outside the token test, so the popup closes even when the profile is
                        // gone.
                        closePopupOf(b);
                      });
  soundPopup_ = engine::WeakHandle<engine::Node>(CommonCreatePopupSmall("setup", std::move(content), false));
}
