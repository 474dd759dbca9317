#pragma once
// The store's two calls back (the receipt through googleBuySuccess, then the order id) may come at any moment,
// also between two runs, while a restart's update screen stands and no run serves them. They are held here, for
// the whole process: a run that serves them attaches its handlers and first hears, in their order, the calls
// that came while none was attached. A purchase the native part hands over is never dropped.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/lifetime.h"

class StorePurchaseInbox {
 public:
  struct Handlers {
    std::function<void(const std::string& text)> googleBuySuccess;
    std::function<void(const std::string& orderId)> setAppStoreBuyOrderid;
  };

  // Points the native part's two slots at this inbox (again: idempotent).
  void connectNative();
  // The handlers serve while `alive` holds; what was held is handed to them first.
  void attach(Handlers handlers, engine::LifetimeToken alive);

  void googleBuySuccess(const std::string& text);
  void setAppStoreBuyOrderid(const std::string& orderId);

  size_t heldCount() const { return held_.size(); }

 private:
  enum class Call { Receipt, OrderId };
  void deliver(Call call, const std::string& text);
  bool attached() const { return alive_.alive(); }

  Handlers handlers_;
  engine::LifetimeToken alive_;
  std::vector<std::pair<Call, std::string>> held_;
};
