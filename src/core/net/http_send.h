#pragma once
// The three functions that every screen calls around a game request: HttpSend, the one entry into the request
// path; setSDKEvent, the analytics hook; UseCash, the spend hook of the daily-spend activity. None keeps state of
// its own: each works on what the current run hands it through RequestEntry.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/net/http_request.h"
#include "engine/scene/lifetime.h"

class EditionTables;
namespace native {
class DevicePlatform;
}

// What the entry functions reach in the current run. The run owns the pieces and points the entry at them with
// setRequestEntry; while nothing is set, requests and events are dropped with a log line.
struct RequestEntry {
  HttpRequestPath* path = nullptr;
  const EditionTables* editionTables = nullptr;    // ADJUST_EVENT_NAME
  std::function<native::DevicePlatform&()> device;  // empty: the installed native platform
  // Filled by the activity registry once it is built: adds a spend to the daily-spend activity's accumulated
  // spend and recomputes its claim mark, doing nothing while the player has no daily-spend activity or the
  // activity part of the player document has no daily_pay block. Empty until the registry is built.
  std::function<void(double amount)> dailySpendAdded;
};
void setRequestEntry(RequestEntry* entry);
RequestEntry* currentRequestEntry();

// Runs `send` (which makes one request) as soon as no request is out: at once when none is, else on the first
// frame after the one out has been answered. A request made while another is out would be dropped without a
// reply, and a press whose request goes out only after its animation must not be lost to a background request
// (the idle fights') that happened to be out when the animation ended. Nothing runs once `owner` has died.
void sendWhenFree(engine::LifetimeToken owner, std::function<void()> send);
// The same wait on a lock of the caller's own: `run` at once when `busy` is false, else on the first frame on which
// it is, once; nothing once `owner` has died.
void runWhenFree(engine::LifetimeToken owner, std::function<bool()> busy, std::function<void()> run);

// Each call makes a new request object for this one request. The params list is the caller's: the request path
// appends the request number and the token to it, so a list kept and passed again grows; build one per call.
// The options say how the path treats the request (the default for every screen; the special callers name
// theirs from request_options).
void HttpSend(HttpRequestPath& path, const std::string& interfaceName, std::vector<std::string>& params,
              ReplyCallback callback, RequestOptions options = {});
void HttpSend(HttpRequestPath& path, const std::string& interfaceName, std::vector<std::string>&& params,
              ReplyCallback callback, RequestOptions options = {});
// The same through the current run's request path.
void HttpSend(const std::string& interfaceName, std::vector<std::string>& params, ReplyCallback callback,
              RequestOptions options = {});
void HttpSend(const std::string& interfaceName, std::vector<std::string>&& params, ReplyCallback callback,
              RequestOptions options = {});

// A fetch whose handler needs only the payload: sends through the current run's path and, while `alive` holds and
// the reply succeeded (Reply::succeeded), hands the reply's payload on; any other reply changes nothing (the path
// has already shown it).
using PayloadCallback = std::function<void(const nlohmann::json& payload)>;
void fetchPayload(const std::string& interfaceName, std::vector<std::string> params, engine::LifetimeToken alive,
                  PayloadCallback onSuccess, RequestOptions options = {});
// A request whose success the player document must follow whether or not the screen that asked still stands: on a
// successful reply `apply` runs in any case (it reaches nothing of the screen and holds copies of what it needs) and
// says whether it changed the document; then, only if it did, `redraw` while `alive` holds. A reply that `apply`
// refuses (a field missing or of the wrong type) leaves the screen as it stood.
using ApplyCallback = std::function<bool(const nlohmann::json& payload)>;
void fetchPayload(const std::string& interfaceName, std::vector<std::string> params, ApplyCallback apply,
                  engine::LifetimeToken alive, PayloadCallback redraw, RequestOptions options = {});

// Attribution first (the event's token, empty when the table has none), then the two analytics calls with the
// name; all three every time, in that order.
void setSDKEvent(native::DevicePlatform& device, const EditionTables* tables, const std::string& eventName);
void setSDKEvent(const std::string& eventName);

// After a successful reply that spent premium currency, with the amount spent; without an amount nothing changes.
// It never changes the player's premium currency: the handler subtracts that itself.
void UseCash(const std::function<void(double)>& dailySpendAdded, std::optional<double> amount);
void UseCash(std::optional<double> amount);
