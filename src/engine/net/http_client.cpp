#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/scene/clock.h"
#include "engine/scene/error_boundary.h"
#include "engine/scene/log.h"

namespace engine {

namespace {

void globalInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collectBody(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  out->append(data, size * count);
  return size * count;
}

}  // namespace

struct HttpClient::Impl {
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;  // curl reads the POST body from here, so it must live as long as the transfer
    std::string received;
    LifetimeToken owner;
    HttpDone done;
    std::string url;
  };

  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  double timeoutSeconds = 15.0;

  Impl() {
    globalInitOnce();
    multi = curl_multi_init();
  }
  ~Impl() {
    dropAll();
    if (multi) curl_multi_cleanup(multi);
  }

  void release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl_slist_free_all(t.headers);
      t.headers = nullptr;
    }
  }

  void dropAll() {
    for (auto& t : transfers) release(*t);
    transfers.clear();
  }

  void start(const std::string& url, const std::string* postBody, LifetimeToken owner, HttpDone done) {
    auto t = std::make_unique<Transfer>();
    t->owner = std::move(owner);
    t->done = std::move(done);
    t->url = url;
    t->easy = curl_easy_init();
    if (!multi || !t->easy) {
      logLine("http: cannot start a transfer");
      finishLater(std::move(t));
      return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->received);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::lround(timeoutSeconds * 1000.0)));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (postBody) {
      t->body = *postBody;
      t->headers = curl_slist_append(t->headers, "Content-Type: application/x-www-form-urlencoded");
      // An empty Expect keeps curl from waiting for a "100 Continue" the servers never send.
      t->headers = curl_slist_append(t->headers, "Expect:");
      // At a time scale (headless test and local runs) the game clock runs on the frames and lags behind a
      // server's scaled clock whenever the machine holds the program up: each request says when it was sent on
      // the game's own clock, so the stand-in servers' record shows the client's cadence as the client kept it.
      if (scaledClock()) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "X-Client-Game-Clock: %.3f", clock().monotonic());
        t->headers = curl_slist_append(t->headers, stamp);
      }
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      logLine("http: cannot queue a transfer");
      release(*t);
      finishLater(std::move(t));
      return;
    }
    transfers.push_back(std::move(t));
  }

  // A transfer that never got going still completes (with status 0) from poll(), never from inside post().
  std::vector<std::unique_ptr<Transfer>> failedToStart;
  void finishLater(std::unique_ptr<Transfer> t) { failedToStart.push_back(std::move(t)); }

  void poll() {
    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> finished;

    for (auto& t : failedToStart) finished.emplace_back(std::move(t), HttpResponse{});
    failedToStart.clear();

    // A transfer whose owner has gone is dropped at once: nobody will read its reply.
    for (auto it = transfers.begin(); it != transfers.end();) {
      if (!(*it)->owner.alive()) {
        release(**it);
        it = transfers.erase(it);
      } else {
        ++it;
      }
    }

    if (multi && !transfers.empty()) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
        auto it = std::find_if(transfers.begin(), transfers.end(), [&](auto& p) { return p.get() == raw; });
        if (it == transfers.end()) continue;
        HttpResponse r;
        if (msg->data.result == CURLE_OK) {
          long code = 0;
          curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
          r.status = static_cast<int>(code);
          r.body = std::move((*it)->received);
        } else {
          // Time-outs and connection failures are one failed status for the caller; the reason goes to the log
          // (the address only: a request's body may hold a token).
          logLine(std::string("http: ") + curl_easy_strerror(msg->data.result) + " for " + (*it)->url);
        }
        auto owned = std::move(*it);
        transfers.erase(it);
        release(*owned);
        finished.emplace_back(std::move(owned), std::move(r));
      }
    }

    // Completions run last, on a state that is already consistent, so one may start the next request at once.
    for (auto& entry : finished) {
      Transfer& t = *entry.first;
      const HttpResponse& r = entry.second;
      if (!t.done || !t.owner.alive()) continue;
      guard("http completion", [&] { t.done(r); });
    }
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::post(const std::string& url, const std::string& body, LifetimeToken owner, HttpDone done) {
  impl_->start(url, &body, std::move(owner), std::move(done));
}

void HttpClient::get(const std::string& url, LifetimeToken owner, HttpDone done) {
  impl_->start(url, nullptr, std::move(owner), std::move(done));
}

void HttpClient::setTimeout(double seconds) { impl_->timeoutSeconds = seconds > 0 ? seconds : 15.0; }
double HttpClient::timeout() const { return impl_->timeoutSeconds; }
void HttpClient::poll() { impl_->poll(); }
std::size_t HttpClient::pending() const { return impl_->transfers.size() + impl_->failedToStart.size(); }
void HttpClient::cancelAll() {
  impl_->dropAll();
  impl_->failedToStart.clear();
}

HttpClient& httpClient() {
  static HttpClient client;
  return client;
}

}  // namespace engine
