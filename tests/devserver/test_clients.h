#pragma once
// Minimal clients of the stand-in servers for their own tests: signed HTTP posts and a blocking chat
// connection with bounded waits.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devserver::testing {

struct HttpResult {
  int status = 0;  // 0: no HTTP reply at all (refused, dropped, timed out)
  std::string body;
  nlohmann::json json;  // discarded when the body is not JSON
};

HttpResult postRaw(int port, const std::string& iface, const std::string& body, double timeoutSeconds = 5);
// A plain GET of a path ("/notice/NOTICE_1.json").
HttpResult getRaw(int port, const std::string& path, double timeoutSeconds = 5);
HttpResult postSigned(int port, const std::string& key, const std::string& iface, std::vector<std::string> items,
                      double timeoutSeconds = 5);

// A player through the login on one port and the game server on another.
struct Player {
  std::string key;
  int gamePort = 0;
  std::string token;
  int64_t next = 2;
  HttpResult call(const std::string& iface, std::vector<std::string> items = {}, double timeoutSeconds = 5);
};
// Logs in on the login server and makes the character; empty token on failure.
Player enterGame(int loginPort, const std::string& key, const std::string& account, const std::string& name);

class ChatClient {
 public:
  explicit ChatClient(int port);
  ~ChatClient();
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  void send(const nlohmann::json& message);
  void sendRaw(const std::string& bytes);
  // The next whole message, waiting at most that long; none on time-out, a closed connection or a broken frame.
  std::optional<nlohmann::json> read(int timeoutMs = 3000);
  // The next message with that id, skipping others.
  std::optional<nlohmann::json> readId(int id, int timeoutMs = 3000);
  bool brokenFrameSeen() const { return broken_; }
  bool closedByServer(int timeoutMs = 3000);

 private:
  bool fill(int timeoutMs);
  int fd_ = -1;
  std::string buffer_;
  bool broken_ = false;
  bool closed_ = false;
};

}  // namespace devserver::testing
