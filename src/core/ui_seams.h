#pragma once
// The one place where the UI toolkit plugs into the runtime core. Core shows popups and floating notes (the
// request path, the shortage notes, the player document's gain notes, the update screen's exit question, the
// test build's script-error popup) but may not include the toolkit, which is built above it; it calls these
// slots instead, and the toolkit fills them.
//
// The slots are kept by the entry step for the whole process, not by a run: the update screen needs the popup
// kit before the first run exists. Whatever a slot refers to must therefore outlive every run. An empty slot
// shows nothing.
#include <functional>
#include <string>

#include "core/data/constants.h"
#include "core/net/http_request.h"
#include "core/player/user_info.h"

struct UiSeams {
  // The request path's touch blocker, spinner and popups. The test build's script-error popup is the same
  // Mid popup with scrolling text as the request path's raw-reply popup, so it comes through here too.
  RequestUi* requestUi = nullptr;
  // `CommonNote` in the default colour, and a list of notes shown one after the other.
  FloatingNotes notes;
  // `CreateSmallPopupWithCancel` without title: the label in its label area, "button_cancel" closes the popup,
  // "button_ok" closes it and calls onOk.
  std::function<void(const RequestPopupLabel& label, std::function<void()> onOk)> showSmallPopupWithCancel;
  // `addSideRect`: the bands above and below the design canvas on the running scene.
  std::function<void()> addSideRect;
  // `ExitGame`: leaves the app.
  std::function<void()> exitGame;
};
