/*
 * Drives one TCP connection as a state machine that moves only when the caller calls in. connect()
 * gets the addresses of the host, then receive() and send() run advance(), which goes from lookup
 * through a non-blocking connect to an open socket as far as it can without waiting. Bytes to send
 * gather in one queue that flush() empties once the socket is up, while received bytes go straight
 * into the caller's buffer. The lookup result is the one thing shared with another thread, and its
 * mutex guards it.
 */
#include "engine/net/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/log.h"

namespace engine {

namespace {

// A host name lookup can take seconds, so it runs on a short-lived thread of its own; the result is picked up
// by the next call from the script thread. Shared ownership lets an abandoned lookup finish harmlessly.
struct Lookup {
  std::mutex m;
  bool done = false;
  // Filled in step with lens: entry i of one belongs to entry i of the other. The storage type is
  // larger than an IPv4 or IPv6 address, so connect needs the true length beside it.
  std::vector<sockaddr_storage> addrs;
  std::vector<socklen_t> lens;
};

// Collects the addresses in local lists and takes the lock only to publish them, so advance()
// never waits for a slow getaddrinfo. A failed lookup also sets done, with empty lists, which
// advance() reads as "cannot resolve".
void resolveInto(const std::shared_ptr<Lookup>& out, const std::string& host, int port, bool numericOnly) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICHOST rules out a name query, which is what lets connect() make this call on its own
  // thread.
  hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
  addrinfo* res = nullptr;
  std::vector<sockaddr_storage> addrs;
  std::vector<socklen_t> lens;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) == 0) {
    for (addrinfo* a = res; a; a = a->ai_next) {
      sockaddr_storage s{};
      std::memcpy(&s, a->ai_addr, a->ai_addrlen);
      addrs.push_back(s);
      lens.push_back(static_cast<socklen_t>(a->ai_addrlen));
    }
    freeaddrinfo(res);
  }
  std::lock_guard<std::mutex> lock(out->m);
  out->addrs = std::move(addrs);
  out->lens = std::move(lens);
  out->done = true;
}

bool isNumericHost(const std::string& host) {
  in6_addr a6{};
  in_addr a4{};
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

}  // namespace

struct TcpClient::Impl {
  enum class Phase { Idle, Resolving, Connecting, Connected, Closed };

  Phase phase = Phase::Idle;
  int fd = -1;
  std::shared_ptr<Lookup> lookup;
  std::vector<sockaddr_storage> addrs;
  std::vector<socklen_t> lens;
  size_t nextAddr = 0;
  // One monotonic deadline covers the lookup and all address attempts together; moving to the next
  // address does not extend it.
  double deadline = 0;
  double connectTimeout = 10.0;
  std::string outgoing;
  bool peerClosed = false;  // seen while data was still being handed out; reported at the next receive
  std::string label;        // host:port for log lines
  std::size_t receiveLimit = kDefaultReceiveLimit;
  bool atLimit = false;  // reading stopped at the limit since the socket was last read empty (logged once)

  ~Impl() { closeFd(); }

  void closeFd() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Ends the attempt and drops the queued bytes. The phase is tested before it changes, so a
  // connection already closed is not logged again.
  void fail(const std::string& why) {
    if (phase != Phase::Closed) logLine("tcp: " + label + " " + why);
    closeFd();
    outgoing.clear();
    phase = Phase::Closed;
  }

  // Starts a non-blocking connect to the next address; on an immediate failure moves on to the one after.
  void tryNextAddress() {
    while (nextAddr < addrs.size()) {
      const sockaddr_storage& sa = addrs[nextAddr];
      socklen_t len = lens[nextAddr];
      // Advanced before the attempt, so a later failure seen in advance() goes on with the
      // following address instead of repeating this one.
      ++nextAddr;
      closeFd();
      fd = ::socket(sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), len);
      if (rc == 0) {
        phase = Phase::Connected;
        return;
      }
      // The usual answer of a non-blocking connect: the outcome comes later through poll. Any
      // other error falls through to the next address.
      if (errno == EINPROGRESS) {
        phase = Phase::Connecting;
        return;
      }
    }
    fail("could not be opened");
  }

  // Moves the connection on as far as it can go without waiting.
  void advance() {
    if (phase == Phase::Resolving) {
      std::lock_guard<std::mutex> lock(lookup->m);
      if (lookup->done) {
        addrs = lookup->addrs;
        lens = lookup->lens;
        lookup.reset();
        if (addrs.empty()) {
          phase = Phase::Closed;
          logLine("tcp: cannot resolve " + label);
          return;
        }
        nextAddr = 0;
      }
    }
    // Still Resolving but without a lookup means the addresses have just arrived.
    if (phase == Phase::Resolving && !lookup) tryNextAddress();
    if (phase == Phase::Connecting) {
      // A zero timeout makes this a mere look. The socket turns writable when the connect succeeds
      // and also when it fails, so SO_ERROR has to tell the two apart.
      pollfd p{fd, POLLOUT, 0};
      int rc = ::poll(&p, 1, 0);
      if (rc > 0) {
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
          phase = Phase::Connected;
        } else {
          tryNextAddress();
        }
      }
    }
    // Checked after the progress above: with a deadline at 10 s, a call at 12 s that finds the
    // connect finished still keeps the connection.
    if ((phase == Phase::Resolving || phase == Phase::Connecting) && realTimeClock().monotonic() > deadline) {
      fail("timed out while opening");
    }
    if (phase == Phase::Connected) flush();
  }

  // Sends until the queue is empty or the socket is full. With 100 bytes queued and 60 accepted,
  // the first 60 are erased and the loop offers the other 40.
  void flush() {
    while (!outgoing.empty() && fd >= 0) {
      // MSG_NOSIGNAL turns a write to a broken connection into an error return; otherwise SIGPIPE
      // could end the process.
      ssize_t n = ::send(fd, outgoing.data(), outgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        outgoing.erase(0, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // The peer is gone; the next receive reports it.
      outgoing.clear();
      peerClosed = true;
      return;
    }
  }
};

TcpClient::TcpClient() : impl_(std::make_unique<Impl>()) {}
TcpClient::~TcpClient() = default;

bool TcpClient::connect(const std::string& host, int port) {
  close();
  Impl& s = *impl_;
  s.label = host + ":" + std::to_string(port);
  if (port <= 0 || port > 65535 || host.empty()) {
    // Closed rather than Idle, so a later receive() reports a failed connection and not one that
    // was never started.
    s.phase = Impl::Phase::Closed;
    logLine("tcp: bad address " + s.label);
    return false;
  }
  s.deadline = realTimeClock().monotonic() + s.connectTimeout;
  s.lookup = std::make_shared<Lookup>();
  s.phase = Impl::Phase::Resolving;
  if (isNumericHost(host)) {
    resolveInto(s.lookup, host, port, true);  // no lookup needed: returns at once
  } else {
    // The thread gets its own copies and a share of the lookup, never the Impl, so the client may
    // be closed or destroyed while the lookup runs.
    std::thread([l = s.lookup, host, port] { resolveInto(l, host, port, false); }).detach();
  }
  s.advance();
  return true;
}

RecvStatus TcpClient::receive(std::string& buffer) {
  Impl& s = *impl_;
  if (s.phase == Impl::Phase::Idle) return RecvStatus::NotConnected;
  s.advance();
  switch (s.phase) {
    case Impl::Phase::Idle:
      return RecvStatus::NotConnected;
    case Impl::Phase::Closed:
      return RecvStatus::Closed;
    case Impl::Phase::Resolving:
    case Impl::Phase::Connecting:
      return RecvStatus::NothingYet;
    case Impl::Phase::Connected:
      break;
  }
  bool got = false;
  char chunk[16384];
  for (;;) {
    if (buffer.size() >= s.receiveLimit) {
      if (!s.atLimit)
        logLine("tcp: " + s.label + " receive buffer at its limit of " + std::to_string(s.receiveLimit) +
                " bytes; reading waits until the buffer drains");
      s.atLimit = true;
      break;
    }
    // The limit counts what the caller left in the buffer too: with a limit of 4194304 and 4194000
    // bytes held, at most 304 are read.
    const std::size_t room = std::min(sizeof chunk, s.receiveLimit - buffer.size());
    ssize_t n = ::recv(s.fd, chunk, room, MSG_DONTWAIT);
    if (n > 0) {
      buffer.append(chunk, static_cast<size_t>(n));
      got = true;
      continue;
    }
    if (n == 0) {
      s.peerClosed = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) s.peerClosed = true;
    // Everything waiting has been read: a later stretch at the limit is logged again.
    s.atLimit = false;
    break;
  }
  // Bytes that came before the close are handed out first; the close is reported at the next call.
  if (got) return RecvStatus::Data;
  if (s.peerClosed) {
    s.closeFd();
    s.outgoing.clear();
    s.phase = Impl::Phase::Closed;
    return RecvStatus::Closed;
  }
  return RecvStatus::NothingYet;
}

// True means the bytes were taken over, not that the peer has received them. What the socket does
// not accept now waits for a later send() or receive() to push it on.
bool TcpClient::send(std::string_view bytes) {
  Impl& s = *impl_;
  if (s.phase == Impl::Phase::Idle || s.phase == Impl::Phase::Closed || s.peerClosed) return false;
  s.outgoing.append(bytes.data(), bytes.size());
  s.advance();
  return s.phase != Impl::Phase::Closed;
}

// Returns to Idle but keeps the connect timeout and the receive limit for the next connection.
void TcpClient::close() {
  Impl& s = *impl_;
  s.closeFd();
  s.lookup.reset();
  s.addrs.clear();
  s.lens.clear();
  s.outgoing.clear();
  s.peerClosed = false;
  s.atLimit = false;
  s.phase = Impl::Phase::Idle;
}

// A close that was noticed but not yet reported still counts as Connected here, until receive()
// hands it out.
TcpClient::State TcpClient::state() const {
  switch (impl_->phase) {
    case Impl::Phase::Idle:
      return State::Idle;
    case Impl::Phase::Resolving:
    case Impl::Phase::Connecting:
      return State::Connecting;
    case Impl::Phase::Connected:
      return State::Connected;
    case Impl::Phase::Closed:
      return State::Closed;
  }
  return State::Idle;
}

// Takes effect at the next connect(), where the deadline is computed. Zero or a negative value
// gives the default.
void TcpClient::setConnectTimeout(double seconds) { impl_->connectTimeout = seconds > 0 ? seconds : 10.0; }
std::size_t TcpClient::pendingSendBytes() const { return impl_->outgoing.size(); }
// A limit of 0 would stop receive() before its first read every time, hence the minimum of 1.
void TcpClient::setReceiveLimit(std::size_t bytes) { impl_->receiveLimit = std::max<std::size_t>(bytes, 1); }
std::size_t TcpClient::receiveLimit() const { return impl_->receiveLimit; }

}  // namespace engine
