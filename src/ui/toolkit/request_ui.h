#pragma once
// The request path's UI drawn with the popup kit: the full-screen touch blocker on the popup layer, the spinner
// popup with its turning and pulsing loading frames, and the retry, error, quit and raw-reply popups.
// The run owns one and hands it to its request path.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/net/http_request.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"

class PopupRequestUi final : public RequestUi {
 public:
  int showTouchBlocker(std::function<void()> onTap) override;
  void removeTouchBlocker(int blocker) override;
  int showSpinner() override;
  void hideSpinner(int spinner) override;
  void showRetryPopup(const RequestPopupLabel& label, std::function<void()> onRetry) override;
  void showErrorPopup(const RequestPopupLabel& label) override;
  void showQuitPopup(const RequestPopupLabel& label, const std::string& buttonText,
                     std::function<void()> onOk) override;
  void showRawReplyPopup(const std::string& titleKey, const RequestPopupLabel& label) override;

  // The node a handle names while it is still up (tests and screenshots); null once gone.
  engine::Node* shown(int handle) const;
  // A touch blocker is up: every touch goes to it, none to what is drawn (a play's taps wait meanwhile).
  bool holdsTouches() const;
  // Ends with this object: what the toolkit registers for the whole process holds it.
  engine::LifetimeToken lifetimeToken() const { return life_.token(); }

 private:
  int keep(engine::Node* node);
  void drop(int handle);

  std::map<int, engine::NodeHandle> shown_;
  std::set<int> blockers_;  // the handles of shown_ that are touch blockers
  int next_ = 0;
  engine::Lifetime life_;
};

// The spinner popup's content: "pic_loading_1.png" with its three loading frames centred on it.
std::unique_ptr<engine::Node> createLoadingSpinner();

struct UiSeams;
// Fills the runtime core's UI slots with the toolkit: the request UI (which must outlive every run), the
// floating notes, the confirmation popup, the side bands and ExitGame; and lets the back key close the topmost
// popup that has a way out before any screen hears the key.
void fillUiSeams(UiSeams& seams, PopupRequestUi& requestUi);
