#pragma once
// Loopback servers for the network tests: a listening socket on 127.0.0.1 with a free port, and a tiny HTTP
// server on a thread of its own whose answer a test chooses per request (reply, drop the connection, or never
// answer). Everything waits with bounded time-outs so a broken test fails instead of hanging.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) {
      close();  // port() stays 0 and the test using it fails visibly
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }
  int fd() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // A connected socket, or -1 after `ms` without a client.
  int accept(int ms = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port nobody listens on: bound once to learn a free number, then closed.
inline int closedPort() {
  Listener l;
  int p = l.port();
  l.close();
  return p;
}

inline bool sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

struct HttpRequest {
  std::string method;
  std::string target;
  std::string headers;  // raw header block, lower-cased
  std::string body;
};

struct HttpAction {
  enum Kind { Reply, Drop, Stall } kind = Reply;
  int status = 200;
  std::string body;
};

class HttpServer {
 public:
  using Handler = std::function<HttpAction(const HttpRequest&)>;

  explicit HttpServer(Handler h) : handler_(std::move(h)) {
    thread_ = std::thread([this] { run(); });
  }
  ~HttpServer() {
    stop_ = true;
    thread_.join();
  }

  int port() const { return listener_.port(); }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port()) + path; }
  std::vector<HttpRequest> requests() {
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
  }

 private:
  static const char* reason(int status) {
    switch (status) {
      case 200:
        return "OK";
      case 404:
        return "Not Found";
      case 500:
        return "Internal Server Error";
      default:
        return "Status";
    }
  }

  void run() {
    std::vector<int> stalled;
    while (!stop_) {
      int fd = listener_.accept(20);
      if (fd < 0) continue;
      HttpRequest req;
      if (!readRequest(fd, req)) {
        ::close(fd);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        requests_.push_back(req);
      }
      HttpAction a = handler_(req);
      if (a.kind == HttpAction::Stall) {
        stalled.push_back(fd);  // kept open and silent until the server stops
        continue;
      }
      if (a.kind == HttpAction::Reply) {
        std::string head =
            "HTTP/1.1 " + std::to_string(a.status) + " " + reason(a.status) +
            "\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " + std::to_string(a.body.size()) +
            "\r\n\r\n";
        sendAll(fd, head + a.body);
      }
      ::close(fd);
    }
    for (int fd : stalled) ::close(fd);
  }

  bool readRequest(int fd, HttpRequest& req) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    size_t headerEnd = std::string::npos;
    size_t need = 0;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      if (headerEnd == std::string::npos) {
        headerEnd = data.find("\r\n\r\n");
        if (headerEnd != std::string::npos) {
          std::string head = data.substr(0, headerEnd);
          for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          req.headers = head;
          size_t sp = data.find(' ');
          size_t sp2 = data.find(' ', sp + 1);
          req.method = data.substr(0, sp);
          req.target = data.substr(sp + 1, sp2 - sp - 1);
          size_t cl = head.find("content-length:");
          need = cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 15));
        }
      }
      if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + need) {
        req.body = data.substr(headerEnd + 4, need);
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    return false;
  }

  Handler handler_;
  Listener listener_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<HttpRequest> requests_;
  std::thread thread_;
};

// Polls `step` until `done` holds or `seconds` pass; a bounded wait, not a speed check.
inline bool pollUntil(const std::function<void()>& step, const std::function<bool()>& done, double seconds = 5.0) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  step();
  return done();
}

}  // namespace testnet
