#pragma once
// For screen tests that press the back key while a request is out: the request path's real touch blocker, spinner
// and retry popup on the popup layer (in place of the recording fake the frame fixture hands the path), the back key
// dispatched to the popups as the app does it, and the two checks of a table of request popups.
#include <gtest/gtest.h>

#include <functional>

#include "core/net/request_path_fakes.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/test_input.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/request_ui.h"

namespace uitest {

class RealRequestUi {
 public:
  explicit RealRequestUi(reqtest::PathRig& rig) : rig_(rig), before_(rig.uiSlot) {
    rig_.uiSlot = &ui_;
    listenForPopupBack(life_.token());
  }
  ~RealRequestUi() { rig_.uiSlot = before_; }
  RealRequestUi(const RealRequestUi&) = delete;
  RealRequestUi& operator=(const RealRequestUi&) = delete;

 private:
  reqtest::PathRig& rig_;
  RequestUi* before_;
  PopupRequestUi ui_;
  engine::Lifetime life_;
};

// One popup of a back-key table: it opens the popup and presses the button that sends (handing back the popup's
// root, taken before the request's blocker goes up), answers the request and checks what the reply changed.
struct RequestPopupRow {
  const char* name;
  std::function<engine::Node*()> sendFromPopup;
  std::function<void()> answerIt;
  std::function<void()> expectApplied;
};

// The back key between request and reply: the popup stands for its reply, which is applied. Test is a screen
// fixture with the frame fixture's `rig` and the toolkit's `run` in reach.
template <class Test>
void pressBackWhileOut(Test& t, const RequestPopupRow& row) {
  RealRequestUi requestUi(t.rig);
  engine::Node* popup = row.sendFromPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(t.rig.path->NetWorkLock) << "the request is out";
  const engine::NodeHandle stands = popup->handle();
  engine::test_input::pressBack();
  t.run(0.05);
  EXPECT_NE(stands.get(), nullptr) << "the back key closed the popup under its request";
  row.answerIt();
  t.run(0.05);
  row.expectApplied();
}

// The popup taken away while its request is out: the reply still changes the player document.
template <class Test>
void closeWhileOut(Test& t, const RequestPopupRow& row) {
  ASSERT_NE(row.sendFromPopup(), nullptr);
  t.popups()->removeAllChildren();
  t.run(0.05);
  row.answerIt();
  t.run(0.05);
  row.expectApplied();
}

}  // namespace uitest
