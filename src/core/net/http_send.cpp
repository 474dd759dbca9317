/*
 * Forwards game requests, analytics events and spend reports to whatever the current run has
 * registered in one shared entry pointer. The short overloads look that entry up at call time and
 * pass the work to the overloads that take their target explicitly, so the entry must be set
 * before they are used. The two fetch functions wrap the caller's handlers in a reply callback
 * that filters failures first, and the wait functions postpone a call frame by frame until a busy
 * test turns false.
 */
#include "core/net/http_send.h"

#include <memory>

#include "core/data/edition_tables.h"
#include "core/net/reply.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "native/native_part.h"

namespace {
RequestEntry* gEntry = nullptr;  // the current run's entry; set by the run, never owned here
}

void setRequestEntry(RequestEntry* entry) { gEntry = entry; }
RequestEntry* currentRequestEntry() { return gEntry; }

void HttpSend(HttpRequestPath& path, const std::string& interfaceName, std::vector<std::string>& params,
              ReplyCallback callback, RequestOptions options) {
  path.send(interfaceName, params, std::move(callback), options);
}

void HttpSend(HttpRequestPath& path, const std::string& interfaceName, std::vector<std::string>&& params,
              ReplyCallback callback, RequestOptions options) {
  // Inside the function the named parameter is an lvalue, so the path can append to this temporary
  // list just as it does to a caller's own.
  path.send(interfaceName, params, std::move(callback), options);
}

void HttpSend(const std::string& interfaceName, std::vector<std::string>& params, ReplyCallback callback,
              RequestOptions options) {
  if (!gEntry || !gEntry->path) {
    engine::logLine("request " + interfaceName + " dropped: no run is active");
    return;
  }
  HttpSend(*gEntry->path, interfaceName, params, std::move(callback), options);
}

void HttpSend(const std::string& interfaceName, std::vector<std::string>&& params, ReplyCallback callback,
              RequestOptions options) {
  // `params` has a name and so is an lvalue here: this picks the lvalue overload above, not this
  // function again.
  HttpSend(interfaceName, params, std::move(callback), options);
}

void runWhenFree(engine::LifetimeToken owner, std::function<bool()> busy, std::function<void()> run) {
  if (!busy()) {
    if (owner) run();
    return;
  }
  // The timer id is known only after scheduleUpdate returns, yet the callback needs it to
  // unschedule itself. Both share this cell, which is filled before a later frame reads it.
  auto waiting = std::make_shared<engine::TimerId>(0);
  *waiting = engine::director().scheduler().scheduleUpdate(
      [owner, busy = std::move(busy), waiting, run = std::move(run)](float) {
        if (busy()) return;
        engine::director().scheduler().unschedule(*waiting);
        if (owner) run();
      },
      owner);
}

void sendWhenFree(engine::LifetimeToken owner, std::function<void()> send) {
  // The test reads the entry afresh on each call, so a run change during the wait is noticed.
  // Having no entry or no path counts as free: `send` then runs, and an HttpSend through the entry
  // logs the drop.
  runWhenFree(
      std::move(owner), [] { return gEntry && gEntry->path && gEntry->path->NetWorkLock; }, std::move(send));
}

void fetchPayload(const std::string& interfaceName, std::vector<std::string> params, engine::LifetimeToken alive,
                  PayloadCallback onSuccess, RequestOptions options) {
  HttpSend(
      interfaceName, std::move(params),
      [alive, onSuccess = std::move(onSuccess)](const nlohmann::json& reply) {
        const Reply answer(reply);
        // `alive` is tested when the reply arrives, not when the request is sent, since the owner
        // may die in between.
        if (!alive || !answer.succeeded()) return;
        onSuccess(answer.payload());
      },
      options);
}

void fetchPayload(const std::string& interfaceName, std::vector<std::string> params, ApplyCallback apply,
                  engine::LifetimeToken alive, PayloadCallback redraw, RequestOptions options) {
  HttpSend(
      interfaceName, std::move(params),
      [apply = std::move(apply), alive, redraw = std::move(redraw)](const nlohmann::json& reply) {
        const Reply answer(reply);
        if (!answer.succeeded()) return;
        // This comes before the `alive` test so that the document is updated even if the screen is
        // gone. An empty `apply` counts as having changed something and lets the redraw through.
        if (apply && !apply(answer.payload())) return;
        if (alive && redraw) redraw(answer.payload());
      },
      options);
}

void setSDKEvent(native::DevicePlatform& device, const EditionTables* tables, const std::string& eventName) {
  std::optional<std::string> token;
  if (tables) token = tables->adjustToken(eventName);
  device.setAdjustEvent(token.value_or(std::string()));
  device.setTalkingDateEvent(eventName);
  device.SetTalkingDateAdEvent(eventName);
}

void setSDKEvent(const std::string& eventName) {
  // Without an entry, or with an empty `device` function, the event still goes to the installed
  // platform; without an entry the tables are null too, so the attribution token is empty.
  native::DevicePlatform& device = (gEntry && gEntry->device) ? gEntry->device() : native::platform();
  setSDKEvent(device, gEntry ? gEntry->editionTables : nullptr, eventName);
}

void UseCash(const std::function<void(double)>& dailySpendAdded, std::optional<double> amount) {
  // Calling an empty std::function would throw, so the hook is tested first. An amount of 0 is
  // still a value and is passed on.
  if (!amount || !dailySpendAdded) return;
  dailySpendAdded(*amount);
}

void UseCash(std::optional<double> amount) {
  if (!gEntry) return;
  UseCash(gEntry->dailySpendAdded, amount);
}
