/*
 * Draws the chat window and joins it to the chat connection. Incoming lines pass through
 * addChannelString into the store, and the channel's view is then redrawn from the store; typed
 * text passes the sending check and leaves over the connection. The first ChatLayerEnter builds
 * the window and starts the connection, later calls show it again or rebuild a lost one, and
 * ChatLayerExit only hides it, so lines keep being stored meanwhile. curChannelId and the partner
 * in CHAT_TO_UID and CHAT_TO_NAME steer the tabs, the sending, the recent panel and the line
 * filter together. configure must come before the first ChatLayerEnter, which already needs the
 * texts and the socket.
 */
#include "guild/chat/chat_layer.h"

#include <chrono>

#include "core/data/constants.h"
#include "core/data/game_config.h"
#include "core/data/multi_lan.h"
#include "core/net/chat_socket.h"
#include "core/net/json_access.h"
#include "core/player/user_info.h"
#include "core/run.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/director.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "ui/toolkit/common_note.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/toolkit/widget_builders.h"

using nlohmann::json;
using engine::Vec2;

namespace {

constexpr const char* kSheet = "Chat";
constexpr const char* kRedTab = "board_guildinfo_red_btn.png";
constexpr const char* kBlueTab = "board_guildinfo_bule_btn.png";
constexpr const char* kBubble = "ease_qipao.png";
constexpr engine::Size kEditSize{340, 40};
constexpr float kBubbleTextWidth = 400;
constexpr engine::Size kFaceContent{460, 600};
// With a step of 60 the seventh column sits at 40 + 6 * 60 = 400, inside the content's width of
// 460; another column or a wider step has to be checked against that width.
constexpr int kFacesPerRow = 7;
constexpr float kFaceStep = 60;
constexpr float kFaceScale = 1.3f;
constexpr engine::Size kRecentContent{480, 510};
constexpr int kRecentColumns = 4;

}  // namespace

// The names are bound here because build() hands this object to loadLayout. The code that uses
// these pointers tests them for null first, so keep that test in new code.
ChatLayer::ChatLayer() {
  bindMember("mChatLayerBoard", mChatLayerBoard);
  bindMember("mChatInputLayer", mChatInputLayer);
  bindMember("lable_chat_tiele", lable_chat_tiele);
  bindMember("mTitleChat", mTitleChat);
  bindMember("mTitleChata", mTitleChata);
  bindMember("mChatLayerWorld", mChatLayerWorld);
  bindMember("mChatLayerGonghui", mChatLayerGonghui);
  bindMember("mChatLayerConfig", mChatLayerConfig);
  bindMember("mChatLayerZuijin", mChatLayerZuijin);
  bindMember("mChatLayerSend", mChatLayerSend);
  bindMember("mChatClickLayer", mChatClickLayer);
  bindMember("layer_face", layer_face);
  bindMember("layer_face_sc", layer_face_sc);
  bindMember("bg_face", bg_face);
  bindMember("layer_face_touch", layer_face_touch);
  bindMember("layer_local_chat", layer_local_chat);
  bindMember("layer_local_sc", layer_local_sc);
  bindMember("layer_local_touch", layer_local_touch);
  bindHandler("onChatLayerClose", &ChatLayer::onChatLayerClose);
  bindHandler("onChatLayerConfig", &ChatLayer::onChatLayerConfig);
  bindHandler("onChatLayerWorld", &ChatLayer::onChatLayerWorld);
  bindHandler("onChatLayerGonghui", &ChatLayer::onChatLayerGonghui);
  bindHandler("onChatLayerSend", &ChatLayer::onChatLayerSend);
  bindHandler("onChatFaceLayerOpen", &ChatLayer::onChatFaceLayerOpen);
  bindHandler("onChatFaceLayerClose", &ChatLayer::onChatFaceLayerClose);
  bindHandler("onChatLocalLayerClose", &ChatLayer::onChatLocalLayerClose);
  bindHandler("onChatLayerZuijin", &ChatLayer::onChatLayerZuijin);
}

ChatLayer::~ChatLayer() {
  // Stopping comes first and regardless of the director: it takes the receiver off the socket
  // while the members that the callbacks use still exist. The early return below skips only the
  // removal of the window.
  connection.stop();
  // The window lives in the run's popup layer; it goes with the scene, or here when the run part goes first.
  if (!engine::directorAlive()) return;
  if (engine::Node* root = root_.get()) removeSelf(root);
}

void ChatLayer::configure(ChatDeps deps) {
  deps_ = std::move(deps);
  ChatConnectionDeps c;
  c.socket = deps_.socket;
  c.token = deps_.token;
  // The pointer leads into this object, so host and port are looked up in the config at each
  // connect and not fixed at the time of this call.
  ChatDeps* d = &deps_;
  c.host = [d]() -> std::optional<std::string> {
    const GameConfig* config = d->config ? d->config() : nullptr;
    return config ? config->GetChatAddress() : std::nullopt;
  };
  c.port = [d]() -> std::optional<std::string> {
    const GameConfig* config = d->config ? d->config() : nullptr;
    return config ? config->GetChatPort() : std::nullopt;
  };
  engine::LifetimeToken alive = life_.token();
  c.addChannelString = [this, alive](const json& message) {
    if (alive) addChannelString(message);
  };
  c.AddServerBoardcast = deps_.AddServerBoardcast;
  c.runToken = deps_.runToken;
  connection.configure(std::move(c));
}

// ---- small helpers

std::string ChatLayer::text(const std::string& key) const {
  return deps_.text(key);
}

std::string ChatLayer::khText(const std::string& key) const {
  return deps_.khText(key);
}

// Null when there is no user info. Callers then fall back on 0 or an empty name, and the guild tab
// refuses to open.
const json* ChatLayer::self() const {
  UserInfo* info = deps_.userInfo ? deps_.userInfo() : nullptr;
  return info ? info->userSelfInfo() : nullptr;
}

int64_t ChatLayer::ownUid() const {
  const json* s = self();
  return s ? jsonx::integerOr<int64_t>(*s, "uid", 0) : 0;
}

void ChatLayer::note(const std::string& key, bool red) {
  if (red)
    CommonNote(text(key), COLOR_RED);
  else
    CommonNote(text(key));
}

// The leading :: picks the free function; the plain name would find this member, which takes no
// argument.
bool ChatLayer::getCanTalk() const { return ::getCanTalk(self()); }

engine::Node* ChatLayer::topNode() const { return root_.get(); }

bool ChatLayer::shown() const {
  engine::Node* root = root_.get();
  return root && root->isVisible();
}

// views_ holds plain pointers into the window's tree, so the root is tested before they are read:
// once the popup layer has destroyed the window they point at nothing until ChatLayerInitOnce
// fills them again. Channels count from 1, slots from 0.
engine::ScrollView* ChatLayer::channelView(int channel) const {
  if (!root_.get() || channel < 1 || channel > CHAT_CHANNEL_MAX) return nullptr;
  return views_[channel - 1];
}

// Relies on ChatLayerChannelRefresh making the rich text the first child of the view's container;
// anything put in front of it there would make this return null.
engine::RichText* ChatLayer::channelText(int channel) const {
  engine::ScrollView* view = channelView(channel);
  engine::Node* container = view ? view->getContainer() : nullptr;
  if (!container || container->getChildren().empty()) return nullptr;
  return dynamic_cast<engine::RichText*>(container->getChildren().front().get());
}

bool ChatLayer::viewShown(int channel) const {
  engine::ScrollView* view = channelView(channel);
  return view && view->isVisible();
}

void ChatLayer::tabMark(engine::Button* tab, bool on) {
  if (tab && deps_.setTalkButtonNote) deps_.setTalkButtonNote(tab, on);
}

// The private tab shows that it is selected by its colour, while the other two tabs are disabled
// when selected. It has to stay enabled because a second tap on it opens the recent panel. Both
// states get the same frame, so a press does not flash the other colour.
void ChatLayer::setPrivateTabFrame(const std::string& frame) {
  if (!mChatLayerConfig) return;
  mChatLayerConfig->setBackground(engine::Button::State::Normal, frame);
  mChatLayerConfig->setBackground(engine::Button::State::Highlighted, frame);
}

// ---- opening

void ChatLayer::build() {
  engine::SpriteFrameCache::instance().loadSheet(kSheet);
  engine::SpriteFrameCache::instance().loadSheet("Popup");
  engine::LayoutResult layout = engine::loadLayout("guild/chat/ChatLayer", *this);
  // Unnamed: the window announces itself each time it is shown, not when the login builds it hidden.
  PopupRoot* root = CommonCreatePopup(std::move(layout.root), "");
  // Without a root the handle stays empty, and the next ChatLayerEnter tries to build again.
  if (!root) return;
  root_ = engine::WeakHandle<engine::Node>(root);
  root->setBackButton(nodeAs<engine::Button>("mChatLayerClose"));

  auto edit = std::make_unique<engine::EditBox>(kEditSize, "ease.png", engine::Insets(7));
  edit->setPlaceholder(text("GCL_typeChatContent"));
  edit->setFontSize(33);
  edit->setReturnType(engine::EditBox::ReturnType::Send);
  edit->setName("chat_input");
  edit->setAnchorPoint({0, 0});
  edit->setPosition(0, 0);
  editBox_ = mChatInputLayer ? mChatInputLayer->addChild(std::move(edit)) : nullptr;

  ChatLayerInitOnce();
}

void ChatLayer::ChatLayerInitOnce() {
  for (int c = 1; c <= CHAT_CHANNEL_MAX; ++c) {
    // Cleared before the board is tested, so a rebuild without a board leaves null here and not a
    // pointer into the lost window.
    views_[c - 1] = nullptr;
    if (!mChatLayerBoard) continue;
    auto view = std::make_unique<engine::ScrollView>(mChatLayerBoard->getContentSize());
    view->setDirection(engine::ScrollView::Direction::Vertical);
    view->setClippingToBounds(true);
    view->setBounceable(true);
    view->setName("chat_view_" + std::to_string(c));
    views_[c - 1] = mChatLayerBoard->addChild(std::move(view));
  }
  buildFacePicker();
  engine::LifetimeToken alive = life_.token();
  if (mChatClickLayer)
    SetTouchEventForLayer(*mChatClickLayer, [this, alive](const engine::Touch&) {
      if (alive) ChatLayerRecentLayerClick();
    });
  if (layer_face_touch)
    SetTouchEventForLayer(*layer_face_touch, [this, alive](const engine::Touch&) {
      if (alive && layer_face) layer_face->setVisible(false);
    });
  // The panel keeps its own touches; otherwise a tap between two faces would reach
  // layer_face_touch behind it and close the picker.
  if (bg_face) SetTouchEventForLayer(*bg_face, TouchSwallow);
  if (layer_local_touch) SetTouchEventForLayer(*layer_local_touch, TouchSwallow);
  // The store outlives the window, so a rebuilt window gets the lines that are already stored.
  for (int c = 1; c <= CHAT_CHANNEL_MAX; ++c) ChatLayerChannelRefresh(c);
}

void ChatLayer::buildFacePicker() {
  if (!layer_face_sc) return;
  auto content = std::make_unique<engine::Layer>();
  content->setContentSize(kFaceContent);
  std::vector<engine::Button*> buttons;
  for (int n = 1; n <= kChatFaceCount; ++n) {
    // Places run from the top left, and y is subtracted from the height because it grows upwards.
    // Face 9 gives row 1 and column 1, so x = 40 + 60 = 100 and y = 600 - 40 - 60 = 500.
    const int row = (n - 1) / kFacesPerRow;
    const int column = (n - 1) % kFacesPerRow;
    const Vec2 at{40 + column * kFaceStep, kFaceContent.height - 40 - row * kFaceStep};
    engine::LifetimeToken alive = life_.token();
    auto button = CreateCommonButton(faceFrame(n), at, {28, 28}, [this, alive, n](engine::Node&) {
      // The token is added at the end of the text; ChatLayerChannelRefresh turns tokens into
      // pictures again through splitFaces.
      if (alive && editBox_) editBox_->setText(editBox_->getText() + faceToken(n));
    });
    button->setScale(kFaceScale);
    button->setName("face_" + std::to_string(n));
    // Drags go on to the scroll view below.
    button->setSwallowTouches(false);
    buttons.push_back(content->addChild(std::move(button)));
  }
  // The part of the content that does not fit the view. Shifting down by it shows the first row: a
  // view 400 high gives 600 - 400 = 200 and an offset of -200, where an offset of 0 would show the
  // foot.
  const float top = kFaceContent.height - layer_face_sc->getContentSize().height;
  engine::ScrollView* view = CreateScrollViewByFather(*layer_face_sc, std::move(content), {0, -top});
  if (!view) return;
  view->setName("face_scroll");
  const engine::Rect visible = CommonScrollViewRect(*view);
  // Clipping comes last because the rectangle is taken from the finished scroll view. It keeps
  // faces scrolled out of sight from answering touches outside the view. The pointers are still
  // good, since only the ownership of the content moved.
  for (engine::Button* b : buttons) b->setTouchClipRect(visible);
}

void ChatLayer::ChatLayerInit() {
  if (editBox_) editBox_->setText("");
  curChannelId = CHAT_CHANNEL_WORLD;
  showChannel(CHAT_CHANNEL_WORLD);
}

void ChatLayer::showChannel(int channel) {
  for (int c = 1; c <= CHAT_CHANNEL_MAX; ++c)
    if (engine::ScrollView* v = channelView(c)) v->setVisible(c == channel);
}

void ChatLayer::ChatLayerEnter() {
  // True for the first entry and also when the window was lost with its popup layer. Only the
  // first entry starts the connection; it keeps running without a window, and addChannelString
  // goes on filling the store.
  if (!isCreated || !root_.get()) {
    const bool first = !isCreated;
    isCreated = true;
    build();
    if (first) connection.start();
    ChatLayerInit();
    using State = engine::Button::State;
    if (mChatLayerConfig) mChatLayerConfig->setTitle(State::Normal, text("chat_Personal"));
    if (mChatLayerWorld) mChatLayerWorld->setTitle(State::Normal, text("chat_world"));
    if (mChatLayerGonghui) mChatLayerGonghui->setTitle(State::Normal, text("chat_union"));
    if (mChatLayerZuijin) mChatLayerZuijin->setTitle(State::Normal, text("chat_Zuijin"));
    if (mChatLayerSend) mChatLayerSend->setTitle(State::Normal, text("button_send"));
    if (mTitleChat) mTitleChat->setString(khText("chat_title"));
    if (mTitleChata) mTitleChata->setString(khText("title_zuijinliaotian"));
    if (lable_chat_tiele) lable_chat_tiele->setString(text("chat_world"));
    if (mChatLayerWorld) mChatLayerWorld->setEnabled(false);
    if (mChatLayerGonghui) mChatLayerGonghui->setEnabled(true);
    setPrivateTabFrame(kRedTab);
    // A window lost with its popup layer and made again is opened by a player: it says so.
    if (!first) engine::popupShown("chat");
  } else if (engine::Node* root = root_.get()) {
    // In front of the popups already open, at the layer's base depth, so popups opened later still cover it.
    if (engine::Node* parent = root->getParent()) {
      // moved owns the window between the two calls; root_ is a weak handle and would not keep it
      // alive.
      std::unique_ptr<engine::Node> moved = root->detachFromParent();
      parent->addChild(std::move(moved), 0);
    }
    root->setVisible(true);
    engine::popupShown("chat");
  }
  // Each entry begins with both panels closed and an empty input. The channel is not reset when an
  // existing window is shown again, so it reopens on the tab it was left on.
  if (layer_face) layer_face->setVisible(false);
  if (layer_local_chat) layer_local_chat->setVisible(false);
  if (editBox_) editBox_->setText("");
}

void ChatLayer::ChatLayerExit() {
  if (engine::Node* root = root_.get()) root->setVisible(false);
}

// ---- tabs

void ChatLayer::onChatLayerClose(engine::Node&) {
  ChatLayerExit();
  // Clears the note that addChannelString sets while the window is hidden. A plain ChatLayerExit
  // leaves that note as it is.
  if (deps_.setTalkNote) deps_.setTalkNote(false);
}

void ChatLayer::onChatLayerWorld(engine::Node&) {
  if (lable_chat_tiele) lable_chat_tiele->setString(text("chat_world"));
  // Has to be set before the refresh below: while the private channel is current, the refresh
  // filters world lines by the partner too, and most talk would be missing from the view. The
  // guild tab depends on the same order.
  curChannelId = CHAT_CHANNEL_WORLD;
  if (mChatLayerWorld) mChatLayerWorld->setEnabled(false);
  if (mChatLayerGonghui) mChatLayerGonghui->setEnabled(true);
  setPrivateTabFrame(kRedTab);
  showChannel(CHAT_CHANNEL_WORLD);
  tabMark(mChatLayerWorld, false);
  ChatLayerChannelRefresh(CHAT_CHANNEL_WORLD);
}

void ChatLayer::onChatLayerGonghui(engine::Node&) {
  const json* s = self();
  // Leaves before any state is touched, so a player without a guild stays on the channel and tab
  // that were shown.
  if (!s || jsonx::integerOr<int64_t>(*s, "union", 0) == 0) {
    note("GCL_unionError", false);
    return;
  }
  if (lable_chat_tiele) lable_chat_tiele->setString(text("chat_union"));
  curChannelId = CHAT_CHANNEL_BANGPAI;
  if (mChatLayerWorld) mChatLayerWorld->setEnabled(true);
  if (mChatLayerGonghui) mChatLayerGonghui->setEnabled(false);
  setPrivateTabFrame(kRedTab);
  showChannel(CHAT_CHANNEL_BANGPAI);
  tabMark(mChatLayerGonghui, false);
  ChatLayerChannelRefresh(CHAT_CHANNEL_BANGPAI);
}

void ChatLayer::onChatLayerConfig(engine::Node&) { onChatLayerLocal(false); }

// What a tap does depends on the partner. With none chosen it opens the recent panel to pick one;
// with one chosen it switches to the private view, or opens the panel if that view is already
// showing.
void ChatLayer::onChatLayerLocal(bool) {
  tabMark(mChatLayerConfig, false);
  if (CHAT_TO_UID == 0) {
    // Nobody has spoken privately yet, so the current channel is kept and the panel offers the
    // people of that channel.
    if (store.speakers(CHAT_CHANNEL_LOCAL).empty()) {
      ChatLayerRecentLayerClick();
      return;
    }
    // Only the channel number changes here, which makes the panel list private heads. The view,
    // title and tab colours follow when onPrivateHead has set a partner and calls this method
    // again.
    curChannelId = CHAT_CHANNEL_LOCAL;
    ChatLayerRecentLayerClick();
    return;
  }
  if (viewShown(CHAT_CHANNEL_LOCAL)) {
    ChatLayerRecentLayerClick();
    return;
  }
  if (lable_chat_tiele) lable_chat_tiele->setString(CHAT_TO_NAME);
  curChannelId = CHAT_CHANNEL_LOCAL;
  if (mChatLayerWorld) mChatLayerWorld->setEnabled(true);
  if (mChatLayerGonghui) mChatLayerGonghui->setEnabled(true);
  setPrivateTabFrame(kBlueTab);
  showChannel(CHAT_CHANNEL_LOCAL);
  ChatLayerChannelRefresh(CHAT_CHANNEL_LOCAL);
}

// Only records the partner; the title and the filtered lines change with the next switch or
// refresh.
void ChatLayer::setPartner(int64_t uid, const std::string& name) {
  CHAT_TO_UID = uid;
  CHAT_TO_NAME = name;
}

void ChatLayer::AddToChatPlayer(const json& entry) { store.AddToChatPlayer(entry); }

// ---- sending

void ChatLayer::onChatLayerSend(engine::Node&) {
  if (!getCanTalk()) {
    note("chat_close", true);
    return;
  }
  // The conditional makes a string of its own, so the text survives when SendChatText empties the
  // edit box before it sends.
  SendChatText(editBox_ ? editBox_->getText() : std::string());
}

void ChatLayer::SendChatText(const std::string& line) {
  const json* s = self();
  const int level = s ? jsonx::integerOr<int>(*s, "level", 0) : 0;
  // Counted in seconds, so a clock supplied through deps_.now must use seconds as well.
  const int64_t now = deps_.now ? deps_.now()
                                : std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
  switch (sending.check(level, now, curChannelId, line)) {
    case SendVerdict::LevelLimit:
      note("chat_level_limit", false);
      return;
    case SendVerdict::TooFast:
      note("chat_too_fast", false);
      return;
    // Text of an unsuitable width is thrown away, whereas the two refusals above leave it in the
    // box to be sent later.
    case SendVerdict::BadWidth: {
      if (editBox_) editBox_->setText("");
      auto label = CreateCommonLabel(text("GCL_contentIsNull"), std::nullopt, 30);
      CommonCreatePopupSmallWithOneButtonCallback(std::nullopt, std::move(label), text("button_ok"), {}, true);
      return;
    }
    case SendVerdict::Send:
      break;
  }
  if (editBox_) editBox_->setText("");
  // The line is not stored here. It shows up only once it comes in as a message and passes through
  // addChannelString.
  connection.ChatLayerSendInfo(lineMessage(curChannelId, line, CHAT_TO_UID));
}

// ---- storing and drawing lines

void ChatLayer::addChannelString(const json& message) {
  // A player who may not talk receives nothing either: no speaker, mark or line is recorded.
  if (!getCanTalk()) return;
  auto channel = lineChannel(message);
  if (!channel) return;  // no store for it: dropped before anything is recorded
  store.addSpeaker(*channel, message);
  if (!shown() && deps_.setTalkNote) deps_.setTalkNote(true);
  if (*channel == CHAT_CHANNEL_WORLD && !viewShown(CHAT_CHANNEL_WORLD)) tabMark(mChatLayerWorld, true);
  if (*channel == CHAT_CHANNEL_BANGPAI && !viewShown(CHAT_CHANNEL_BANGPAI)) tabMark(mChatLayerGonghui, true);
  if (*channel == CHAT_CHANNEL_LOCAL) {
    const std::string name = jsonx::textOrNumber(message, "name");
    const json* s = self();
    const std::string own = s ? jsonx::textOrNumber(*s, "name") : std::string();
    // The private tab is marked even while its view is open if the line is from neither the
    // partner nor the player, because the filter hides such a line. While talking to A, a line
    // from A sets no mark and one from B does.
    if (!viewShown(CHAT_CHANNEL_LOCAL) || (name != CHAT_TO_NAME && name != own)) tabMark(mChatLayerConfig, true);
  }
  const json* s = self();
  const int64_t ownTitle = s ? jsonx::integerOr<int64_t>(*s, "title", 0) : 0;
  store.addLine(*channel, chatLineOf(message, *channel, [this](const std::string& k) { return text(k); }, ownUid(),
                                     ownTitle));
  ChatLayerChannelRefresh(*channel);
}

// Rebuilds the whole view from the store and replaces its container, so a change of partner or a
// line the store has dropped needs no handling of its own. It works on hidden views too, which are
// then current when shown.
void ChatLayer::ChatLayerChannelRefresh(int channel) {
  engine::ScrollView* view = channelView(channel);
  if (!view || !mChatLayerBoard) return;
  const engine::Size board = mChatLayerBoard->getContentSize();
  auto rich = std::make_unique<engine::RichText>();
  rich->setWrapWidth(board.width);
  rich->setLayoutDeferred(true);
  // A world or guild view rebuilt while the private channel is current is filtered as the private one is.
  const bool filtered = channel == CHAT_CHANNEL_LOCAL || curChannelId == CHAT_CHANNEL_LOCAL;
  for (const ChatLine& line : store.lines(channel)) {
    // Lines with uid 0 are system lines and pass. With partner 7, a line from 7 and the player's
    // own line to 7 stay, while a line from 9 to the player is skipped but remains in the store.
    if (filtered && line.uid != 0 && line.uid != CHAT_TO_UID && line.toUid != CHAT_TO_UID) continue;
    if (line.uid != 0) {
      rich->pushText(line.channel, kChatFontSize, line.channelColor);
      if (!line.title.empty()) rich->pushText(line.title, kChatFontSize, line.titleColor);
      rich->pushText(line.name + ": ", kChatFontSize, COLOR_WHITE);
      rich->pushLineBreak();
      auto inner = std::make_unique<engine::RichText>();
      inner->setWrapWidth(kBubbleTextWidth);
      inner->setLayoutDeferred(true);
      for (const ChatPiece& piece : splitFaces(line.info)) {
        if (piece.face)
          inner->pushImage(piece.text);
        else if (!piece.text.empty())
          inner->pushText(piece.text, kChatFontSize, COLOR_WHITE);
      }
      // Layout has to be switched on again before the size is read, since the bubble is cut to
      // that size.
      inner->setLayoutDeferred(false);
      const engine::Size textSize = inner->getLaidOutSize();
      auto bubble = std::make_unique<engine::Scale9Sprite>(kBubble, engine::Insets(19, 39, 13, 16));
      // The margins go with the text's position at 18, 10: a text of 100 by 40 gives a bubble of
      // 130 by 60, leaving 18 on the left, 12 on the right and 10 above and below.
      bubble->setContentSize({textSize.width + 30, textSize.height + 20});
      bubble->setAnchorPoint({0, 0});
      inner->setAnchorPoint({0, 0});
      inner->setPosition(18, 10);
      bubble->addChild(std::move(inner));
      rich->pushCustomNode(std::move(bubble));
      rich->pushLineBreak();
    } else {
      rich->pushText(line.channel, kChatFontSize, COLOR_RED);
      rich->pushText(systemLineText(line, [this](const std::string& k) { return text(k); }), kChatFontSize,
                     COLOR_WHITE);
      rich->pushLineBreak();
    }
  }
  rich->setLayoutDeferred(false);
  const engine::Size laid = rich->getLaidOutSize();
  // Never lower than the board, so a short chat starts at the top: on a board 500 high, 120 of
  // text hangs from y = 500. With 800 of text the container is 800 high and scrolls.
  const float height = std::max(laid.height, board.height);
  auto container = std::make_unique<engine::Node>();
  container->setContentSize({board.width, height});
  rich->setAnchorPoint({0, 1});
  rich->setPosition(0, height);
  container->addChild(std::move(rich));
  view->setContainer(std::move(container));
  // The newest lines are at the foot, where a reader of a chat looks first.
  view->setContentOffset({0, 0});
}

// ---- faces and the recent panel

void ChatLayer::onChatFaceLayerOpen(engine::Node&) {
  if (layer_face) layer_face->setVisible(true);
}

void ChatLayer::onChatFaceLayerClose(engine::Node&) {
  if (layer_face) layer_face->setVisible(false);
}

void ChatLayer::onChatLocalLayerClose(engine::Node&) {
  if (layer_local_chat) layer_local_chat->setVisible(false);
}

void ChatLayer::onChatLayerZuijin(engine::Node&) { ChatLayerRecentLayerClick(); }

void ChatLayer::ChatLayerRecentLayerClick() {
  if (!layer_local_chat || !layer_local_sc) return;
  const std::vector<ChatHead> heads = recentHeads(store, curChannelId);
  // An empty world or guild list opens nothing, while the private panel opens even when it is
  // empty.
  if (curChannelId != CHAT_CHANNEL_LOCAL && heads.empty()) return;
  layer_local_chat->setVisible(true);
  auto content = std::make_unique<engine::Layer>();
  content->setContentSize(kRecentContent);
  const float cellW = kRecentContent.width / kRecentColumns;
  const float cellH = kRecentContent.height / 4;
  const int64_t own = ownUid();
  engine::LifetimeToken alive = life_.token();
  for (size_t i = 0; i < heads.size(); ++i) {
    const ChatHead& head = heads[i];
    const int column = static_cast<int>(i) % kRecentColumns;
    const int row = static_cast<int>(i) / kRecentColumns;
    // Centres of the cells, raised by 12 to leave room for the name. Cells are 120 by 127.5, so i
    // = 5 falls in column 1, row 1: x = 180 and y = 510 - 191.25 + 12 = 330.75.
    const Vec2 at{cellW * (column + 0.5f), kRecentContent.height - cellH * (row + 0.5f) + 12};
    const int role = jsonx::integerOr<int>(head.entry, "role", 1);
    const int sex = jsonx::integerOr<int>(head.entry, "sex", 0);
    std::unique_ptr<engine::Node> button;
    if (curChannelId == CHAT_CHANNEL_LOCAL) {
      const std::string frame = SetMyHead(role, sex, 2).value_or("board_head.png");
      // The callback needs its own copy, because heads is gone by the time the button is tapped.
      ChatHead copy = head;
      auto b = CreateCommonButton(frame, at, {95, 95}, [this, alive, copy](engine::Node&) {
        if (alive) onPrivateHead(copy);
      });
      if (head.speaker && head.unread && head.uid != own) tabMark(b.get(), true);
      button = std::move(b);
    } else if (deps_.CreateDetailButton) {
      button = deps_.CreateDetailButton(role, sex, head.entry.contains("uid") ? head.entry["uid"] : json(0),
                                        [this, alive] {
                                          if (!alive) return;
                                          engine::Node* root = root_.get();
                                          engine::Node* parent = root ? root->getParent() : nullptr;
                                          if (parent) root->setLocalZOrder(0);
                                        });
      if (button) button->setPosition(at);
    }
    // A head without a button leaves its place in the grid empty; the later ones do not move up.
    if (!button) continue;
    button->setName("chat_head_" + std::to_string(i + 1));
    engine::Node* placed = content->addChild(std::move(button));
    const engine::Size s = placed->getContentSize();
    auto name = CreateCommonLabel(jsonx::textOrNumber(head.entry, "name"), Vec2{at.x, at.y - s.height / 2 - 14},
                                  kChatFontSize);
    // A long name is shrunk to its place, so neighbours' names never run together.
    const float room = cellW - 8;
    // The room is 120 - 8 = 112, so a name 140 wide is scaled by 0.8; shorter names keep their
    // size.
    if (const float w = name->getContentSize().width; w > room) name->setScale(room / w);
    content->addChild(std::move(name));
    auto level = CreateCommonLabel("Lv." + jsonx::textOrNumber(head.entry, "level"),
                                   Vec2{at.x, at.y - s.height / 2 + 14}, kChatFontSize);
    level->enableOutline({0, 0, 0, 255});
    content->addChild(std::move(level), 2);
  }
  const float top = kRecentContent.height - layer_local_sc->getContentSize().height;
  if (engine::ScrollView* view = CreateScrollViewByFather(*layer_local_sc, std::move(content), {0, -top}))
    view->setName("recent_scroll");
}

void ChatLayer::onPrivateHead(const ChatHead& head) {
  if (head.uid == ownUid()) return;
  if (layer_local_chat) layer_local_chat->setVisible(false);
  CHAT_TO_UID = head.uid;
  CHAT_TO_NAME = jsonx::textOrNumber(head.entry, "name");
  if (lable_chat_tiele) lable_chat_tiele->setString(CHAT_TO_NAME);
  // Needed here because onChatLayerLocal is not called when the private view is already showing,
  // and the lines must still change to the new partner's. Calling it in that case would only open
  // the recent panel again.
  ChatLayerChannelRefresh(CHAT_CHANNEL_LOCAL);
  if (head.speaker) store.markRead(CHAT_CHANNEL_LOCAL, head.uid);
  if (!viewShown(CHAT_CHANNEL_LOCAL)) {
    // As a tap on the private tab: the partner is chosen and the private view not shown yet.
    onChatLayerLocal(false);
  }
}

// Null when there is no run, so callers have to test the result.
ChatLayer* currentChatLayer() { return hasRun() ? run().findPart<ChatLayer>() : nullptr; }
