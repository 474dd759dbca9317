#pragma once
// The stand-in chat server: POSIX sockets, one thread. It authenticates connections by the login token (101),
// answers heartbeats (100), passes world, guild and private lines (102, 103) to the connected accounts, the
// sender included (the client shows its own lines only when the server delivers them), and now and then sends
// a system line (201) and a broadcast (301 to 305).
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/fault.h"

namespace devserver {

struct ChatIdentity {
  int64_t uid = 0;
  std::string name;
  int role = 0;
  int sex = 0;
  int level = 1;
  int title = 0;
  int64_t unionId = 0;
};

struct ChatConfig {
  std::string bindHost = "127.0.0.1";
  int port = 0;                   // 0: a free port
  double systemLineSeconds = 90;  // 0: never by itself
  double broadcastSeconds = 60;   // 0: never by itself
  std::function<std::optional<ChatIdentity>(const std::string& token)> byToken;
  std::function<std::optional<ChatIdentity>(int64_t uid)> byUid;
  FaultPlan* faults = nullptr;
  nlohmann::json systemLines = nlohmann::json::array();  // texts of the system lines, in turn
  nlohmann::json broadcasts = nlohmann::json::array();   // broadcast templates ({id, name, ...}), in turn
};

class ChatServer {
 public:
  explicit ChatServer(ChatConfig config);
  ~ChatServer();
  ChatServer(const ChatServer&) = delete;
  ChatServer& operator=(const ChatServer&) = delete;

  bool start(std::string* error);
  void stop();
  int port() const { return port_; }

  // The now-and-then messages on demand; sent from the server's thread to every authenticated connection.
  void sendSystemLine(const std::string& text);
  void sendBroadcast(const nlohmann::json& broadcast);
  size_t authenticatedCount() const { return authenticated_.load(); }

 private:
  struct Connection {
    int fd = -1;
    std::string in;
    std::string out;
    int64_t uid = 0;  // 0 until authenticated
    bool closeWhenFlushed = false;
    bool dead = false;
    bool stalled = false;  // the stall fault: nothing more is written, the connection stays open
  };

  void run();
  void acceptAll();
  void readFrom(Connection& c);
  void flush(Connection& c);
  void handle(Connection& c, const nlohmann::json& message);
  void sendTo(Connection& c, const nlohmann::json& message);
  void sendToAll(const nlohmann::json& message);
  nlohmann::json lineOf(const ChatIdentity& speaker, int id, int channel, const std::string& text) const;
  void remember(const nlohmann::json& line);
  void timedMessages();
  void nextSystemLine();
  void nextBroadcast();
  void wake();

  ChatConfig config_;
  int listenFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<size_t> authenticated_{0};
  std::vector<Connection> connections_;  // touched by the server's thread only
  std::deque<nlohmann::json> history_;   // recent world and system lines for the authentication reply
  size_t systemIndex_ = 0;
  size_t broadcastIndex_ = 0;
  double nextSystemAt_ = 0;
  double nextBroadcastAt_ = 0;
  std::mutex queueMutex_;
  std::vector<nlohmann::json> queued_;  // messages handed in by other threads, sent to everyone
};

}  // namespace devserver
