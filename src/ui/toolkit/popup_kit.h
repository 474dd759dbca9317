#pragma once
// The popup kit: every modal window of the client. A popup root blocks the screen below it with a black veil
// and swallows every touch that begins on it; framed popups come in four sizes (Max, Big, Mid, Small) with a
// board, an inner panel, a title and optional close and help icons; on the Small frame stand the confirmation,
// retry, one-button and recharge popups; the help and news popups show scrolling formatted text.
//
// Popups live on the popup layer: a popup is open while its root is a child of that layer, and the layer's
// children are the stack (the newest on top takes every touch). The kit keeps no list of open popups; callers
// close a popup by removing the root they were handed. Every close button of the kit removes its own popup root.
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/types.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scale9_sprite.h"
#include "ui/toolkit/widget_builders.h"

// The boards of the editions that show a popup's board as one picture instead of the nine-sliced "ease_bg.png",
// loaded only by them.
inline constexpr const char* kPopupBoardsSheet = "PopupBoards";

// What the back key does at a layer of the popup stack that has no back button to press.
enum class BackKeyStop {
  PassOn,    // it looks further down the stack (the spinner, a popup whose every button acts)
  Holds,     // nothing beneath it closes; the screens still hear the key (a retry the request waits for)
  Swallows,  // nothing beneath it closes and nobody hears the key (the touch blocker of a request in flight)
};

// The root of one popup; the kit's close actions remove the nearest one above the pressed button. A popup with a
// way out that only leaves it (a close icon, Cancel, a lone OK) names that button as its back button; the back
// key presses it. Popups without one (a retry the request waits for, the spinner) stay until answered.
class PopupRoot : public engine::Layer {
 public:
  void setBackButton(engine::Button* button) { back_ = engine::WeakHandle<engine::Button>(button); }
  // Presses the back button as a tap would; false when the popup has none that can be pressed.
  bool pressBack();
  void setBackKeyStop(BackKeyStop stop) { stop_ = stop; }
  BackKeyStop backKeyStop() const { return stop_; }

 private:
  engine::WeakHandle<engine::Button> back_;
  BackKeyStop stop_ = BackKeyStop::PassOn;
};

// The popup layer of the current run. When it does not exist yet (screens before the main frame) it is made
// on the running scene as the frame makes it: 640x960, scaled by COMMON_SCALE, centred, z-order and tag 3.
// Null only without a running scene.
engine::Layer* popupLayer();
// The same without making one.
engine::Layer* existingPopupLayer();

// The request path's touch blocker: a see-through root over the whole popup layer that swallows every touch (onTap
// runs at each) and the back key while it stands. Null, and nothing made, while there is no popup layer.
PopupRoot* CommonCreateTouchBlocker(std::function<void()> onTap);
// The name of what stands over the screen only while a request is out (its touch blocker, its spinner): it goes
// with the reply, so it hides nothing for good.
inline constexpr const char* kRequestWaitName = "requestWait";

// Removes the popup root that holds node (with cleanup); false when node lies in no popup.
bool closePopupOf(engine::Node& node);
// Whether the player still has this popup open: in the tree, and not closed in this frame either. A reply that
// comes after its popup went changes the document all the same and opens nothing again. It holds for any node a
// screen keeps a handle to (a grid's cell, a page): one hidden rather than removed still stands.
bool popupStanding(const engine::Node* popup);

// The guide's layer stands above every popup. While it shows the guide's board, or its hand with the mask that
// leaves only the pointed button to press, no popup is the top one: closing the one beneath would take the pointed
// button away from under the hand, and one opened beneath would cover it.
bool guideHoldsTheScreen();

// The back key: presses the back button of the topmost popup that has one; false when no open popup has one.
// While the guide's layer shows anything (its board, its hand and mask) the key is taken and closes nothing. A
// request in flight closes nothing either: its touch blocker is a layer of the stack that takes the key, and the
// retry popup of a failed one stops the key from reaching the popups beneath (whose screens wait for the reply),
// though the screens still hear it. A popup opened above them (an error, a leave question) still closes.
bool closeTopPopupOnBack();
// Lets the back key close popups before any screen hears it, while owner lives.
void listenForPopupBack(engine::LifetimeToken owner);

// Builds the popup root around content (anchored at its centre, placed at (320, 480)) and adds it as the newest
// child of the popup layer, then announces it by name ("popup: NAME" in a headless run; an empty name announces
// nothing). Framed popups are announced by their title key, or without one by their kind: "confirm" (ok, or
// cancel and ok), "retry", "message" (one button), "pay", "popup" (the others). Their buttons are named for a play
// to press: popup_ok, popup_cancel, popup_retry, popup_charge, popup_close (the close icon and the close button
// of the help and news popups) and popup_help.
PopupRoot* CommonCreatePopup(std::unique_ptr<engine::Node> content, const std::string& name = "popup");

// The close icon of the Max and Mid frames: absent no icon; true an icon that closes; a function an icon that
// calls it and then closes.
class PopupClose {
 public:
  PopupClose() = default;
  PopupClose(std::nullopt_t) {}
  PopupClose(bool close) : icon_(close) {}
  template <typename F>
    requires std::invocable<F&> && (!std::same_as<std::decay_t<F>, bool>)
  PopupClose(F fn) : icon_(true), fn_(std::move(fn)) {}
  bool icon() const { return icon_; }
  const std::function<void()>& fn() const { return fn_; }

 private:
  bool icon_ = false;
  std::function<void()> fn_;
};

using PopupTitle = std::optional<std::string>;

// Framed popups; title is the key after "title_" (absent: no title). helpCallback, when given, adds the help
// icon, whose tap calls it and leaves the popup open.
PopupRoot* CommonCreatePopupMax(PopupTitle title, std::unique_ptr<engine::Node> content, PopupClose closeCallback = {},
                                std::function<void()> helpCallback = {});
PopupRoot* CommonCreatePopupMid(PopupTitle title, std::unique_ptr<engine::Node> content, PopupClose closeCallback = {},
                                std::function<void()> helpCallback = {}, bool withoutInnerPanel = false);
// needClose adds a close icon that only closes.
PopupRoot* CommonCreatePopupBig(PopupTitle title, std::unique_ptr<engine::Node> content, bool needClose = false,
                                std::function<void()> helpCallback = {}, bool withoutInnerPanel = false);
// The content is placed at the panel's centre (280, 170).
PopupRoot* CommonCreatePopupSmall(PopupTitle title, std::unique_ptr<engine::Node> content, bool needClose = false);

// The inner-panel sprite ("ease.png", insets 7) of the given size; also used for framed areas of screens.
std::unique_ptr<engine::Scale9Sprite> CommonCreateScale9Backgroud(engine::Size size,
                                                                 std::optional<engine::Vec2> position = std::nullopt);

// Button popups on the Small frame. content goes to (0.5, 0.52) of a 560x340 content layer; with labelOption
// a label content is boxed to 480x180 and centred both ways.
// One button captioned buttonText: closes the popup, then calls callback.
PopupRoot* CommonCreatePopupSmallWithOneButtonCallback(PopupTitle title, std::unique_ptr<engine::Node> content,
                                                       const std::string& buttonText,
                                                       std::function<void()> callback = {}, bool labelOption = false);
// With a callback: "button_cancel" closes and clears showFailedPopup, "button_ok" calls callback, then closes.
// Without: one "button_ok" that closes and clears showFailedPopup.
PopupRoot* CreateSmallPopupWithCancel(PopupTitle title, std::unique_ptr<engine::Node> content,
                                      std::function<void()> callback = {}, bool labelOption = false);
// With a callback: "button_retry" calls callback, then closes. Without: "button_ok" closes.
PopupRoot* CreateSmallPopupWithTryAgain(PopupTitle title, std::unique_ptr<engine::Node> content,
                                        std::function<void()> callback = {}, bool labelOption = false);
// The recharge offer (content at (0.5, 0.63)): "button_cancel" closes; "button_charge" closes, then opens the
// recharge store (onMainPay).
PopupRoot* CreateSmallPopupWithPay(PopupTitle title, std::unique_ptr<engine::Node> content);

// The help text help[key] of the game data in a Big popup titled "gamehelp"; nothing (null) when the document
// has no help table or the table no entry for key.
PopupRoot* HelpPopup(const std::string& key);
// The login notice document (a list of {t, d} lines) in a Big popup titled "news"; nothing for an absent or
// null document.
PopupRoot* NewsPopup(const nlohmann::json& document);

// The most lines a help text or a notice document shows: a notice is a few paragraphs, a help text a page or two;
// the rest of a longer document is left out, so a broken one never builds text without limit.
inline constexpr std::size_t kTextPopupLinesMost = 400;
// The rich-text items of a help text and of a notice document, as the two popups lay them out.
std::vector<RichTextItem> helpTextItems(const nlohmann::json& lines);
std::vector<RichTextItem> noticeTextItems(const nlohmann::json& lines);
// Fills area with a rich text as wide as the area in a vertical scroll view that opens at the text's first
// line; a text shorter than the area does not move.
engine::ScrollView* fillScrollingText(engine::Node& area, const std::vector<RichTextItem>& items);
