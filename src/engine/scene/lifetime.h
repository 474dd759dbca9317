#pragma once
// Ties subscriptions (timers, listeners, HTTP completions) to their owner: an owner holds a Lifetime, a
// subscription keeps a LifetimeToken and checks it before every call, so no callback runs on an owner that is gone.
#include <memory>

namespace engine {

class LifetimeToken {
 public:
  LifetimeToken() = default;
  explicit LifetimeToken(std::weak_ptr<const bool> w) : alive_(std::move(w)) {}
  bool alive() const {
    auto p = alive_.lock();
    return p && *p;
  }
  explicit operator bool() const { return alive(); }

 private:
  std::weak_ptr<const bool> alive_;
};

class Lifetime {
 public:
  Lifetime() : alive_(std::make_shared<bool>(true)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { end(); }

  LifetimeToken token() const { return LifetimeToken(std::weak_ptr<const bool>(alive_)); }
  // Ends every subscription tied to this owner, now; later tokens of a renewed lifetime are unaffected.
  void end() {
    if (alive_) *alive_ = false;
  }
  // Starts a fresh lifetime (old tokens stay dead).
  void renew() {
    end();
    alive_ = std::make_shared<bool>(true);
  }
  bool alive() const { return alive_ && *alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

}  // namespace engine
