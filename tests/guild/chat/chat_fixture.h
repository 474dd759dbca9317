/*
 * Builds a configured chat window on the toolkit fixture and gives the tests ways to feed it and
 * read it back. Input goes in as messages made by line() and handed to the window. What the window
 * reports outwards lands in members such as broadcasts, marks and talkNote. The dependencies are
 * lambdas that read the fixture when called, so a test can change the time or the player between
 * two steps. A test calls buildHidden first, then enters the window when it needs it shown.
 */
#pragma once
// The chat window on the toolkit's screen fixture: a player document, the run's texts, a chat socket that
// points nowhere (frames written to it are lost; tests feed messages to the window themselves), and the guide's
// marks and the detail heads recorded.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/chat_socket.h"
#include "core/player/user_info.h"
#include "engine/scene/log.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scroll_view.h"
#include "guild/chat/chat_layer.h"
#include "ui/ui_fixture.h"

namespace chattest {

using nlohmann::json;

// The player is uid 500, so lines from that uid count as the player's own. A union of 0 means no
// guild, and tests that open the guild tab set it to another value.
inline json chatPlayer() {
  json info = {{"uid", 500}, {"name", "Aldric"}, {"level", 32}, {"role", 1}, {"sex", 1}, {"title", 0}, {"union", 0}};
  return {{"ret", 0}, {"data", {{"info", info}}}};
}

class ChatTest : public uitest::UiTest {
 protected:
  // The player document is loaded before the window is configured, so the window has a player from
  // its first call.
  void SetUp() override {
    UiTest::SetUp();
    addRootLayers();
    engine::setLogSilenced(true);
    userInfo = std::make_unique<UserInfo>(gameData, lan);
    userInfo->setUserInfo(chatPlayer());
    chat = std::make_unique<ChatLayer>();
    ChatDeps deps;
    deps.userInfo = [this] { return userInfo.get(); };
    deps.lan = [this]() -> const MultiLanTables* { return &lan; };
    deps.config = [this]() -> const GameConfig* { return &config; };
    deps.socket = [this] { return &socket; };
    deps.token = [] { return std::string("tok"); };
    deps.AddServerBoardcast = [this](const json& m) { broadcasts.push_back(m); };
    deps.setTalkNote = [this](bool on) { talkNote = on; };
    deps.setTalkButtonNote = [this](engine::Node* button, bool on) { marks[button] = on; };
    // Stands in for the real player head: a bare button named after the uid. The callback is kept
    // aside, so a test can run it directly without opening a detail panel.
    deps.CreateDetailButton = [this](int, int, const json& uid, std::function<void()> chatcallback) {
      auto b = std::make_unique<engine::Button>();
      b->setContentSize({95, 95});
      b->setName("detail " + uid.dump());
      detailCallbacks.push_back(std::move(chatcallback));
      return std::unique_ptr<engine::Node>(std::move(b));
    };
    deps.now = [this] { return now; };
    deps.runToken = runLife.token();
    chat->configure(std::move(deps));
  }
  // The window goes first, while the scene, the socket and the members its callbacks write to
  // still exist.
  void TearDown() override {
    chat.reset();
    engine::setLogSilenced(false);
    UiTest::TearDown();
  }

  // The frame's set-up: built, then hidden at once.
  void buildHidden() {
    chat->ChatLayerEnter();
    chat->ChatLayerExit();
  }
  json& self() { return *userInfo->userSelfInfo(); }

  // Channel 3 gets the private message id 103. Other channels get 102, including numbers that name
  // no channel, which lets a test send an invalid one.
  static json line(int64_t uid, const std::string& name, int clid, const std::string& s) {
    return {{"id", clid == 3 ? 103 : 102}, {"clid", clid}, {"uid", uid}, {"name", name}, {"role", 2}, {"sex", 1},
            {"level", 20}, {"title", 0}, {"s", s}};
  }
  // Every text run of a channel's view, in order (the bubbles' texts included).
  std::vector<std::string> texts(int channel) const {
    std::vector<std::string> out;
    // A channel without a view gives an empty list, not a failure.
    engine::RichText* rich = chat->channelText(channel);
    if (rich) collect(*rich, out);
    return out;
  }
  // Walks the tree depth first, parents before children, so the texts come out in the order of the
  // nodes.
  static void collect(const engine::Node& n, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<const engine::Label*>(&n)) out.push_back(label->getString());
    for (const auto& c : n.getChildren()) collect(*c, out);
  }
  static bool hasText(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  // A node never marked and a node whose mark was taken away both read as false.
  bool marked(engine::Node* n) const {
    auto it = marks.find(n);
    return it != marks.end() && it->second;
  }

  engine::Lifetime runLife;
  std::unique_ptr<UserInfo> userInfo;
  ChatSocket socket;
  std::unique_ptr<ChatLayer> chat;
  std::vector<json> broadcasts;
  // Empty until the window first reports, which tells "never called" apart from "switched off".
  std::optional<bool> talkNote;
  std::map<engine::Node*, bool> marks;
  std::vector<std::function<void()>> detailCallbacks;
  // Tests move this forward by hand to get past the pause between two sends.
  int64_t now = 1'700'000'000;
};

}  // namespace chattest
