/*
 * Gives the guild screens their common access to the player, the texts and the guild record,
 * together with the list and popup builders they share. The context's accessors go through the
 * callbacks in `deps`, which may be empty or answer null, and then return a fallback. The player's
 * own member entry is found by joining the uid from the user info with the record's member list,
 * and position and contribution are read through it. The free functions build nodes and hold no
 * state of their own.
 */
#include "guild/home/guild_context.h"

#include <algorithm>

#include "core/data/multi_lan.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "engine/render/sprite_frames.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"
#include "ui/ui_context.h"

using nlohmann::json;

std::string GuildContext::text(const std::string& key) const {
  const MultiLanTables* lan = deps.lan ? deps.lan() : nullptr;
  // Without language tables the key itself is shown, so a label is never left without a text.
  return lan ? lan->MultiLan(key) : key;
}

std::string GuildContext::khText(const std::string& key) const {
  const MultiLanTables* lan = deps.lan ? deps.lan() : nullptr;
  return lan ? lan->KHMultiLan(key) : key;
}

json* GuildContext::self() const {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

json GuildContext::selfUid() const {
  const json* me = self();
  const json* uid = me ? jsonx::member(*me, "uid") : nullptr;
  // An unknown uid becomes a null value, which matches no member entry.
  return uid ? *uid : json();
}

// Searched afresh on each call. The pointer leads into the record, so it must not be kept across a
// `store`.
json* GuildContext::myMember() { return getMyMemberInfo(record, selfUid()); }

// Changes the player's entry in the stored record only. False means there was no entry and nothing
// was deducted; a missing contribution counts as 0.
bool GuildContext::spendContribution(double amount) {
  json* me = myMember();
  if (!me) return false;
  (*me)["contribution"] = jsonx::numberOr(*me, "contribution", 0) - amount;
  return true;
}

void GuildContext::connectContributionSpend() {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  if (!info) return;
  engine::LifetimeToken alive = life_.token();
  // The user info keeps this callback and may outlive the context, so the token is tested before
  // `this` is used. It finds the member entry at the time of spending, so a record replaced
  // meanwhile needs no new connection.
  info->setContributionSpend([this, alive](double amount) { return alive && spendContribution(amount); });
}

int GuildContext::myPosition() {
  const json* me = myMember();
  // A player without an entry or a position gets the lowest rank, and with it no rights over
  // others.
  return me ? jsonx::integerOr<int>(*me, "position", kPositionMember) : kPositionMember;
}

const GameData* GuildContext::gameData() const { return deps.gameData ? deps.gameData() : nullptr; }

void GuildContext::setCash(double cash) {
  if (UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr) info->setCash(cash);
}

double GuildContext::cash() const {
  UserInfo* info = deps.userInfo ? deps.userInfo() : nullptr;
  return info ? info->getCash() : 0;
}

engine::ScrollView* fillRowList(engine::Node& holder, std::vector<std::unique_ptr<engine::Node>> rows, float pitch,
                                float trim) {
  const engine::Size area = holder.getContentSize();
  // Five rows at pitch 100 with trim 10 take 490: the trim removes the gap that the pitch would
  // leave under the last row.
  const float rowsHeight = pitch * static_cast<float>(rows.size()) - trim;
  // A short or empty list still gets the full height of the holder, so its rows start at the top
  // and not at the bottom.
  const float height = std::max(area.height, rowsHeight);
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({area.width, height});
  float top = height;
  for (std::unique_ptr<engine::Node>& row : rows) {
    // Each row is anchored at its centre; its top stands pitch below the top of the one above.
    row->setPosition(area.width / 2, top - row->getContentSize().height / 2);
    top -= pitch;
    container->addChild(std::move(row));
  }
  // The y axis points up, so the offset lines up the top of the content with the top of the view:
  // a 490 high list in a 300 high holder starts at -190.
  engine::ScrollView* view =
      CreateScrollViewByFather(holder, std::move(container), engine::Vec2(0, area.height - height));
  if (!view) return nullptr;
  // A list that does not fill the holder cannot be dragged.
  view->setTouchEnabled(rowsHeight >= area.height);
  // The rows' buttons take taps only inside the visible area.
  clipButtonsIn(*view->getContainer(), CommonScrollViewRect(*view));
  return view;
}

// Walks the whole tree below `root`, because a row's buttons may sit at any depth; `root` itself
// is not clipped. Buttons added after this call keep no clip, so the rows must be in place first.
void clipButtonsIn(engine::Node& root, engine::Rect visible) {
  for (const auto& child : root.getChildren()) {
    if (auto* button = dynamic_cast<engine::Button*>(child.get())) button->setTouchClipRect(visible);
    clipButtonsIn(*child, visible);
  }
}

void outlineBlack(engine::Label& label) { label.enableOutline({0, 0, 0, 255}); }

std::unique_ptr<engine::Label> leftLabel(const std::string& text, engine::Vec2 at, double size, engine::Color3 colour) {
  return CreateCommonLabel(text, at, size, colour, engine::Vec2(0, 0.5f));
}

PopupRoot* openInputPopup(InputPopupTexts texts) {
  const engine::Size size{560, 340};
  auto content = std::make_unique<engine::Node>();
  content->setContentSize(size);
  content->setAnchorPoint({0.5f, 0.5f});
  // Without a second line the caption moves down and its box grows from 40 to 100 high to use the
  // free space.
  const bool twoLines = !texts.secondLine.empty();
  content->addChild(CreateCommonLabel(texts.caption, Pos(size, 0.5, twoLines ? 0.86 : 0.76), 22, texts.captionColour,
                                      std::nullopt, engine::Size(500, twoLines ? 40 : 100), engine::HAlign::Center,
                                      engine::VAlign::Center));
  if (twoLines)
    content->addChild(CreateCommonLabel(texts.secondLine, Pos(size, 0.5, 0.68), 20, engine::Color3{255, 255, 255},
                                        std::nullopt, engine::Size(500, 60), engine::HAlign::Center,
                                        engine::VAlign::Center));
  // The box is drawn on the popup kit's inner panel picture.
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  auto edit = std::make_unique<engine::EditBox>(engine::Size(460, 60), "ease.png", engine::Insets(7));
  edit->setName("guild_input");
  edit->setPosition(Pos(size, 0.5, 0.44));
  edit->setFontSize(22);
  edit->setPlaceholder(texts.placeholder);
  edit->setReturnType(engine::EditBox::ReturnType::Send);
  engine::EditBox* box = content->addChild(std::move(edit));
  // The OK handler may not assume that the box still exists, so it holds it weakly and passes an
  // empty text when it is gone.
  engine::WeakHandle<engine::EditBox> boxHandle(box);
  auto cancel = CreateCommonButton(
      "Event_btn_01.png", Pos(size, 0.3, 0.14), engine::Size(144, 50), [](engine::Button& b) { closePopupOf(b); },
      ButtonTitle{uiText("button_cancel")});
  cancel->setName("popup_cancel");
  engine::Button* cancelButton = content->addChild(std::move(cancel));
  auto onOk = std::move(texts.onOk);
  auto ok = CreateCommonButton(
      "Event_btn_03.png", Pos(size, 0.7, 0.14), engine::Size(144, 50),
      [boxHandle, onOk](engine::Button& b) {
        const engine::EditBox* typed = boxHandle.get();
        // The popup closes only when `onOk` accepts the text. A refusal leaves it open with the
        // typed text for another try, and without a handler the button does nothing.
        if (onOk && onOk(typed ? typed->getText() : std::string())) closePopupOf(b);
      },
      ButtonTitle{texts.okCaption});
  ok->setName("guild_input_ok");
  content->addChild(std::move(ok));
  PopupRoot* root = CommonCreatePopupSmall(texts.title, std::move(content), false);
  // The back action is tied to the cancel button, so leaving that way does not submit the text.
  if (root) root->setBackButton(cancelButton);
  return root;
}
