#pragma once
// `ChatLayer`: the chat window, a modal popup of the layout "guild/chat/ChatLayer" with three channels (world,
// guild, private), the newest 30 lines of each, a face picker, a panel of recent speakers and private partners,
// and the marks that announce unread lines. The main frame builds it once at login and hides it at once; the
// first build also starts the chat connection (chat_connection.h), which then runs for the whole login, so
// lines are stored and marked while the window is hidden. Afterwards the window is only shown and hidden.
//
// Lines are drawn as plain text: a sender's name, a line's text and the values of a system text go into the
// rich text as text runs, so markup characters in them show as they are.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/run_view.h"
#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "guild/chat/chat_connection.h"
#include "guild/chat/chat_message.h"
#include "guild/chat/chat_store.h"

class ChatSocket;

namespace engine {
class Button;
class EditBox;
class Label;
class RichText;
class ScrollView;
}  // namespace engine

inline constexpr int kChatFaceCount = 65;
inline constexpr float kChatFontSize = 22;

struct ChatDeps : RunView {
  std::function<ChatSocket*()> socket;
  // `USER_TOKEN`.
  std::function<std::string()> token;
  // The marquee's queue.
  std::function<void(const nlohmann::json& message)> AddServerBoardcast;
  // `setTalkNote` and `setTalkButtonNote` of the guide.
  std::function<void(bool on)> setTalkNote;
  std::function<void(engine::Node* button, bool on)> setTalkButtonNote;
  // `CreateDetailButton` of the detail popup: a head whose tap fetches the player, runs chatcallback on success
  // and opens his detail.
  std::function<std::unique_ptr<engine::Node>(int role, int sex, const nlohmann::json& uid,
                                              std::function<void()> chatcallback)>
      CreateDetailButton;
  // The device clock in whole seconds; the system clock when empty.
  std::function<int64_t()> now;
  // The run the connection's timers belong to.
  std::optional<engine::LifetimeToken> runToken;
};

class ChatLayer : public engine::LayoutOwner {
 public:
  ChatLayer();
  ~ChatLayer() override;
  ChatLayer(const ChatLayer&) = delete;
  ChatLayer& operator=(const ChatLayer&) = delete;

  void configure(ChatDeps deps);
  ChatDeps& deps() { return deps_; }

  // ---- called from outside
  void ChatLayerEnter();
  void ChatLayerExit();
  void addChannelString(const nlohmann::json& message);
  void AddToChatPlayer(const nlohmann::json& entry);
  void onChatLayerLocal(bool flag);
  bool getCanTalk() const;
  void setPartner(int64_t uid, const std::string& name);

  // ---- the layout's handlers
  void onChatLayerClose(engine::Node& sender);
  void onChatLayerConfig(engine::Node& sender);
  void onChatLayerWorld(engine::Node& sender);
  void onChatLayerGonghui(engine::Node& sender);
  void onChatLayerSend(engine::Node& sender);
  void onChatFaceLayerOpen(engine::Node& sender);
  void onChatFaceLayerClose(engine::Node& sender);
  void onChatLocalLayerClose(engine::Node& sender);
  void onChatLayerZuijin(engine::Node& sender);

  // `SendChatText`: the checks of one line, then its message on the current channel.
  void SendChatText(const std::string& text);
  // `ChatLayerChannelRefresh`: rebuilds a channel's view from its stored lines.
  void ChatLayerChannelRefresh(int channel);
  // `ChatLayerRecentLayerClick`: the recent panel of the current channel.
  void ChatLayerRecentLayerClick();

  // ---- state
  bool isCreated = false;
  int curChannelId = CHAT_CHANNEL_WORLD;
  int64_t CHAT_TO_UID = 0;
  std::string CHAT_TO_NAME;
  ChatSendState sending;
  ChatStore store;
  ChatConnection connection;

  engine::Node* topNode() const;
  bool shown() const;
  engine::EditBox* editBox() const { return editBox_; }
  engine::ScrollView* channelView(int channel) const;
  // The rich text of a channel's view (null before the window is built).
  engine::RichText* channelText(int channel) const;

  // ---- layout members
  engine::Node* mChatLayerBoard = nullptr;
  engine::Node* mChatInputLayer = nullptr;
  engine::Label* lable_chat_tiele = nullptr;
  engine::Label* mTitleChat = nullptr;
  engine::Label* mTitleChata = nullptr;
  engine::Button* mChatLayerWorld = nullptr;
  engine::Button* mChatLayerGonghui = nullptr;
  engine::Button* mChatLayerConfig = nullptr;
  engine::Button* mChatLayerZuijin = nullptr;
  engine::Button* mChatLayerSend = nullptr;
  engine::Node* mChatClickLayer = nullptr;
  engine::Node* layer_face = nullptr;
  engine::Node* layer_face_sc = nullptr;
  engine::Node* bg_face = nullptr;
  engine::Node* layer_face_touch = nullptr;
  engine::Node* layer_local_chat = nullptr;
  engine::Node* layer_local_sc = nullptr;
  engine::Node* layer_local_touch = nullptr;

 private:
  void build();
  void ChatLayerInitOnce();
  void ChatLayerInit();
  void buildFacePicker();
  void showChannel(int channel);
  void setPrivateTabFrame(const std::string& frame);
  void tabMark(engine::Button* tab, bool on);
  void onPrivateHead(const ChatHead& head);
  bool viewShown(int channel) const;
  std::string text(const std::string& key) const;
  std::string khText(const std::string& key) const;
  const nlohmann::json* self() const;
  int64_t ownUid() const;
  void note(const std::string& key, bool red);

  ChatDeps deps_;
  engine::WeakHandle<engine::Node> root_;
  engine::EditBox* editBox_ = nullptr;
  engine::ScrollView* views_[CHAT_CHANNEL_MAX] = {};
  engine::Lifetime life_;
};

// The run's chat window, or null before the frame built it.
ChatLayer* currentChatLayer();
