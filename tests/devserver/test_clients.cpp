#include "test_clients.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "devserver/chat_codec.h"
#include "devserver/signed_form.h"

namespace devserver::testing {

using nlohmann::json;

namespace {

// One request on a fresh loopback client with the time-out for connecting and for reading.
template <typename Send>
HttpResult exchange(int port, double timeoutSeconds, Send send) {
  httplib::Client client("127.0.0.1", port);
  // The client takes whole seconds and the remaining microseconds apart: 0.5 becomes 0 and 500000,
  // 5 becomes 5 and 0.
  auto usec = static_cast<time_t>(timeoutSeconds * 1e6);
  client.set_connection_timeout(usec / 1000000, usec % 1000000);
  client.set_read_timeout(usec / 1000000, usec % 1000000);
  auto result = send(client);
  HttpResult out;
  // Without a reply the status stays 0 and the json stays null; it is not marked as discarded,
  // since nothing was parsed.
  if (!result) return out;
  out.status = result->status;
  out.body = result->body;
  // Exceptions are turned off, so a body that is not JSON gives a discarded value instead of
  // throwing.
  out.json = json::parse(out.body, nullptr, false);
  return out;
}

}  // namespace

HttpResult postRaw(int port, const std::string& iface, const std::string& body, double timeoutSeconds) {
  return exchange(port, timeoutSeconds, [&](httplib::Client& client) {
    return client.Post("/" + iface, body, "application/x-www-form-urlencoded");
  });
}

HttpResult getRaw(int port, const std::string& path, double timeoutSeconds) {
  return exchange(port, timeoutSeconds, [&](httplib::Client& client) { return client.Get(path); });
}

HttpResult postSigned(int port, const std::string& key, const std::string& iface, std::vector<std::string> items,
                      double timeoutSeconds) {
  return postRaw(port, iface, buildSignedBody(key, iface, std::move(items)), timeoutSeconds);
}

HttpResult Player::call(const std::string& iface, std::vector<std::string> items, double timeoutSeconds) {
  // The login used number 1, so a player's calls count from 2. The number moves on even if the
  // request gets no reply.
  items.push_back("request_num=" + std::to_string(next++));
  items.push_back("token=" + token);
  return postSigned(gamePort, key, iface, std::move(items), timeoutSeconds);
}

Player enterGame(int loginPort, const std::string& key, const std::string& account, const std::string& name) {
  Player player;
  player.key = key;
  HttpResult login = postSigned(loginPort, key, "game/login",
                                {"game=tavul", "token=" + account, "platform=SDK_NONE", "request_num=1"});
  if (login.json.is_discarded() || login.json.value("ret", -1) != 0) return player;
  const json& entry = login.json["data"]["server_list"][0];
  // The entry has the form host:port. Only the port is kept, "host:8081" giving 8081, because the
  // calls always go to loopback.
  std::string address = entry["game_server1"].get<std::string>();
  player.gamePort = std::stoi(address.substr(address.find(':') + 1));
  player.token = login.json["data"]["token"].get<std::string>();
  player.call("game/main", {"sid=1", "device_info=test"});
  player.call("user/info");
  HttpResult made = player.call("user/rolesex", {"role=1", "sex=2", "name=" + name});
  // The cleared token is the sign of failure; key and gamePort stay filled, so callers have to
  // check the token.
  if (made.json.is_discarded() || made.json.value("ret", -1) != 0) player.token.clear();
  return player;
}

ChatClient::ChatClient(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  // After a failed connect fd_ is -1 again, which makes connected() false and turns sending and
  // filling into no-ops.
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

ChatClient::~ChatClient() {
  if (fd_ >= 0) close(fd_);
}

void ChatClient::sendRaw(const std::string& bytes) {
  if (fd_ < 0) return;
  // MSG_NOSIGNAL keeps a write to a closed connection from ending the test process with SIGPIPE.
  // The result is ignored, as a closed connection is noticed when reading.
  [[maybe_unused]] ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void ChatClient::send(const json& message) {
  if (auto frame = encodeChatFrame(message)) sendRaw(*frame);
}

// Waits for one batch of bytes and appends it to the buffer. False means either a time-out or a
// closed connection, and only closed_ tells them apart.
bool ChatClient::fill(int timeoutMs) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return false;
  char chunk[4096];
  ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
  // Zero is an orderly close and a negative value an error; both end the connection for this
  // client.
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<json> ChatClient::read(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    json message;
    // The buffer is tried before the socket because one batch can hold several frames, and frames
    // already received stay readable after the server has closed.
    FrameStatus status = takeChatFrame(buffer_, message);
    if (status == FrameStatus::Frame) return message;
    if (status == FrameStatus::Broken) {
      broken_ = true;
      return std::nullopt;
    }
    // The remaining time is worked out anew each round, so a frame arriving in small pieces cannot
    // stretch the wait.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !fill(static_cast<int>(left.count()))) return std::nullopt;
  }
}

std::optional<json> ChatClient::readId(int id, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Messages with other ids are used up here, so a later read will not find them.
    auto message = read(static_cast<int>(left.count()));
    if (!message) return std::nullopt;
    if (message->value("id", 0) == id) return message;
  }
}

bool ChatClient::closedByServer(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Bytes that arrive meanwhile stay in the buffer for read() and the wait goes on. A false from
    // fill without closed_ is a time-out or a client that never connected.
    if (!fill(static_cast<int>(left.count())) && !closed_) return false;
  }
  return true;
}

}  // namespace devserver::testing
