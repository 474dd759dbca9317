/*
 * Builds the home tab's gift popup and carries a claim or a typed gift code to the server and
 * back. onMainGift sorts UserQusetInfo, makes a row per gift and gives each row's button its
 * 1-based place as a tag; onGiftReward turns that tag back into a gift, so the list must keep its
 * order while the rows are up. Banner swipes, arrows and the timer all meet in stepBanner, which
 * moves the shared questActTag and lets showBanner redraw. Callbacks that use the layer later test
 * a token of life_ first. Server gains are checked before the player's data changes.
 */
#include "login/home/quest_gift_popup.h"

#include <algorithm>
#include <utility>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_config.h"
#include "core/data/game_data.h"
#include "core/net/request_items.h"
#include "core/data/multi_lan.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_attr.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "core/start/sound.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "login/guide/attention_marks.h"
#include "login/guide/game_guide.h"
#include "login/home/feedback.h"
#include "login/home/home_layer.h"
#include "login/home/more_popup.h"
#include "login/home/player_detail.h"
#include "login/home/profile_popup.h"
#include "login/home/social_bind.h"
#include "login/mail/compensation.h"
#include "login/tasks/task_model.h"
#include "native/native_part.h"
#include "ui/frame/frame_nav.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

namespace {

using json = nlohmann::json;
using engine::Size;
using engine::Vec2;

// The gift popup's content, in the Big frame's coordinates (560x840).
constexpr Size kGiftArea = POPUP_SIZE_BIG;
constexpr Size kRulePlate{500, 60};
// The double Y values are fractions of the area's height, as Pos takes them: kBannerY 0.735 of 840
// is 617.4. The float values are plain coordinates in the same area.
constexpr double kRuleY = 0.872;
constexpr Size kBannerSize{420, 150};
constexpr double kBannerY = 0.735;
constexpr float kArrowX = 40;
constexpr Size kArrowSize{56, 56};
constexpr float kListLeft = 30;
constexpr float kListBottom = 100;
constexpr float kListTopWithoutBanner = 700;
constexpr float kListTopWithBanner = 525;
constexpr float kListWidth = 500;
// Rows keep their 580x150 cell and are drawn at the list's width.
constexpr Size kGiftCellSize{580, 150};
// 500 / 580 is about 0.862, so a 150-high cell takes about 129.3 of the list's height.
constexpr float kGiftCellScale = kListWidth / kGiftCellSize.width;
// The most rows the gift list builds: a player has a handful of gifts open at a time.
constexpr std::size_t kGiftRowsMost = 100;
constexpr double kButtonY = 0.07;
constexpr Size kButtonSize{144, 50};

constexpr float kBannerSeconds = 4;
constexpr float kArrowFadeSeconds = 1.5f;

// The gift-code popup (Small frame content, 560x340).
constexpr Size kCodeBox{400, 56};
// The limit applies to the text as typed, spaces included; filterGiftCode removes those only on
// sending.
constexpr int kCodeMaxLength = 40;

// A row of the gift list: the layout's node, owning its cell.
class GiftCellRoot final : public engine::Layer {
 public:
  // The layout's button calls back into this cell, so the cell has to live as long as the node
  // that shows it.
  std::unique_ptr<GiftCell> cell;
};

}  // namespace

// ---- pure rules

double QuestGift::id() const { return jsonx::numberOr(dynamicData, "id", 0); }

void computeQuestGift(QuestGift& gift, const GameData& gameData, const json& documentData) {
  // The lookup is repeated on later calls only while it has found nothing; progress and target are
  // worked out afresh each time.
  if (!gift.staticData) gift.staticData = gameData.getQuest(gift.id());
  const json empty = json::object();
  const json& row = gift.staticData ? *gift.staticData : empty;
  gift.numMax = jsonx::numberOr(row, "condition", 0);
  const json& self = jsonx::objectOrEmpty(documentData, "info");
  switch (jsonx::integerOr<int>(row, "qtype", 0)) {
    case QUEST_TYPE_MARK:
    case QUEST_TYPE_OPEN:
      gift.num = jsonx::numberOr(self, "logon_days", 0);
      break;
    case QUEST_TYPE_LEVEL:
      gift.num = jsonx::numberOr(self, "level", 0);
      break;
    case QUEST_TYPE_PASS:
      // Progress is one less than the stored id: an id of 5 counts as 4, which meets a condition
      // of 4 but not of 5. A document without "pve" gives -1.
      gift.num = jsonx::numberOr(jsonx::objectOrEmpty(documentData, "pve"), "id", 0) - 1;
      break;
    case QUEST_TYPE_PAY:
      gift.num = jsonx::numberOr(self, "pay_cash_count", 0);
      break;
    case QUEST_TYPE_FIRST:
      gift.num = jsonx::numberOr(self, "pay_cash_count", 0);
      // Replaces the row's own condition: a pay_cash_count of 1 is enough, whatever the table
      // says.
      gift.numMax = 1;
      break;
    case QUEST_TYPE_WING:
      gift.num = jsonx::numberOr(jsonx::objectOrEmpty(documentData, "wing"), "lv", 0);
      break;
    // A kind not handled above leaves num as it was, which is 0 for a fresh entry.
    default:
      break;
  }
  gift.bDone = gift.num >= gift.numMax;
}

// Entries without a static row compare as id 0. Equal entries are neither before nor after one
// another, as the sort requires, and onMainGift's stable sort then keeps their previous order.
bool SortQuest(const QuestGift& a, const QuestGift& b) {
  if (a.bDone != b.bDone) return a.bDone;
  const double ia = a.staticData ? jsonx::numberOr(*a.staticData, "id", 0) : 0;
  const double ib = b.staticData ? jsonx::numberOr(*b.staticData, "id", 0) : 0;
  return ia < ib;
}

// Wraps at both ends. With 3 entries, a step of +1 from 3 gives 4, then 4 % 3 = 1; a step of -1
// from 1 gives 0, then 0 + 3 = 3. A step of 0 only pulls a stale position into range, so 5 becomes
// 2.
int stepBannerPosition(int position, int step, int count) {
  position += step;
  if (count > 0 && position > count) position %= count;
  // Also catches an exact multiple from the line before: 6 of 3 leaves remainder 0, which stands
  // for the last entry, 3.
  if (position <= 0) position += count;
  // Reached out of range when count is 0 or the position lies more than one round below zero; the
  // result is then 1, so with no entries the caller must not use it as an index.
  if (position < 1 || position > count) position = 1;
  return position;
}

BannerGesture bannerGesture(Vec2 start, Vec2 end, const engine::Rect& banner) {
  // Only the height is checked, since a swipe may well end left or right of the banner. Leaving it
  // upwards or downwards cancels the gesture.
  if (end.y < banner.minY() || end.y > banner.maxY()) return BannerGesture::None;
  // On the 420-wide banner a swipe must cover more than 105; exactly 105 is still a tap. Moving
  // right means Next, moving left Previous.
  const float quarter = banner.size.width / 4;
  if (end.x - start.x > quarter) return BannerGesture::Next;
  if (start.x - end.x > quarter) return BannerGesture::Previous;
  return BannerGesture::Tap;
}

std::optional<std::string> filterGiftCode(std::string_view entry) {
  std::string code;
  for (char c : entry) {
    if (c == ' ') continue;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    // One foreign byte rejects the whole entry instead of being dropped. Each byte of a non-ASCII
    // UTF-8 character falls outside these ranges, so such characters are rejected too. "AB 12|c"
    // passes as "AB12|c".
    if (!letter && !digit && c != '|') return std::nullopt;
    code.push_back(c);
  }
  return code;
}

// ---- GiftCell

GiftCell::GiftCell() {
  // These names, spelling included, are the keys by which the layout loader fills the members, so
  // they can change only together with the layout. The pointers are null until create has loaded
  // it.
  bindMember("lb_main_gift_name", lb_main_gift_name);
  bindMember("lb_mian_gift_desc", lb_mian_gift_desc);
  bindMember("bt_gift_re", bt_gift_re);
  bindMember("lb_gift_desc1", lb_gift_desc1);
  bindMember("lb_gift_desc2", lb_gift_desc2);
  bindHandler("onGiftReward", &GiftCell::onGiftRewardClick);
}

std::unique_ptr<engine::Node> GiftCell::create(Data data, const MultiLanTables* lan) {
  auto root = std::make_unique<GiftCellRoot>();
  // The root takes the cell before the layout is loaded, so the members and handlers the loader
  // binds refer to an object that already has its final owner.
  root->cell = std::make_unique<GiftCell>();
  GiftCell& self = *root->cell;
  self.data_ = std::move(data);
  engine::LayoutResult layout = engine::loadLayout("login/home/GiftCell", self);
  root->setContentSize(layout.cellSize.value_or(kGiftCellSize));
  root->addChild(std::move(layout.root));

  // Without language tables the texts come from uiText, so a row can be built with lan null.
  auto text = [lan](const std::string& key) { return lan ? lan->MultiLan(key) : uiText(key); };
  const QuestGift* info = self.data_.info;
  // Stands in for a missing gift or static row, so the text reads below need no null checks. It
  // must outlive `row`, which may refer to it.
  const json empty = json::object();
  const json& row = info && info->staticData ? *info->staticData : empty;
  self.lb_main_gift_name->setString(text(jsonx::textOr(row, "name")));
  self.lb_mian_gift_desc->setString(text(jsonx::textOr(row, "special_desc")));
  const bool done = info && info->bDone;
  // The button and its caption lb_gift_desc1 show together on a done gift; lb_gift_desc2 takes
  // their place on an unfinished one.
  self.bt_gift_re->setVisible(done);
  self.lb_gift_desc1->setVisible(done);
  self.lb_gift_desc2->setVisible(!done);
  if (done) {
    self.lb_gift_desc1->setString(lan ? lan->KHMultiLan("lbBtnReward") : uiTitleText("lbBtnReward"));
  } else {
    self.lb_gift_desc2->setString(text("home_desc2"));
  }
  // The tag is what onGiftReward goes by. data_.info points into the gift vector, which may change
  // later, so it is read only while the row is being built.
  self.bt_gift_re->setTag(self.data_.i);
  return root;
}

void GiftCell::onGiftRewardClick(engine::Node& sender) {
  auto* button = dynamic_cast<engine::Button*>(&sender);
  if (button && data_.onGiftReward) data_.onGiftReward(*button);
}

// ---- the quest-gift popup

std::unique_ptr<engine::Node> HomeLayer::makeBanner(Size area) {
  auto banner = CreateLayer(kBannerSize, std::nullopt, Pos(area, 0.5, kBannerY));
  banner->setName("giftBanner");
  engine::Node* self = banner.get();
  engine::TouchHandlers h;
  // Followed without swallowing: the list and the veil below still hear the touch.
  h.began = [self](const engine::Touch& t) {
    // Touches are turned into the banner's own coordinates here and at the end, which is why
    // bannerTouchEnded can test them against a rectangle at the origin.
    const Vec2 p = self->convertToNodeSpace(t.getLocation());
    const Size s = self->getContentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height && getVisibleRecur(self);
  };
  engine::LifetimeToken alive = life_.token();
  h.ended = [this, alive, self](const engine::Touch& t) {
    // The token is tested before the first use of `this`, since the listener belongs to the banner
    // node and not to the layer.
    if (!alive) return;
    bannerTouchEnded(self->convertToNodeSpace(t.getStartLocation()), self->convertToNodeSpace(t.getLocation()));
  };
  h.swallow = false;
  engine::director().events().addTouchListener(banner.get(), std::move(h));
  return banner;
}

void HomeLayer::showBanner() {
  engine::Node* banner = banner_.get();
  if (!banner) return;
  auto registry = deps_.activityRegistry ? deps_.activityRegistry() : std::nullopt;
  const int count = registry ? static_cast<int>(registry->size()) : 0;
  if (count == 0) return;
  // The registry is fetched anew on each call and may have shrunk since questActTag was set. The
  // zero step brings the tag back into 1..count, which makes the index below valid.
  questActTag = stepBannerPosition(questActTag, 0, count);
  const ActivityBanner& entry = (*registry)[static_cast<std::size_t>(questActTag - 1)];
  // The previous picture and title are children of the banner, so they go before the new ones are
  // added.
  banner->removeAllChildren();
  banner->addChild(CreateLayerBackSprite(entry.back, kBannerSize, Pos(kBannerSize)));
  setActTitle(*banner, entry.pic_title);
}

// Arrows and swipes pass restartTimer true, so the entry the player chose stays for a full
// kBannerSeconds. The timer's own tick passes false, as it is already repeating.
void HomeLayer::stepBanner(int step, bool restartTimer) {
  auto registry = deps_.activityRegistry ? deps_.activityRegistry() : std::nullopt;
  const int count = registry ? static_cast<int>(registry->size()) : 0;
  if (count == 0) return;
  questActTag = stepBannerPosition(questActTag, step, count);
  showBanner();
  if (restartTimer) restartBannerTimer();
}

void HomeLayer::restartBannerTimer() {
  engine::Node* popup = giftPopup_.get();
  if (!popup) return;
  // Without this a second timer would run beside the first and the banner would move too often.
  // Zero means that none is scheduled.
  if (bannerTimer_) popup->unschedule(bannerTimer_);
  engine::LifetimeToken alive = life_.token();
  // The timer runs on the popup, so it ends with it.
  bannerTimer_ = popup->schedule(
      [this, alive](float) {
        if (alive) stepBanner(1, false);
      },
      kBannerSeconds);
}

void HomeLayer::bannerTouchEnded(Vec2 start, Vec2 end) {
  engine::Node* banner = banner_.get();
  if (!banner) return;
  switch (bannerGesture(start, end, engine::Rect({0, 0}, banner->getContentSize()))) {
    case BannerGesture::None:
      return;
    case BannerGesture::Next:
      stepBanner(1, true);
      return;
    case BannerGesture::Previous:
      stepBanner(-1, true);
      return;
    case BannerGesture::Tap:
      openBannerEntry();
      return;
  }
}

void HomeLayer::openBannerEntry() {
  auto registry = deps_.activityRegistry ? deps_.activityRegistry() : std::nullopt;
  const int count = registry ? static_cast<int>(registry->size()) : 0;
  if (questActTag < 1 || questActTag > count) return;
  // The callback is copied out and tested before anything closes, so an entry that cannot be
  // opened leaves the popup as it is.
  std::function<void()> callback = (*registry)[static_cast<std::size_t>(questActTag - 1)].callback;
  if (!callback) return;
  if (engine::Node* popup = giftPopup_.get()) popup->removeFromParent();
  giftPopup_.reset();
  // The banner is part of the removed popup, so both handles are cleared together.
  banner_.reset();
  // The activity tab is prepared and told the chosen position first; the entry's callback runs
  // last.
  if (deps_.JumpToActInit) deps_.JumpToActInit();
  if (deps_.setGameActShowTag) deps_.setGameActShowTag(questActTag);
  callback();
}

void HomeLayer::onMainGift() {
  loadHomeSheet();
  // A player without a gift list gets an empty one, so the popup still opens, with no rows.
  if (!UserQusetInfo) UserQusetInfo.emplace();
  // Sorting comes before the rows are built because their tags are places in this order.
  std::stable_sort(UserQusetInfo->begin(), UserQusetInfo->end(), SortQuest);
  if (engine::Node* old = giftPopup_.get()) old->removeFromParent();
  // The old id belonged to the popup just removed. Left in place, restartBannerTimer would try to
  // unschedule it on the new popup.
  bannerTimer_ = 0;

  auto content = CreateLayer(kGiftArea, std::nullopt, Pos(kGiftArea));
  content->addChild(CommonCreateScale9Backgroud(kRulePlate, Pos(kGiftArea, 0.5, kRuleY)));
  content->addChild(CreateCommonLabel(text("home_desc3"), Pos(kGiftArea, 0.5, kRuleY), FontSize1, COLOR_YELLOW,
                                      std::nullopt, Size(kRulePlate.width - 20, kRulePlate.height),
                                      engine::HAlign::Center, engine::VAlign::Center));

  auto registry = deps_.activityRegistry ? deps_.activityRegistry() : std::nullopt;
  const bool withBanner = registry && !registry->empty();
  engine::LifetimeToken alive = life_.token();
  if (withBanner) {
    banner_ = engine::WeakHandle<engine::Node>(content->addChild(makeBanner(kGiftArea)));
    // -1 makes the left arrow at x 40, +1 the right one at 560 - 40 = 520.
    for (int step : {-1, 1}) {
      const float x = step < 0 ? kArrowX : kGiftArea.width - kArrowX;
      auto arrow = CreateCommonButton("frame_round_small.png", Vec2(x, static_cast<float>(kGiftArea.height * kBannerY)),
                                      kArrowSize, [this, alive, step](engine::Button&) {
                                        if (alive) stepBanner(step, true);
                                      });
      arrow->setName(step < 0 ? "giftBannerLeft" : "giftBannerRight");
      auto picture = CreateCommonLabel(step < 0 ? "\u25C0" : "\u25B6", Pos(kArrowSize), FontSize3, COLOR_YELLOW);
      // One fade out and in takes 3 seconds, twice kArrowFadeSeconds, and repeats for as long as
      // the label exists.
      picture->runAction(engine::repeatForever(
          engine::sequence(engine::fadeOut(kArrowFadeSeconds), engine::fadeIn(kArrowFadeSeconds))));
      arrow->addChild(std::move(picture));
      content->addChild(std::move(arrow));
    }
  }

  // The list: rows from the top; it scrolls only when they are taller than its area.
  const float listTop = withBanner ? kListTopWithBanner : kListTopWithoutBanner;
  // The list is 700 - 100 = 600 high without a banner and 525 - 100 = 425 with one.
  const Size listSize{kListWidth, listTop - kListBottom};
  auto* listArea = content->addChild(CreateLayer(listSize, std::nullopt, Vec2(kListLeft, kListBottom), Vec2(0, 0)));
  listArea->setName("giftList");
  const float rowHeight = kGiftCellSize.height * kGiftCellScale;
  const std::size_t rows = std::min(UserQusetInfo->size(), kGiftRowsMost);
  const float rowsHeight = rowHeight * static_cast<float>(rows);
  auto container = std::make_unique<engine::Node>();
  // Never lower than the visible area, so a short list still starts at the top instead of at the
  // bottom.
  container->setContentSize({listSize.width, std::max(rowsHeight, listSize.height)});
  const float top = container->getContentSize().height;
  const MultiLanTables* lan = deps_.lan ? deps_.lan() : nullptr;
  for (std::size_t i = 0; i < rows; ++i) {
    GiftCell::Data data;
    // Points into the vector, so gifts must not be added or removed while the rows are being
    // built.
    data.info = &(*UserQusetInfo)[i];
    data.i = static_cast<int>(i) + 1;
    data.onGiftReward = [this, alive](engine::Button& button) {
      if (alive) onGiftReward(button);
    };
    auto row = GiftCell::create(std::move(data), lan);
    row->setName("giftRow" + std::to_string(i + 1));
    row->setScale(kGiftCellScale);
    // Y grows upwards, so each row is placed one row height further below the container's top.
    row->setPosition(0, top - rowHeight * static_cast<float>(i + 1));
    container->addChild(std::move(row));
  }
  engine::ScrollView* view =
      CreateScrollViewByFather(*listArea, std::move(container), Vec2(0, listSize.height - top));
  // Four rows need about 517: they scroll in the 425 left under a banner but fit in 600. The
  // offset given to the view, 425 - 517 = -92, lines the container's top up with the view's, so
  // the first row shows first.
  view->setTouchEnabled(rowsHeight > listSize.height);

  MainFrame* frame = deps_.frame ? deps_.frame() : nullptr;
  const bool examine = frame && frame->IsInExamine();
  // Alone, the close button sits in the middle; otherwise it moves to 0.7 of the width to leave
  // 0.3 for the gift-code button.
  auto close = CreateCommonButton("Event_btn_01.png", Pos(kGiftArea, examine ? 0.5 : 0.7, kButtonY), kButtonSize,
                                  [](engine::Button& b) { closePopupOf(b); },
                                  ButtonTitle{text("button_close"), FontSize6});
  close->setName("giftClose");
  content->addChild(std::move(close));
  if (!examine) {
    auto code = CreateCommonButton("Event_btn_02.png", Pos(kGiftArea, 0.3, kButtonY), kButtonSize,
                                   [this, alive](engine::Button&) {
                                     if (alive) openGiftCode();
                                   },
                                   ButtonTitle{text("home_desc6"), FontSize6});
    code->setName("giftCodeButton");
    content->addChild(std::move(code));
  }

  PopupRoot* popup = CommonCreatePopupBig("mypackage", std::move(content), true);
  giftPopup_ = engine::WeakHandle<engine::Node>(popup);
  if (withBanner) {
    // Has to follow the assignment of giftPopup_, because restartBannerTimer does nothing without
    // it. The zero step draws the entry reached last time.
    stepBanner(0, false);
    restartBannerTimer();
  }
}

void HomeLayer::onGiftReward(engine::Button& button) {
  if (!UserQusetInfo) return;
  const int i = button.getTag();
  // Tags count from 1. One outside the list is ignored, which also covers a list that has become
  // shorter.
  if (i < 1 || i > static_cast<int>(UserQusetInfo->size())) return;
  const QuestGift& gift = (*UserQusetInfo)[static_cast<std::size_t>(i - 1)];
  if (!gift.bDone) {
    CommonNote(text("home_desc1"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  // The id is captured by value: by the time the reply arrives the vector may have been sorted or
  // changed, and neither the tag nor the reference could be relied on.
  HttpSend("user/gift", {"id=" + requestNumber(gift.id())}, [this, alive, id = gift.id()](const json& reply) {
    const Reply r(reply);
    if (!alive || !r.succeeded()) return;
    // The gains and the gift's leaving belong together: gains the client cannot read apply neither.
    ReplyChanges changes(r, "user/gift");
    if (!changes.gains("award", ReplyNeed::Optional).ok()) return;
    UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
    const json& payload = r.payload();
    if (info) {
      changes.apply(*info);
      info->addPropNote(r.array("award"));
    }
    json* doc = documentData();
    // The claimed gift leaves both the player document and UserQusetInfo, and the reply's "new"
    // records enter both. The two have to stay in step, since the gift entries are made from the
    // document's quest records.
    json* quests = doc ? jsonx::ensureArray(*doc, "quest") : nullptr;
    if (quests) removeArrayById(*quests, id);
    if (UserQusetInfo) {
      // Searched by id and allowed to find nothing, as the list may have been rebuilt while the
      // request was under way.
      auto at = std::find_if(UserQusetInfo->begin(), UserQusetInfo->end(),
                             [id](const QuestGift& g) { return g.id() == id; });
      if (at != UserQusetInfo->end()) UserQusetInfo->erase(at);
      for (const json& record : jsonx::arrayOrEmpty(payload, "new")) {
        if (quests) quests->push_back(record);
        addGift(record);
      }
    }
    // The list is drawn again only for a player who still has it open; one who closed it meanwhile sees the
    // claim at the next opening, and the home mark now.
    const bool shown = popupStanding(giftPopup_.get());
    // `shown` has to be read before this removal, which would make it false. onMainGift then sorts
    // the changed list and gives the rows fresh tags.
    if (engine::Node* popup = giftPopup_.get()) popup->removeFromParent();
    giftPopup_.reset();
    if (shown) onMainGift();
    refreshGiftMark();
  });
}

void HomeLayer::openGiftCode() {
  auto content = CreateLayer(POPUP_SIZE_SML);
  auto box = std::make_unique<engine::EditBox>(kCodeBox, "frame_plate.png", engine::Insets(12));
  box->setAnchorPoint({0.5f, 0.5f});
  box->setPosition(Pos(POPUP_SIZE_SML, 0.5, 0.52));
  box->setPlaceholder(text("home_desc4"));
  box->setReturnType(engine::EditBox::ReturnType::Send);
  box->setMaxLength(kCodeMaxLength);
  box->setName("giftCodeBox");
  // The exchange button keeps this raw pointer. Box and button are children of the same content,
  // so the box is there whenever the button can be pressed.
  engine::EditBox* entry = content->addChild(std::move(box));
  engine::LifetimeToken alive = life_.token();
  auto exchange = CreateCommonButton("Event_btn_03.png", Pos(POPUP_SIZE_SML, 0.5, 0.14), kButtonSize,
                                     [this, alive, entry](engine::Button&) {
                                       if (alive) sendGiftCode(entry->getText());
                                     },
                                     ButtonTitle{text("button_exchange"), FontSize6});
  exchange->setName("giftCodeExchange");
  content->addChild(std::move(exchange));
  // The Small frame centres its content; a content layer of the frame's size keeps its own coordinates.
  content->setAnchorPoint({0.5f, 0.5f});
  giftCodePopup_ = engine::WeakHandle<engine::Node>(CommonCreatePopupSmall("getcdkey", std::move(content), true));
}

void HomeLayer::sendGiftCode(const std::string& entry) {
  std::optional<std::string> code = filterGiftCode(entry);
  // An unusable character ends here with a note; no request is sent and the popup keeps the entry
  // for correction.
  if (!code) {
    CommonNote(text("home_desc5"));
    return;
  }
  engine::LifetimeToken alive = life_.token();
  HttpSend("activity/cdkey", {"cdkey=" + *code}, [this, alive](const json& reply) {
    const Reply r(reply);
    // A refused code leaves the popup open, so the player can try again; only a successful
    // exchange closes it below.
    if (!alive || !r.succeeded()) return;
    ReplyChanges changes(r, "activity/cdkey");
    if (!changes.gains("item", ReplyNeed::Optional).ok()) return;
    if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
      changes.apply(*info);
      info->addPropNote(r.array("item"));
    }
    if (engine::Node* popup = giftCodePopup_.get()) popup->removeFromParent();
    giftCodePopup_.reset();
  });
}


// Null before a run exists or while it has no home layer, so callers have to test the result.
HomeLayer* currentHomeLayer() { return hasRun() ? run().findPart<HomeLayer>() : nullptr; }
