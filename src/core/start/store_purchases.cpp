/*
 * Passes the native store's calls straight to the attached handlers or, while their lifetime token
 * is dead or the matching handler is empty, into a held list that the next attach replays in
 * order.
 */
#include "core/start/store_purchases.h"

#include "engine/scene/log.h"
#include "native/native_part.h"

void StorePurchaseInbox::connectNative() {
  native::ClientCallbacks& c = native::client();
  c.googleBuySuccess = [this](const std::string& text) { googleBuySuccess(text); };
  c.setAppStoreBuyOrderid = [this](const std::string& orderId) { setAppStoreBuyOrderid(orderId); };
}

void StorePurchaseInbox::attach(Handlers handlers, engine::LifetimeToken alive) {
  handlers_ = std::move(handlers);
  alive_ = std::move(alive);
  connectNative();
  // The list is moved out before the replay because deliver may append to held_ again, for
  // instance when the new handlers lack one of the two slots; appending during a loop over held_
  // itself would invalidate the loop.
  std::vector<std::pair<Call, std::string>> held = std::move(held_);
  held_.clear();
  for (const auto& [call, text] : held) deliver(call, text);
}

void StorePurchaseInbox::googleBuySuccess(const std::string& text) { deliver(Call::Receipt, text); }

void StorePurchaseInbox::setAppStoreBuyOrderid(const std::string& orderId) { deliver(Call::OrderId, orderId); }

void StorePurchaseInbox::deliver(Call call, const std::string& text) {
  const auto& handler = call == Call::Receipt ? handlers_.googleBuySuccess : handlers_.setAppStoreBuyOrderid;
  if (!attached() || !handler) {
    if (held_.empty()) engine::logLine("store: a purchase came while no run serves it; it waits for the next run");
    held_.emplace_back(call, text);
    return;
  }
  handler(text);
}
