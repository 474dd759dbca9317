/*
 * Serves chat over TCP from one background thread that polls the listening socket, a wake pipe and
 * the client connections. Received bytes collect per connection until takeChatFrame yields a
 * message, handle answers it or passes it on, and sendTo queues the reply and tries to write it at
 * once. Other threads hand in lines through a locked queue and a byte in the pipe. A connection
 * that fails is only marked, and the end of each pass in run closes it, so loops over the
 * connections stay valid while they send.
 */
#include "devserver/chat_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "devserver/chat_codec.h"

namespace devserver {

using nlohmann::json;

namespace {

constexpr size_t kHistoryLimit = 20;
constexpr size_t kMaxLineBytes = 256;
constexpr size_t kMaxPendingOut = 1 << 20;

// A monotonic clock, so setting the system time neither delays the timed messages nor sets them
// off.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A missing or non-numeric field reads as 0, which matches no message id or channel. Floats are
// rounded, so 101.0 still counts as 101.
int64_t integer(const json& message, const char* key) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_number()) return 0;
  return it->is_number_float() ? static_cast<int64_t>(std::llround(it->get<double>())) : it->get<int64_t>();
}

// What a broken frame looks like on the wire, by kind.
std::string brokenFrame(ChatBreak kind, const std::string& frame) {
  switch (kind) {
    case ChatBreak::BadBody:
      // The explicit size is needed because the literal begins with a zero byte, where a plain C
      // string would end.
      return std::string("\x00\x04\xc1\xc1\xc1\xc1", 6);
    case ChatBreak::NegativeLength:
      return std::string("\xff\xf0\x81\xa2id", 6);
    case ChatBreak::Truncated:
      // Half of the frame, but at least the two length bytes and one of the body: 40 bytes become
      // 20, and 4 become 3. The peer is left waiting for a rest that does not come.
      return frame.substr(0, std::max<size_t>(3, frame.size() / 2));
    case ChatBreak::Drop:
    case ChatBreak::Stall:
      // Nothing to send for these two; sendTo acts on the kind itself before it would append the
      // frame.
      return std::string();
  }
  return frame;
}

}  // namespace

ChatServer::ChatServer(ChatConfig config) : config_(std::move(config)) {}

ChatServer::~ChatServer() { stop(); }

bool ChatServer::start(std::string* error) {
  auto fail = [&](const std::string& what) {
    // The error text is built before the closes below, which could change errno. Setting the
    // descriptors to -1 afterwards keeps stop from closing them a second time.
    if (error) *error = what + ": " + std::strerror(errno);
    if (listenFd_ >= 0) close(listenFd_);
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
    listenFd_ = wakeRead_ = wakeWrite_ = -1;
    return false;
  };
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("chat socket");
  int yes = 1;
  // Lets a restarted server bind the port while old connections still linger in TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(config_.port));
  if (inet_pton(AF_INET, config_.bindHost.c_str(), &address.sin_addr) != 1) {
    // inet_pton returns 0 for malformed text without setting errno, so the message would otherwise
    // show an unrelated error.
    errno = EINVAL;
    return fail("chat bind address " + config_.bindHost);
  }
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return fail("chat bind");
  if (listen(listenFd_, 64) != 0) return fail("chat listen");
  socklen_t length = sizeof address;
  // With a configured port of 0 the system picks a free one, and this reads back which it was.
  if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return fail("chat port");
  port_ = ntohs(address.sin_port);
  if (!setNonBlocking(listenFd_)) return fail("chat non-blocking");
  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return fail("chat wake pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];

  double now = steadySeconds();
  // A next time of 0 means that the timer is off, here and in run and timedMessages.
  nextSystemAt_ = config_.systemLineSeconds > 0 ? now + config_.systemLineSeconds : 0;
  nextBroadcastAt_ = config_.broadcastSeconds > 0 ? now + config_.broadcastSeconds : 0;
  running_ = true;
  // Started last, once the sockets, the pipe and the timers are set. From here on the connections
  // belong to this thread until stop has joined it.
  thread_ = std::thread([this] { run(); });
  return true;
}

void ChatServer::stop() {
  if (thread_.joinable()) {
    // Clear the flag before waking, so the loop sees it when poll returns. The descriptors are
    // closed only after the join, as the thread may still be using them. A second call finds
    // nothing left to do.
    running_ = false;
    wake();
    thread_.join();
  }
  for (Connection& c : connections_) close(c.fd);
  connections_.clear();
  authenticated_ = 0;
  for (int* fd : {&listenFd_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void ChatServer::wake() {
  if (wakeWrite_ < 0) return;
  char byte = 1;
  // A failed write on a full pipe does no harm: the bytes already in it wake poll just as well.
  [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);
}

void ChatServer::sendSystemLine(const std::string& text) {
  {
    std::lock_guard lock(queueMutex_);
    queued_.push_back({{"id", 201}, {"clid", 1}, {"uid", 0}, {"name", ""}, {"s", text}, {"iss", 0}});
  }
  wake();
}

void ChatServer::sendBroadcast(const json& broadcast) {
  {
    std::lock_guard lock(queueMutex_);
    queued_.push_back(broadcast);
  }
  wake();
}

void ChatServer::run() {
  while (running_) {
    std::vector<pollfd> fds;
    fds.push_back({listenFd_, POLLIN, 0});
    fds.push_back({wakeRead_, POLLIN, 0});
    for (const Connection& c : connections_) {
      // POLLOUT is asked for only while output waits. An idle socket is nearly always writable, so
      // poll would otherwise return at once and the loop would spin.
      fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
    }
    int timeoutMs = 500;
    double now = steadySeconds();
    for (double at : {nextSystemAt_, nextBroadcastAt_}) {
      // Sleep until the nearest timer, at most 500 ms. The extra millisecond makes up for the
      // truncation: 0.2504 s gives 251, so poll does not wake just short of the due time.
      if (at > 0) timeoutMs = std::min(timeoutMs, std::max(0, static_cast<int>((at - now) * 1000) + 1));
    }
    int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (!running_) break;
    if (ready < 0 && errno != EINTR) break;

    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    // Connections accepted in this pass are polled from the next one on; the indexes below match fds.
    size_t polled = connections_.size();
    for (size_t i = 0; i < polled; ++i) {
      Connection& c = connections_[i];
      short events = fds[i + 2].revents;
      // Hang-ups and errors go through recv as well, which reports them and gets the connection
      // marked dead.
      if (events & (POLLIN | POLLHUP | POLLERR)) readFrom(c);
      if (!c.dead && (events & POLLOUT)) flush(c);
    }
    if (fds[0].revents & POLLIN) acceptAll();

    std::vector<json> queued;
    {
      std::lock_guard lock(queueMutex_);
      // The lock is held just for the swap, so callers of sendSystemLine and sendBroadcast do not
      // wait for the network.
      queued.swap(queued_);
    }
    for (const json& message : queued) {
      // Only chat lines enter the history; broadcasts are sent once and forgotten.
      if (integer(message, "id") == 201) remember(message);
      sendToAll(message);
    }
    timedMessages();

    size_t authenticated = 0;
    for (size_t i = 0; i < connections_.size();) {
      Connection& c = connections_[i];
      // A closing connection stays until its last bytes are out, so a refused client still gets
      // its answer. After an erase the index stays put, because the next connection has moved into
      // that place.
      if (c.dead || (c.closeWhenFlushed && c.out.empty())) {
        close(c.fd);
        connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (c.uid != 0) ++authenticated;
      ++i;
    }
    authenticated_ = authenticated;
  }
}

void ChatServer::acceptAll() {
  while (true) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // The listening socket does not block, so this normally ends the loop once no client is
    // waiting. After another error poll reports any client still waiting in a later pass.
    if (fd < 0) return;
    Connection c;
    c.fd = fd;
    connections_.push_back(std::move(c));
  }
}

void ChatServer::readFrom(Connection& c) {
  char buffer[8192];
  while (true) {
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c.in.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) c.dead = true;
    break;
  }
  json message;
  // One read may bring several frames or part of one. Whole frames are handled in order and the
  // remainder stays in c.in for the next read.
  while (!c.dead) {
    FrameStatus status = takeChatFrame(c.in, message);
    if (status == FrameStatus::Incomplete) break;
    // A frame that cannot be read leaves the stream out of step; the connection has to go.
    if (status == FrameStatus::Broken) {
      c.dead = true;
      break;
    }
    try {
      handle(c, message);
    } catch (const std::exception&) {
      // A message the server cannot make sense of costs that connection, never the server's thread.
      c.dead = true;
    }
  }
}

void ChatServer::flush(Connection& c) {
  while (!c.out.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; the default SIGPIPE would end the
    // whole process. A partial send removes only what was taken.
    ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    c.dead = true;
    return;
  }
}

void ChatServer::sendTo(Connection& c, const json& message) {
  if (c.dead || c.closeWhenFlushed || c.stalled) return;
  auto frame = encodeChatFrame(message);
  // A message too large for a frame is dropped and the connection lives on.
  if (!frame) return;
  if (config_.faults) {
    if (auto kind = config_.faults->nextChatFrame()) {
      *frame = brokenFrame(*kind, *frame);
      if (*kind == ChatBreak::Truncated) c.closeWhenFlushed = true;
      if (*kind == ChatBreak::Drop) {
        c.dead = true;
        return;
      }
      if (*kind == ChatBreak::Stall) {
        // A stalled connection stays open and is still read, but gets nothing more.
        c.stalled = true;
        return;
      }
    }
  }
  c.out += *frame;
  if (c.out.size() > kMaxPendingOut) {
    // A reader that does not keep up is dropped rather than buffered without end.
    c.dead = true;
    return;
  }
  flush(c);
}

void ChatServer::sendToAll(const json& message) {
  for (Connection& c : connections_) {
    // The speaker is among the receivers and sees the line come back from the server.
    if (c.uid != 0) sendTo(c, message);
  }
}

json ChatServer::lineOf(const ChatIdentity& speaker, int id, int channel, const std::string& text) const {
  return {{"id", id},
          {"clid", channel},
          {"uid", speaker.uid},
          {"name", speaker.name},
          {"role", speaker.role},
          {"sex", speaker.sex},
          {"level", speaker.level},
          {"title", speaker.title},
          {"s", text},
          {"iss", 0}};
}

void ChatServer::remember(const json& line) {
  history_.push_back(line);
  while (history_.size() > kHistoryLimit) history_.pop_front();
}

void ChatServer::handle(Connection& c, const json& message) {
  if (!message.is_object()) return;
  int64_t id = integer(message, "id");
  if (id == 101) {
    std::optional<ChatIdentity> who;
    auto token = message.find("token");
    if (token != message.end() && token->is_string() && config_.byToken)
      who = config_.byToken(token->get<std::string>());
    if (!who) {
      // Send before setting the flag, because sendTo ignores a connection that is already closing.
      sendTo(c, {{"id", 101}, {"ret", 1002}});
      c.closeWhenFlushed = true;
      return;
    }
    // A uid other than 0 is what marks a connection as authenticated, so byToken has to return a
    // nonzero one.
    c.uid = who->uid;
    sendTo(c, {{"id", 101}, {"ret", 0}, {"history", json(history_)}});
    return;
  }
  if (c.uid == 0) return;  // nothing but authentication counts before it
  if (id == 100) {
    sendTo(c, {{"id", 100}});
    return;
  }
  if (id != 102 && id != 103) return;
  auto text = message.find("s");
  if (text == message.end() || !text->is_string()) return;
  const std::string& s = text->get_ref<const std::string&>();
  if (s.empty() || s.size() > kMaxLineBytes) return;
  // Looked up again for each line, so a changed name, level or union shows at once. Name and role
  // come from here and not from the client's message.
  auto speaker = config_.byUid ? config_.byUid(c.uid) : std::nullopt;
  if (!speaker) return;
  int64_t channel = integer(message, "clid");

  if (id == 102 && channel == 1) {
    json line = lineOf(*speaker, 102, 1, s);
    remember(line);
    sendToAll(line);
  } else if (id == 102 && channel == 2) {
    // Without this test all players without a union would match each other on 0 and share a
    // channel.
    if (speaker->unionId == 0) return;
    json line = lineOf(*speaker, 102, 2, s);
    for (Connection& other : connections_) {
      if (other.uid == 0) continue;
      // byUid is known to be set here, since the speaker was found through it. The line is not
      // remembered, as the history goes to everyone who authenticates.
      auto member = config_.byUid(other.uid);
      if (member && member->unionId == speaker->unionId) sendTo(other, line);
    }
  } else if (id == 103 && channel == 3) {
    int64_t toUid = integer(message, "toUid");
    auto receiver = toUid != 0 && config_.byUid ? config_.byUid(toUid) : std::nullopt;
    if (!receiver) return;
    json line = lineOf(*speaker, 103, 3, s);
    line["toUid"] = receiver->uid;
    line["toRole"] = receiver->role;
    line["toSex"] = receiver->sex;
    for (Connection& other : connections_) {
      // The sender gets a copy even if the receiver is not connected, and a player writing to
      // himself on this connection gets one, not two.
      if (other.uid == receiver->uid || &other == &c) sendTo(other, line);
    }
  }
}

void ChatServer::timedMessages() {
  double now = steadySeconds();
  if (nextSystemAt_ > 0 && now >= nextSystemAt_) {
    // Counted from now and not from the missed time, so a late pass sends one line instead of a
    // burst: with a 60 s interval due at 100 and run at 250, the next is at 310.
    nextSystemAt_ = now + config_.systemLineSeconds;
    nextSystemLine();
  }
  if (nextBroadcastAt_ > 0 && now >= nextBroadcastAt_) {
    nextBroadcastAt_ = now + config_.broadcastSeconds;
    nextBroadcast();
  }
}

void ChatServer::nextSystemLine() {
  const json& lines = config_.systemLines;
  std::string text = "Welcome to the local server.";
  if (lines.is_array() && !lines.empty()) {
    // The list is used in rotation: with three entries, index 4 picks entry 1. An entry that is
    // not a string uses up its turn and the default text goes out.
    const json& entry = lines[systemIndex_++ % lines.size()];
    if (entry.is_string()) text = entry.get<std::string>();
  }
  json line = {{"id", 201}, {"clid", 1}, {"uid", 0}, {"name", ""}, {"s", text}, {"iss", 0}};
  remember(line);
  sendToAll(line);
}

void ChatServer::nextBroadcast() {
  const json& list = config_.broadcasts;
  json broadcast;
  if (list.is_array() && !list.empty()) {
    // A copy, so the name filled in below does not stick to the template and is chosen anew next
    // time.
    broadcast = list[broadcastIndex_++ % list.size()];
  } else {
    // Without templates the ids cycle from 301 to 305; index 6 gives 302 again.
    int id = 301 + static_cast<int>(broadcastIndex_++ % 5);
    broadcast = {{"id", id}};
    if (id == 302) {
      broadcast["union_id"] = 1;
      broadcast["union_name"] = "Dawn";
    }
    if (id == 304) broadcast["rank"] = 1;
  }
  if (!broadcast.is_object()) return;
  // A template without a name is about somebody who is here, which reads better than a stranger.
  for (const Connection& c : connections_) {
    if (broadcast.contains("name")) break;
    if (c.uid == 0 || !config_.byUid) continue;
    if (auto who = config_.byUid(c.uid); who && !who->name.empty()) broadcast["name"] = who->name;
  }
  if (!broadcast.contains("name")) broadcast["name"] = "Wanderer";
  sendToAll(broadcast);
}

}  // namespace devserver
