/*
 * Fetches the player's mails, shows them as rows in a popup and sends the claims and deletions
 * made there. onMainMail stores the payload and enters the popup, which creates the scroll view
 * and then has GameMailLayerRefresh build one row per mail. A row button sends a request by mail
 * id; its reply edits a copy of userMailInfoList and passes that to GameMailLayerRefresh, which
 * stores it and rebuilds the rows. UserMailInfo keeps the last fetched list and is not touched by
 * claims or deletions. Replies and button presses check the lifetime token, since they can arrive
 * after the popup object is gone.
 */
#include "login/mail/mail_layer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "core/data/constants.h"
#include "core/data/edition_tables.h"
#include "core/data/game_data.h"
#include "core/net/http_send.h"
#include "core/net/json_access.h"
#include "core/net/reply.h"
#include "core/player/reply_changes.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "engine/render/sprite_frames.h"
#include "login/home/home_layer.h"
#include "ui/frame/main_frame.h"
#include "ui/toolkit/color_markup.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"

namespace {

using json = nlohmann::json;
using engine::Vec2;

constexpr const char* kMailGiftFrame = "icon_mail_gift.png";
constexpr engine::Size kEventButtonSize{144, 50};
constexpr float kEventButtonScale = 0.6f;

constexpr double kLatestTime = 1e12;  // seconds: far beyond any real date, well inside time_t

class MailPopupRoot final : public PopupRoot {};

std::string num(double v) { return jsonx::numberText(v); }

// A parameter as it goes into a text: exactly what %s of the safe formatter writes.
std::string paramText(const json& p) { return formatText("%s", std::span<const json>(&p, 1)); }

// The three texts whose parameters go into named placeholders, with the placeholders in parameter order.
const std::vector<std::string>* namedPlaceholders(const std::string& key) {
  static const std::vector<std::string> kArena = {"{#user1}", "{#user2}", "{#oldrank}", "{#newrank}"};
  static const std::vector<std::string> kGroup = {"{#time}", "{#lunshu}"};
  if (key == "mail_key_server_mail_arena1") return &kArena;
  if (key == "mail_key_server_mail_group3" || key == "mail_key_server_mail_group4") return &kGroup;
  return nullptr;
}

// The named placeholders of a text filled from the parameters in one pass over the text: a parameter goes in as
// it stands, so a player name that looks like a colour mark or like another placeholder stays a name. The text's
// own colour spans are dropped first, as the plain form of a markup text does.
std::string fillNamed(const std::string& text, const std::vector<std::string>& names, const json& params) {
  const std::string plain = joinSegments(parseColorMarkup(text));
  // Looks only for placeholders that have a parameter; the others stay in the text as written.
  // With two parameters for the arena text, "{#oldrank}" and "{#newrank}" remain visible.
  const size_t given = std::min(names.size(), params.size());
  std::string out;
  for (size_t at = 0; at < plain.size();) {
    size_t k = 0;
    while (k < given && plain.compare(at, names[k].size(), names[k]) != 0) ++k;
    if (k < given) {
      out += paramText(params[k]);
      at += names[k].size();
    } else {
      // Copying byte by byte keeps multi-byte UTF-8 characters whole, because a match can start
      // only at the ASCII "{".
      out += plain[at++];
    }
  }
  return out;
}

// Grade colours made for light boards are too dark for the mail's night-blue rows: such a name gets a light rim.
bool needsLightRim(engine::Color3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b < 100; }
constexpr engine::Color4 kLightRim{250, 236, 204, 255};

// Null until the tables are loaded, so callers need a fallback for whatever they look up.
const GameData* gameData() {
  const UiContext* ctx = currentUiContext();
  return ctx && ctx->gameData && ctx->gameData->loaded() ? ctx->gameData : nullptr;
}

engine::Size rewardButtonSize() {
  const UiContext* ctx = currentUiContext();
  if (ctx && ctx->edition && ctx->edition->SIZE_CONFIGS.button_reward.width > 0)
    return ctx->edition->SIZE_CONFIGS.button_reward;
  return {130, 60};
}

std::unique_ptr<engine::Button> eventButton(const std::string& frame, Vec2 pos, const std::string& title,
                                            ButtonHandler handler) {
  auto button = CreateCommonButton(frame, pos, kEventButtonSize, std::move(handler),
                                   ButtonTitle{uiText(title), FontSize3, COLOR_WHITE});
  // The button is built at 144 x 50 and shown at 0.6 of that, about 86 x 30, which leaves room for
  // two of them above each other in a row.
  button->setScale(kEventButtonScale);
  return button;
}

}  // namespace

// ---- texts

std::optional<std::string> mailText(const json& mail) {
  const json* msg = jsonx::member(mail, "msg");
  if (!msg || msg->is_null()) return std::nullopt;
  // A msg that is not a string is written out first, so the number 12 looks up "mail_key_12".
  const std::string suffix = msg->is_string() ? msg->get<std::string>() : paramText(*msg);
  const std::string key = "mail_key_" + suffix;
  const std::string text = uiText(key);
  // The localisation hands a key it lacks back unchanged: then the mail's own msg is the text.
  if (text == key) return suffix;
  const json& params = jsonx::arrayOrEmpty(mail, "params");
  // Without parameters neither filler runs, so colour marks and percent signs in the text stay as
  // they are.
  if (params.empty()) return text;
  if (const auto* names = namedPlaceholders(key)) return fillNamed(text, *names, params);
  // arrayOrEmpty guarantees an array here; get_ref would throw on any other type. The span views
  // the mail's own parameters without copying, so it must not outlive the mail.
  const auto& args = params.get_ref<const json::array_t&>();
  return formatText(text, std::span<const json>(args.data(), args.size()));
}

bool mailHasItems(const json& mail) {
  const json* items = jsonx::member(mail, "items");
  return items && items->is_array() && !items->empty();
}

std::vector<RichTextItem> mailTextItems(const json& mail) {
  std::vector<RichTextItem> items;
  if (auto text = mailText(mail)) {
    items.push_back({*text, FontSize1, COLOR_WHITE});
    // An item without a size stands for a line break; createMailItemInfoRichtext relies on this.
    items.push_back({});
  }
  if (!mailHasItems(mail)) return items;
  items.push_back({uiText("mail_desc4"), FontSize1, COLOR_WHITE});
  const GameData* data = gameData();
  // Reading a missing key of a const json is undefined, so this line depends on the mailHasItems
  // check above.
  const json& attached = mail["items"];
  for (std::size_t i = 0; i < attached.size() && i < kMailItemsNamedMost; ++i) {
    const json& item = attached[i];
    const double propId = jsonx::numberOr(item, "prop_id", 0);
    const json* row = data ? data->getPropDataTable(propId) : nullptr;
    // Without a table row the name comes from a key built from the id: prop 1001 uses
    // "prop_name_1001".
    const std::string name = row ? uiText(jsonx::textOr(*row, "name")) : uiText("prop_name_" + num(propId));
    // Equipment takes its name colour from its grade and is always counted as 1, whatever amount
    // the item carries. Other props show their amount, so three of one read "name*3" followed by
    // two spaces that part it from the next attachment. Name and count are separate items because
    // each has its own colour.
    if (row && jsonx::numberOr(*row, "ptype", 0) == PROP_TYPE_EQUIP) {
      items.push_back({name + "*", FontSize2, equipColorForQuality(equipGradeOf(item))});
      items.push_back({"1  ", FontSize2, COLOR_YELLOW});
    } else {
      items.push_back({name + "*", FontSize2, COLOR_DIANQING});
      items.push_back({num(jsonx::numberOr(item, "amount", 0)) + "  ", FontSize2, COLOR_YELLOW});
    }
  }
  items.push_back({});
  return items;
}

std::unique_ptr<engine::RichText> createMailItemInfoRichtext(const json& mail) {
  auto rich = std::make_unique<engine::RichText>();
  rich->setLayoutDeferred(true);  // a long mail is laid out once, not again for every line pushed
  rich->setWrapWidth(kMailTextWidth);
  for (const RichTextItem& item : mailTextItems(mail)) {
    if (!item.size) {
      rich->pushLineBreak();
      continue;
    }
    const engine::Color3 colour = item.color.value_or(COLOR_WHITE);
    // The brightness weights add up to 1, so the limit of 100 lies on the 0 to 255 scale. Pure red
    // gives about 54 and gets a rim, pure green about 182 and does not. The rim is a label's
    // outline, so such a name goes in as a label node instead of a text run.
    if (needsLightRim(colour)) {
      auto label = CreateCommonLabel(item.str, std::nullopt, *item.size, colour);
      label->enableOutline(kLightRim);
      rich->pushCustomNode(std::move(label));
      continue;
    }
    rich->pushText(item.str, static_cast<float>(*item.size), colour);
  }
  // Deferral has to end before the text is returned, because makeRow reads its laid-out size to
  // place it.
  rich->setLayoutDeferred(false);
  return rich;
}

// Takes the lower of the row's middle and the highest centre that clears the plate, but keeps the
// text's foot 4 above the row's. With a row of 161 and plateBottom 120, a text 40 high stays at
// 80.5 and one 100 high drops to 66. One 140 high would need 46, but the foot rule gives 74, so
// its top passes the plate's lower edge.
float mailTextCentreY(float textHeight, float rowHeight, float plateBottom) {
  constexpr float kMargin = 4;
  const float centred = rowHeight / 2;
  // A text too tall for the middle of the row drops below the date plate instead of running under it.
  const float highest = plateBottom - kMargin - textHeight / 2;
  return std::max(std::min(centred, highest), textHeight / 2 + kMargin);
}

std::string mailDateText(double addtime) {
  // A time from a reply: anything that is no plausible time shows no date.
  if (!std::isfinite(addtime) || std::fabs(addtime) > kLatestTime) return {};
  // The range check has to come before this cast, since converting a double that time_t cannot
  // hold is undefined.
  const std::time_t t = static_cast<std::time_t>(addtime);
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  return std::to_string(local.tm_year + 1900) + "." + std::to_string(local.tm_mon + 1) + "." +
         std::to_string(local.tm_mday);
}

// ---- the popup

GameMailLayer::GameMailLayer() {
  addHandler("onGameMailLayerLayerClose", [this](engine::Node& sender) { onGameMailLayerLayerClose(sender); });
}

void GameMailLayer::onMainMail() {
  fetchPayload("mail/info", {}, life_.token(), [this](const json& payload) {
    // The mark goes off for any payload that arrives here, even one that is not a list.
    if (deps_.setMailNote) deps_.setMailNote(false);
    // A reply without a readable list keeps the one held; the mailbox still opens on it.
    if (payload.is_array()) UserMailInfo = payload;
    GameMailLayerEnter(UserMailInfo);
  });
}

void GameMailLayer::GameMailLayerEnter(const json& list) {
  // An open popup keeps the rows it has; the newly fetched list is then held in UserMailInfo only.
  if (isOpen()) return;
  if (!openLayout("login/mail/GameMailLayer", std::make_unique<MailPopupRoot>(), uiText("mail_desc5"),
                  uiTitleText("mTitleGameEmail")))
    return;
  // The scroll view must exist first, as GameMailLayerRefresh builds no rows without it.
  GameMailLayerCreate();
  GameMailLayerRefresh(list.is_array() ? list : json::array());
}

void GameMailLayer::GameMailLayerCreate() {
  auto view = std::make_unique<engine::ScrollView>(mGameMailChoose->getContentSize());
  view->setDirection(engine::ScrollView::Direction::Vertical);
  view->setClippingToBounds(true);
  view->setBounceable(true);
  filterScroll = mGameMailChoose->addChild(std::move(view));
}

void GameMailLayer::GameMailLayerRefresh(json list) {
  // The list is stored even when the popup is closed, so a late reply still updates it. Anything
  // but an array becomes an empty list.
  userMailInfoList = list.is_array() ? std::move(list) : json::array();
  if (!isOpen() || !filterScroll) return;
  const float width = filterScroll->getViewSize().width;
  const size_t rows = std::min(userMailInfoList.size(), kMailRowsMost);
  const float height = kMailRowHeight * static_cast<float>(rows);
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({width, height});
  for (size_t i = 0; i < rows; ++i) {
    auto row = makeRow(userMailInfoList[i]);
    // Positions count from the bottom, so the first mail gets the highest one: three rows make
    // 483, with the first at 322 and the last at 0.
    row->setPosition((width - kMailRowWidth) / 2, height - kMailRowHeight * static_cast<float>(i + 1));
    container->addChild(std::move(row));
  }
  filterScroll->setContainer(std::move(container));
  // Puts the top of the list at the top of the view, so each refresh scrolls back to the first
  // mail. A view 400 high with 483 of rows gets -83; a single row of 161 gets 239.
  filterScroll->setContentOffset(Vec2(0, filterScroll->getViewSize().height - height));
}

std::unique_ptr<engine::Node> GameMailLayer::makeRow(const json& mail) {
  const double id = jsonx::numberOr(mail, "id", 0);
  const std::string idText = num(id);
  auto row = std::make_unique<engine::Node>();
  row->setName("mail_row_" + idText);
  row->setContentSize({kMailRowWidth, kMailRowHeight});
  const engine::Size rowSize = row->getContentSize();

  auto back = CreateCommonSprite("board_equipchoose.png", Pos(rowSize), std::nullopt, std::nullopt, std::nullopt, true);
  // The sprite is stretched to fill the row; the lower limit of 1 avoids a division by zero for a
  // picture without size.
  back->setScale(kMailRowWidth / std::max(1.0f, back->getContentSize().width),
                 kMailRowHeight / std::max(1.0f, back->getContentSize().height));
  row->addChild(std::move(back));

  auto plate = CreateCommonSprite("board_mername.png", Vec2(0, rowSize.height * 0.85f));
  plate->setAnchorPoint({0, 0.5f});
  const engine::Size plateSize = plate->getContentSize();
  plate->addChild(CreateCommonLabel(mailDateText(jsonx::numberOr(mail, "addtime", 0)), Pos(plateSize), FontSize2));
  // The plate is anchored at its vertical middle, at 136.85 in a row of 161, so a plate 30 high
  // ends at 121.85.
  const float plateBottom = plate->getPositionY() - plateSize.height / 2;

  auto text = createMailItemInfoRichtext(mail);
  text->setAnchorPoint({0, 0.5f});
  text->setPosition(20, mailTextCentreY(text->getLaidOutSize().height, rowSize.height, plateBottom));
  row->addChild(std::move(text), 1);
  row->addChild(std::move(plate), 1);

  engine::LifetimeToken alive = life_.token();
  // A mail with attachments gets only the claim button and returns early, so it cannot be deleted
  // from its row before the claim. Handlers hold the id rather than the mail or its position,
  // because a refresh replaces the list they would point into.
  if (mailHasItems(mail)) {
    auto claim = CreateCommonButton("button_reward.png", Vec2(kMailButtonX, rowSize.height * 0.6f), rewardButtonSize(),
                                    [this, alive, id](engine::Button&) {
                                      if (alive) claimMail(id);
                                    });
    claim->setName("mail_claim_" + idText);
    // The parcel on the tall claim button says what it does before its caption is read.
    claim->addChild(CreateCommonSprite(kMailGiftFrame, Pos(claim->getContentSize())));
    row->addChild(std::move(claim), 2);
    auto caption = CreateCommonLabel(uiTitleText("lbBtnReward"), Vec2(kMailButtonX, rowSize.height * 0.2f), 31,
                                     COLOR_FNT_CommonYellow);
    caption->setScale(0.65f);
    row->addChild(std::move(caption), 2);
    return row;
  }
  const bool withLog = jsonx::numberOr(mail, "logid", 0) != 0;
  if (withLog) {
    auto look = eventButton("Event_btn_04.png", Vec2(kMailButtonX, rowSize.height * 0.7f), "button_look",
                            [this, alive, id](engine::Button&) {
                              if (alive) viewMail(id);
                            });
    look->setName("mail_view_" + idText);
    row->addChild(std::move(look), 2);
  }
  // With a log button above it the delete button sits at 0.3 of the row, otherwise in the middle.
  auto del = eventButton("Event_btn_01.png", Vec2(kMailButtonX, rowSize.height * (withLog ? 0.3f : 0.5f)),
                         "button_delete", [this, alive, id](engine::Button&) {
                           if (alive) deleteMail(id);
                         });
  del->setName("mail_delete_" + idText);
  row->addChild(std::move(del), 2);
  return row;
}

void GameMailLayer::GameMailLayerExit() {
  closeLayout();
  // The scroll view went with the layout, and GameMailLayerRefresh tests this pointer before using
  // it.
  filterScroll = nullptr;
}

void GameMailLayer::onGameMailLayerLayerClose(engine::Node&) {
  GameMailLayerExit();
  if (deps_.setMailNote) deps_.setMailNote(false);
}

// The result points into userMailInfoList and is valid only until the next refresh. A mail without
// a numeric id matches nothing.
const json* GameMailLayer::findMail(double id) const {
  for (const json& m : userMailInfoList)
    if (jsonx::number(m, "id") == id) return &m;
  return nullptr;
}

// Nothing changes locally here; the mail stays listed until claimReplied has read the answer.
void GameMailLayer::claimMail(double id) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("mail/item", {"id=" + num(id)}, [this, alive, id](const json& reply) {
    if (alive) claimReplied(reply, id);
  });
}

void GameMailLayer::deleteMail(double id) {
  engine::LifetimeToken alive = life_.token();
  HttpSend("mail/del", {"ids=" + num(id)}, [this, alive, id](const json& reply) {
    if (alive) deleteReplied(reply, id);
  });
}

void GameMailLayer::viewMail(double id) {
  const json* mail = findMail(id);
  if (!mail) return;
  const json* match = jsonx::member(*mail, "match");
  // A mail without a match passes a null json to the log view.
  GetGroupBattleInfo(jsonx::numberOr(*mail, "logid", 0), match ? *match : json());
}

void GameMailLayer::claimReplied(const json& reply, double asked) {
  json list = userMailInfoList;
  const Reply r(reply);
  if (!r.succeeded()) {
    CommonNote(uiText("mail_desc3"));
    GameMailLayerRefresh(std::move(list));
    return;
  }
  // The gains and the mail's leaving belong together: gains the client cannot read apply neither.
  ReplyChanges changes(r, "mail/item");
  // Checks the gains without applying them; on failure the list and the rows stay as they are.
  if (!changes.gains("items", ReplyNeed::Optional).ok()) return;
  const double claimed = r.number("id").value_or(asked);
  auto it = std::find_if(list.begin(), list.end(), [&](const json& m) { return jsonx::number(m, "id") == claimed; });
  // A mail no longer in the list is no error: nothing is erased, and the gains are still applied
  // below.
  if (it != list.end()) list.erase(it);
  if (UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr) {
    changes.apply(*info);
    info->addPropNote(r.array("items"));
  }
  GameMailLayerRefresh(std::move(list));
}

void GameMailLayer::deleteReplied(const json& reply, double asked) {
  json list = userMailInfoList;
  const Reply r(reply);
  if (!r.succeeded()) {
    CommonNote(uiText("mail_desc1"));
    GameMailLayerRefresh(std::move(list));
    return;
  }
  CommonNote(uiText("mail_desc2"));
  // The ids the reply lists as deleted, or else the one the request named.
  const json& payload = r.payload();
  // A reply of [7, 9] removes both mails even if only 7 was asked for, and an empty array removes
  // none. Any payload that is not an array falls back to the asked id.
  const json removed = payload.is_array() ? payload : json::array({asked});
  json kept = json::array();
  for (json& m : list) {
    const auto id = jsonx::number(m, "id");
    // A mail without a numeric id is never taken as deleted.
    const bool gone =
        id && std::any_of(removed.begin(), removed.end(), [&](const json& d) { return jsonx::number(d) == *id; });
    if (!gone) kept.push_back(std::move(m));
  }
  GameMailLayerRefresh(std::move(kept));
}

// ---- the run's mail

GameMailLayer* currentMailLayer() { return hasRun() ? run().findPart<GameMailLayer>() : nullptr; }

