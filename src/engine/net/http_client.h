#pragma once
// HTTP requests for the script thread. Transfers run inside libcurl's multi interface, which the frame loop
// drives by calling poll(); nothing blocks and no thread of ours is involved. Every completion belongs to an
// owner (a LifetimeToken) and runs inside poll(), behind engine::guard, only while its owner is alive; a transfer
// whose owner has gone is dropped without a call.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/lifetime.h"

namespace engine {

struct HttpResponse {
  int status = 0;  // the HTTP status; 0 when the connection failed or timed out
  std::string body;
};

using HttpDone = std::function<void(const HttpResponse&)>;

// The default limit of a reply body (as decoded, so a small compressed body cannot unpack past it): hundreds of
// times the largest reply the servers send (a player document of full bags is tens of KiB), so only a broken or
// hostile peer reaches it.
inline constexpr std::size_t kDefaultBodyLimit = std::size_t{16} << 20;

// The seam the request path is given: HttpClient in the game, a fake in tests.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // POST of a form-encoded body (application/x-www-form-urlencoded).
  virtual void post(const std::string& url, const std::string& body, LifetimeToken owner, HttpDone done) = 0;
  // Plain GET; the body comes back as text.
  virtual void get(const std::string& url, LifetimeToken owner, HttpDone done) = 0;
};

class HttpClient final : public HttpTransport {
 public:
  HttpClient();
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void post(const std::string& url, const std::string& body, LifetimeToken owner, HttpDone done) override;
  void get(const std::string& url, LifetimeToken owner, HttpDone done) override;

  // Whole-transfer time-out for requests started afterwards; one that runs out completes with status 0.
  void setTimeout(double seconds);
  double timeout() const;
  // Largest reply body for requests started afterwards; a transfer whose body would pass it is stopped, logged
  // ("http: reply body over its limit ...") and completes with status 0 and no body.
  void setBodyLimit(std::size_t bytes);
  std::size_t bodyLimit() const;

  // Advances every transfer without waiting and runs the completions of those that have finished.
  void poll();
  // Transfers still running (owners alive or not yet noticed gone).
  std::size_t pending() const;
  // Drops every transfer; no completion runs.
  void cancelAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide client that the frame loop polls.
HttpClient& httpClient();

}  // namespace engine
