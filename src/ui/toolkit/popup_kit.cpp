/*
 * Builds modal popups from the inside out: a content node is wrapped in a framed panel, the panel
 * in a PopupRoot, and the root becomes the newest child of the popup layer, whose child order is
 * the stack the back key walks from the top down. Ownership travels inward by unique_ptr, and the
 * raw pointers handed back are only borrowed from the tree. A popup's way out is found by
 * searching the finished content for a tagged button, so buttons have to be in place before
 * CommonCreatePopup runs. The layer itself comes from the UI context, or from the running scene
 * when there is none.
 */
#include "ui/toolkit/popup_kit.h"

#include <algorithm>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "core/net/json_access.h"
#include "engine/scene/director.h"
#include "engine/scene/screen_events.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"

using engine::Size;
using engine::Vec2;

namespace {

constexpr Vec2 kCentreAnchor{0.5f, 0.5f};
constexpr Vec2 kCanvasCentre{320, 480};
constexpr Size kIconSize{50, 50};
constexpr Size kButtonSize{144, 50};
constexpr Size kLabelBox{480, 180};
// Height of the button row as a fraction of the Small panel: 0.14 of 340 puts it 47.6 above the
// bottom edge.
constexpr double kButtonRow = 0.14;
// The button of a popup that the back key presses carries this tag (its name says what it does, for plays);
// CommonCreatePopup looks for it in the content.
constexpr int kBackButtonTag = 0x6261636B;
// Before the screens' own key listeners (priority 1).
constexpr int kPopupBackPriority = 0;

enum class FrameKind { Max, Big, Mid, Small };

// One row of the frame table: panel size, inner panel, board sprite, and the icon offsets from their corners
// (nine-slice boards / sprite boards).
struct FrameShape {
  Size panel;
  Size inner;
  Vec2 innerAt;  // fractions of the panel
  const char* board;
  Vec2 close9, closeBoard;  // from the top-right corner
  Vec2 help9, helpBoard;    // from the top-left corner
  // When false, framedPanel ignores a help callback, so the zero help offsets of such a row are
  // never used.
  bool hasHelp;
};

// The rows are function statics, so the returned reference stays valid and framedPanel can keep
// it. Small is returned after the switch, which gives a result on every path.
const FrameShape& shapeOf(FrameKind kind) {
  static const FrameShape kMax{POPUP_SIZE_MAX, {580, 688},  {0.5f, 0.503f}, "board_bgmap.png", {38, 36},
                              {45, 42.5f},    {38, 36},    {46, 42.5f},    true};
  static const FrameShape kBig{POPUP_SIZE_BIG, {500, 700},  {0.5f, 0.502f}, "board_big.png", {37.5f, 32.5f},
                              {44, 37},       {37.5f, 32.5f}, {45, 37},    true};
  static const FrameShape kMid{POPUP_SIZE_MID, {504, 501.6f}, {0.5f, 0.504f}, "board_middle.png", {38, 33},
                              {45, 37},       {38, 33},      {45, 37},       true};
  static const FrameShape kSmall{POPUP_SIZE_SML, {512, 200}, {0.5f, 0.52f}, "board_small.png", {38, 37},
                                {45, 37},       {0, 0},     {0, 0},        false};
  switch (kind) {
    case FrameKind::Max:
      return kMax;
    case FrameKind::Big:
      return kBig;
    case FrameKind::Mid:
      return kMid;
    case FrameKind::Small:
      break;
  }
  return kSmall;
}

// The point is in the panel's own coordinates, since the title is added as a child of the panel.
// The settings are read at each call, not cached.
Vec2 titlePoint(FrameKind kind) {
  TitleConfigs t = uiTitleConfigs();
  switch (kind) {
    case FrameKind::Max:
      return t.pop_max_configs;
    case FrameKind::Big:
      return t.pop_big_configs;
    case FrameKind::Mid:
      return t.pop_mid_configs;
    case FrameKind::Small:
      break;
  }
  return t.pop_sml_configs;
}

// Filled by position in the callers' brace lists, so the field order is part of the contract:
// swapping the two bools or the two functions would still compile and change what popups do.
// onClose has an effect only together with closeIcon.
struct FrameOptions {
  PopupTitle title;
  bool innerPanel = true;
  bool closeIcon = false;
  std::function<void()> onClose;  // runs before the popup closes
  std::function<void()> onHelp;
  const char* name = "popup";  // the name it is announced by when it has no title
};

// The kit's pictures (boards, inner panel, title plate, icons, buttons) come from its own sheet, loaded with the
// first popup.
void loadKitSheet() { engine::SpriteFrameCache::instance().loadSheet("Popup"); }

std::unique_ptr<engine::Button> iconButton(const char* frame, const char* name, Vec2 at,
                                           engine::Button::Handler handler) {
  auto button = CreateCommonButton(frame, at, kIconSize, std::move(handler));
  button->setName(name);
  return button;
}

// The framed panel around content; it becomes the content of a popup root.
std::unique_ptr<engine::Layer> framedPanel(FrameKind kind, std::unique_ptr<engine::Node> content,
                                           FrameOptions opts) {
  loadKitSheet();
  const FrameShape& shape = shapeOf(kind);
  // One flag picks both the board and the matching set of corner offsets; the two have to change
  // together or the icons miss their corners.
  const bool nine = uiIs9Sprite();
  auto panel = std::make_unique<engine::Layer>();
  panel->setContentSize(shape.panel);
  panel->setAnchorPoint(kCentreAnchor);

  if (nine) {
    // The 80-unit borders keep their size while the middle stretches, so one picture serves all
    // four panel sizes.
    auto board = std::make_unique<engine::Scale9Sprite>("ease_bg.png", engine::Insets(80));
    board->setPreferredSize(shape.panel);
    board->setPosition(Pos(shape.panel));
    panel->addChild(std::move(board));
  } else {
    engine::SpriteFrameCache::instance().loadSheet(kPopupBoardsSheet);
    auto board = std::make_unique<engine::Sprite>(shape.board);
    // The Mid board is pinned by its bottom-left corner instead of its centre, so any difference
    // between picture and panel size shows at the top and right edges.
    if (kind == FrameKind::Mid) {
      board->setAnchorPoint({0, 0});
      board->setPosition(0, 0);
    } else {
      board->setPosition(Pos(shape.panel));
    }
    panel->addChild(std::move(board));
  }
  // Children are added from back to front: board, inner panel, content, title, icons. Moving this
  // below the content would cover it.
  if (opts.innerPanel) {
    panel->addChild(CommonCreateScale9Backgroud(shape.inner, Pos(shape.panel, shape.innerAt.x, shape.innerAt.y)));
  }
  if (content) {
    // Only Small places its content here. For the other sizes the caller's position stands, which
    // is why textPopup positions its own layer.
    if (kind == FrameKind::Small) content->setPosition(Pos(shape.panel));
    panel->addChild(std::move(content));
  }
  if (opts.title) {
    Vec2 at = titlePoint(kind);
    if (nine) panel->addChild(CreateCommonSprite("title_boardall.png", at));
    panel->addChild(CreateCommonLabel(uiTitleText("title_" + *opts.title), at, FontSize5, COLOR_FNT_UserTilte));
  }
  const float w = shape.panel.width, h = shape.panel.height;
  if (opts.closeIcon) {
    // Offsets are subtracted from the top-right corner. On the 560x340 Small panel the nine-slice
    // offset (38, 37) gives (522, 303), and the sprite-board offset (45, 37) gives (515, 303).
    Vec2 off = nine ? shape.close9 : shape.closeBoard;
    auto* icon = panel->addChild(iconButton("icon_close.png", "popup_close", Vec2(w - off.x, h - off.y),
                                            [fn = std::move(opts.onClose)](engine::Button& icon) {
                                              // The callback runs while the popup is still in the
                                              // tree; the popup is removed only afterwards.
                                              if (fn) fn();
                                              closePopupOf(icon);
                                            }));
    // The tag lets findBackButton pick this icon. The content was added earlier, so a tagged
    // button inside it is found first and wins over the icon.
    icon->setTag(kBackButtonTag);
  }
  // Needs both a callback and a frame with a place for the icon. The handler does not close the
  // popup.
  if (opts.onHelp && shape.hasHelp) {
    Vec2 off = nine ? shape.help9 : shape.helpBoard;
    panel->addChild(iconButton("icon_help.png", "popup_help", Vec2(off.x, h - off.y),
                               [fn = std::move(opts.onHelp)](engine::Button&) { fn(); }));
  }
  return panel;
}

PopupRoot* framedPopup(FrameKind kind, std::unique_ptr<engine::Node> content, FrameOptions opts) {
  // Copied out before opts is moved. Reading the title within the call below would depend on the
  // order in which the arguments are evaluated.
  const std::string name = opts.title ? *opts.title : opts.name;
  return CommonCreatePopup(framedPanel(kind, std::move(content), std::move(opts)), name);
}

// A Small popup without a close icon, announced by its title or else by `name`.
PopupRoot* smallPopup(PopupTitle title, std::unique_ptr<engine::Node> content, const char* name) {
  FrameOptions opts{std::move(title), true, false, {}, {}};
  opts.name = name;
  return framedPopup(FrameKind::Small, std::move(content), std::move(opts));
}

void clearFailedFlag() {
  if (UiContext* ctx = currentUiContext()) ctx->showFailedPopup = false;
}

// The 560x340 content layer of a button popup with the caller's content at (0.5, y).
std::unique_ptr<engine::Layer> buttonPopupContent(std::unique_ptr<engine::Node> content, double y, bool labelOption) {
  // The layer is made even for null content, so the buttons always have a parent.
  auto layer = CreateLayer(POPUP_SIZE_SML);
  if (content) {
    if (labelOption) {
      // Content that is not a label is left as it is, even with labelOption set.
      if (auto* label = dynamic_cast<engine::Label*>(content.get())) {
        label->setDimensions(kLabelBox);
        label->setAlignment(engine::HAlign::Center, engine::VAlign::Center);
      }
    }
    // On the 340-high layer, y = 0.52 gives 176.8 and y = 0.63 gives 214.2, both well above the
    // button row at 47.6.
    content->setPosition(Pos(POPUP_SIZE_SML, 0.5, y));
    layer->addChild(std::move(content));
  }
  return layer;
}

// Each button of the kit is named for what it does (popup_ok, popup_cancel, ...), so a play can press it.
// isBack: this button only leaves the popup, so the back key may press it.
void addPopupButton(engine::Node& layer, double x, const char* frame, const char* name, const std::string& caption,
                    ButtonHandler handler, bool isBack = false) {
  // Paired buttons stand at x = 0.3 and 0.7, which is 168 and 392 on the 560-wide layer: 224
  // apart, so two 144-wide buttons leave 80 between them.
  auto* button = layer.addChild(CreateCommonButton(frame, Pos(POPUP_SIZE_SML, x, kButtonRow), kButtonSize,
                                                   std::move(handler), ButtonTitle{caption, FontSize6}));
  button->setName(name);
  if (isBack) button->setTag(kBackButtonTag);
}

// A close button that runs its action before or after closing, as each popup kind wants it.
ButtonHandler closeThen(std::function<void()> after) {
  // By the time the action runs its popup has left the stack, so anything the action opens is not
  // stacked on top of it.
  return [after = std::move(after)](engine::Button& b) {
    closePopupOf(b);
    if (after) after();
  };
}
ButtonHandler callThenClose(std::function<void()> first) {
  // The action runs with its popup still open. If it opens another popup, that one stays, because
  // closePopupOf follows the parents of this button and removes only the root above it.
  return [first = std::move(first)](engine::Button& b) {
    if (first) first();
    closePopupOf(b);
  };
}

// The content layer of the help and news popups: a Big-sized layer with the scrolling text area and the close
// button.
PopupRoot* textPopup(const std::string& titleKey, std::vector<RichTextItem> items, Size area, double areaY) {
  // Positioned by hand because framedPanel centres content only on the Small frame.
  auto content = CreateLayer(POPUP_SIZE_BIG, std::nullopt, Pos(POPUP_SIZE_BIG));
  auto* textArea = content->addChild(CreateLayer(area, std::nullopt, Pos(POPUP_SIZE_BIG, 0.5, areaY)));
  fillScrollingText(*textArea, items);
  auto* close = content->addChild(CreateCommonButton("Event_btn_01.png", Pos(POPUP_SIZE_BIG, 0.5, 0.055), kButtonSize,
                                                     closeThen({}), ButtonTitle{uiText("button_close"), FontSize6}));
  close->setName("popup_close");
  // The frame below is made without a close icon, so this is the button the back key has to find.
  close->setTag(kBackButtonTag);
  return CommonCreatePopupBig(titleKey, std::move(content), false, {}, false);
}

std::string lineText(const nlohmann::json& line) { return jsonx::textOrNumber(line, "d"); }

// A line without a kind counts as 0, which is plain white text in a help document and nothing at
// all in a notice.
int lineKind(const nlohmann::json& line) { return jsonx::integerOr<int>(line, "t", 0); }

// Depth-first search in child order; the first tagged button wins. The node passed in is not
// tested itself, only its descendants. A tagged node that is not a button is still searched
// inside.
engine::Button* findBackButton(const engine::Node& node) {
  for (const auto& child : node.getChildren()) {
    if (child->getTag() == kBackButtonTag)
      if (auto* button = dynamic_cast<engine::Button*>(child.get())) return button;
    if (engine::Button* found = findBackButton(*child)) return found;
  }
  return nullptr;
}

}  // namespace

// ---- The popup layer and the popup root ----

engine::Layer* existingPopupLayer() {
  if (UiContext* ctx = currentUiContext()) {
    // With a context its handle is the only source: when the layer it pointed to is gone the
    // answer is null, without falling back to a search of the scene.
    if (engine::Layer* layer = ctx->roots.POPUP_LAYER.get()) return layer;
    return nullptr;
  }
  engine::Scene* scene = engine::director().getRunningScene();
  return scene ? dynamic_cast<engine::Layer*>(scene->getChildByTag(POPUP_TAG)) : nullptr;
}

engine::Layer* popupLayer() {
  if (engine::Layer* layer = existingPopupLayer()) return layer;
  engine::Scene* scene = engine::director().getRunningScene();
  if (!scene) return nullptr;
  auto layer = CreateLayer(CommonSize, uiCommonScale(), kCanvasCentre);
  // POPUP_TAG serves as z-order and as tag; the tag is what existingPopupLayer looks for when
  // there is no context.
  engine::Layer* made = scene->addChild(std::move(layer), POPUP_TAG, POPUP_TAG);
  // The scene owns the layer and the context only watches it, so after the layer goes the handle
  // reads null and the next popup makes a new one.
  if (UiContext* ctx = currentUiContext()) ctx->roots.POPUP_LAYER = engine::WeakHandle<engine::Layer>(made);
  return made;
}

bool PopupRoot::pressBack() {
  engine::Button* button = back_.get();
  // A button that is gone, or hidden by itself or by any parent, counts as none. The result of
  // activate decides whether the key was used.
  return button && button->isVisibleUpToRoot() && button->activate();
}

bool guideHoldsTheScreen() {
  const UiContext* ctx = currentUiContext();
  const engine::Layer* guide = ctx ? ctx->roots.GUILD_LAYER.get() : nullptr;
  // The layer alone does not hold the screen; it must have something on it.
  return guide && guide->getChildrenCount() > 0;
}

bool closeTopPopupOnBack() {
  if (guideHoldsTheScreen()) return true;
  engine::Layer* layer = existingPopupLayer();
  if (!layer) return false;
  const auto& stack = layer->getChildren();
  // Newest first. With a spinner (PassOn) over the news popup, the spinner has no back button, so
  // the walk goes on and closes the news; with a touch blocker over it, the walk ends there and
  // the news stays.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    auto* root = dynamic_cast<PopupRoot*>(it->get());
    if (!root) continue;
    // The button is tried before the stop setting, so a popup with a usable way out closes
    // whatever its BackKeyStop says. Return at once after a press: its handler may have removed a
    // root from the very list being walked.
    if (root->pressBack()) return true;
    // A popup beneath a request in flight would take its screen away from the reply.
    if (root->backKeyStop() == BackKeyStop::Swallows) return true;
    // False ends the walk but leaves the key unhandled, so listeners of later priority still get
    // it.
    if (root->backKeyStop() == BackKeyStop::Holds) return false;
  }
  return false;
}

PopupRoot* CommonCreateTouchBlocker(std::function<void()> onTap) {
  // Made when no popup has made the popup layer yet (a login screen whose news did not come): a press on the
  // screen while its request is out would start the road again under it.
  engine::Layer* layer = popupLayer();
  if (!layer) return nullptr;
  // Built directly and not through CommonCreatePopup, so it gets no dark veil and is not announced
  // as a popup.
  auto blocker = std::make_unique<PopupRoot>();
  blocker->setName(kRequestWaitName);
  blocker->setContentSize(CommonSize);
  // Anchored and placed at the corner, unlike the centred popups, so that its canvas-sized area
  // covers the layer exactly.
  blocker->setAnchorPoint({0, 0});
  blocker->setPosition(0, 0);
  blocker->setBackKeyStop(BackKeyStop::Swallows);
  SetTouchEventForLayer(*blocker, [fn = std::move(onTap)](const engine::Touch&) {
    if (fn) fn();
  });
  return layer->addChild(std::move(blocker));
}

void listenForPopupBack(engine::LifetimeToken owner) {
  engine::director().events().addKeyHandler(
      [](engine::KeyCode key) { return key == engine::KeyCode::Back && closeTopPopupOnBack(); }, std::move(owner),
      kPopupBackPriority);
}

bool closePopupOf(engine::Node& node) {
  // The walk starts at the node itself, so a popup root can be passed directly. It stops at the
  // nearest root and leaves any other popup alone.
  for (engine::Node* n = &node; n; n = n->getParent()) {
    if (auto* root = dynamic_cast<PopupRoot*>(n)) {
      root->removeFromParent();
      return true;
    }
  }
  return false;
}

PopupRoot* CommonCreatePopup(std::unique_ptr<engine::Node> content, const std::string& name) {
  engine::Layer* layer = popupLayer();
  // Without a running scene there is no layer: the content is destroyed with its unique_ptr and
  // the callers pass the null on, so the result must be checked before use.
  if (!layer) return nullptr;
  auto root = std::make_unique<PopupRoot>();
  root->setContentSize(CommonSize);
  root->setScale(uiCommonScale());
  root->setAnchorPoint(kCentreAnchor);
  root->setPosition(kCanvasCentre);
  // Added first so that it lies beneath the content. It takes the window's size, not the canvas
  // size, to darken the margins around the canvas as well.
  root->addChild(CreateCommonColorLayer(engine::Color4{0, 0, 0, COMMON_SWALLOW_OPACITY}, uiWinSize(), kCanvasCentre));
  if (content) {
    // Replaces whatever anchor and position the content came with; a caller cannot shift a popup
    // by moving its content beforehand.
    content->setAnchorPoint(kCentreAnchor);
    content->setPosition(kCanvasCentre);
    // Has to come before the move on the next line, which leaves content null. Buttons tagged
    // after this point are not noticed; setBackButton on the returned root can still name one.
    root->setBackButton(findBackButton(*content));
    root->addChild(std::move(content));
  }
  // A tap on the veil is swallowed: the only ways out are the popup's own buttons.
  SetTouchEventForLayer(*root, TouchSwallow);
  PopupRoot* opened = layer->addChild(std::move(root));
  // Announced only once the root is in the layer, so whoever reacts to the name finds the popup
  // open.
  if (!name.empty()) engine::popupShown(name);
  return opened;
}

// ---- Framed popups ----

PopupRoot* CommonCreatePopupMax(PopupTitle title, std::unique_ptr<engine::Node> content, PopupClose closeCallback,
                                std::function<void()> helpCallback) {
  // The list follows the field order of FrameOptions. A PopupClose without an icon carries no
  // function either, so nothing is lost when the icon is left out.
  return framedPopup(FrameKind::Max, std::move(content),
                     {std::move(title), true, closeCallback.icon(), closeCallback.fn(), std::move(helpCallback)});
}

PopupRoot* CommonCreatePopupMid(PopupTitle title, std::unique_ptr<engine::Node> content, PopupClose closeCallback,
                                std::function<void()> helpCallback, bool withoutInnerPanel) {
  // The caller's flag says "without" and the option says "with", hence the negation.
  return framedPopup(FrameKind::Mid, std::move(content),
                     {std::move(title), !withoutInnerPanel, closeCallback.icon(), closeCallback.fn(),
                      std::move(helpCallback)});
}

PopupRoot* CommonCreatePopupBig(PopupTitle title, std::unique_ptr<engine::Node> content, bool needClose,
                                std::function<void()> helpCallback, bool withoutInnerPanel) {
  return framedPopup(FrameKind::Big, std::move(content),
                     {std::move(title), !withoutInnerPanel, needClose, {}, std::move(helpCallback)});
}

PopupRoot* CommonCreatePopupSmall(PopupTitle title, std::unique_ptr<engine::Node> content, bool needClose) {
  return framedPopup(FrameKind::Small, std::move(content), {std::move(title), true, needClose, {}, {}});
}

std::unique_ptr<engine::Scale9Sprite> CommonCreateScale9Backgroud(Size size, std::optional<Vec2> position) {
  // Loaded here too, because screens use this sprite for their own areas and may do so before any
  // popup has opened.
  loadKitSheet();
  auto sprite = std::make_unique<engine::Scale9Sprite>("ease.png", engine::Insets(7));
  sprite->setPreferredSize(size);
  if (position) sprite->setPosition(*position);
  return sprite;
}

// ---- Button popups ----

PopupRoot* CommonCreatePopupSmallWithOneButtonCallback(PopupTitle title, std::unique_ptr<engine::Node> content,
                                                       const std::string& buttonText, std::function<void()> callback,
                                                       bool labelOption) {
  auto layer = buttonPopupContent(std::move(content), 0.52, labelOption);
  // Not marked as a back button, because pressing it runs the caller's action. The back key
  // therefore leaves this popup open and looks further down the stack.
  addPopupButton(*layer, 0.5, "Event_btn_03.png", "popup_ok", buttonText, closeThen(std::move(callback)));
  return smallPopup(std::move(title), std::move(layer), "message");
}

PopupRoot* CreateSmallPopupWithCancel(PopupTitle title, std::unique_ptr<engine::Node> content,
                                      std::function<void()> callback, bool labelOption) {
  auto layer = buttonPopupContent(std::move(content), 0.52, labelOption);
  // With an action there are two buttons, and only Cancel may answer the back key, so the key
  // never confirms. Confirming leaves showFailedPopup as it is; clearing it then is up to the
  // callback.
  if (callback) {
    addPopupButton(*layer, 0.3, "Event_btn_01.png", "popup_cancel", uiText("button_cancel"),
                   closeThen(clearFailedFlag), true);
    addPopupButton(*layer, 0.7, "Event_btn_03.png", "popup_ok", uiText("button_ok"),
                   callThenClose(std::move(callback)));
  } else {
    addPopupButton(*layer, 0.5, "Event_btn_03.png", "popup_ok", uiText("button_ok"), closeThen(clearFailedFlag),
                   true);
  }
  return smallPopup(std::move(title), std::move(layer), "confirm");
}

PopupRoot* CreateSmallPopupWithTryAgain(PopupTitle title, std::unique_ptr<engine::Node> content,
                                        std::function<void()> callback, bool labelOption) {
  auto layer = buttonPopupContent(std::move(content), 0.52, labelOption);
  // With an action there is no back button, and the root keeps the default PassOn. A caller that
  // wants the popups beneath protected has to set Holds on the returned root.
  if (callback) {
    addPopupButton(*layer, 0.5, "Event_btn_02.png", "popup_retry", uiText("button_retry"),
                   callThenClose(std::move(callback)));
  } else {
    addPopupButton(*layer, 0.5, "Event_btn_04.png", "popup_ok", uiText("button_ok"), closeThen({}), true);
  }
  return smallPopup(std::move(title), std::move(layer), "retry");
}

PopupRoot* CreateSmallPopupWithPay(PopupTitle title, std::unique_ptr<engine::Node> content) {
  auto layer = buttonPopupContent(std::move(content), 0.63, false);
  addPopupButton(*layer, 0.3, "Event_btn_01.png", "popup_cancel", uiText("button_cancel"), closeThen({}), true);
  // The context is looked up when the button is pressed, not when the popup is built, so the
  // handler in force at that moment is used; with none, the popup just closes.
  addPopupButton(*layer, 0.7, "Event_btn_04.png", "popup_charge", uiText("button_charge"), closeThen([] {
                   UiContext* ctx = currentUiContext();
                   if (ctx && ctx->onMainPay) ctx->onMainPay();
                 }));
  return smallPopup(std::move(title), std::move(layer), "pay");
}

// ---- Help and news ----

std::vector<RichTextItem> helpTextItems(const nlohmann::json& lines) {
  std::vector<RichTextItem> items;
  if (!lines.is_array()) return items;
  bool firstHeading = true;
  // The limit counts positions in the array, so skipped entries use it up too.
  for (std::size_t i = 0; i < lines.size() && i < kTextPopupLinesMost; ++i) {
    const auto& line = lines[i];
    if (!line.is_object()) continue;
    // Kinds 1 and 3 are headings at size 30, green and cyan. Everything else is body text at size
    // 26, red for 4 and white otherwise.
    const int t = lineKind(line);
    bool heading = t == 1 || t == 3;
    engine::Color3 colour = t == 1 ? COLOR_GREEN : t == 3 ? COLOR_CYAN : t == 4 ? COLOR_RED : COLOR_WHITE;
    double size = heading ? 30 : 26;
    if (heading) {
      if (!firstHeading) {
        items.push_back({" ", 30, colour});
        items.push_back({});
      }
      firstHeading = false;
    }
    // The value is passed through uiText as a key, while noticeTextItems shows it as it stands.
    items.push_back({uiText(lineText(line)), size, colour});
    items.push_back({});
  }
  return items;
}

std::vector<RichTextItem> noticeTextItems(const nlohmann::json& lines) {
  std::vector<RichTextItem> items;
  if (!lines.is_array()) return items;
  bool firstHeading = true;
  for (std::size_t i = 0; i < lines.size() && i < kTextPopupLinesMost; ++i) {
    const auto& line = lines[i];
    if (!line.is_object()) continue;
    // Kinds 2 and 3 add no break, so red and white pieces run on in one line until a 4 ends it.
    // Kinds not listed add nothing.
    switch (lineKind(line)) {
      case 1:
        if (!firstHeading) {
          items.push_back({});
          items.push_back({" ", 22, COLOR_GREEN});
          items.push_back({});
        }
        firstHeading = false;
        items.push_back({lineText(line), 30, COLOR_GREEN});
        items.push_back({});
        break;
      case 2:
        items.push_back({lineText(line), 26, COLOR_RED});
        break;
      case 3:
        items.push_back({lineText(line), 26, COLOR_WHITE});
        break;
      case 4:
        items.push_back({});
        break;
      default:
        break;
    }
  }
  return items;
}

engine::ScrollView* fillScrollingText(engine::Node& area, const std::vector<RichTextItem>& items) {
  // The area must already have its final size: the text width, the container and the scroll offset
  // are all derived from it.
  const Size as = area.getContentSize();
  const float h = as.height;
  auto rich = std::make_unique<engine::RichText>();
  rich->setFixedSize(as);
  rich->setAnchorPoint(kCentreAnchor);
  // Laid out once at the end: a notice of hundreds of lines laid out after every push took minutes.
  rich->setLayoutDeferred(true);
  for (const auto& item : items) {
    // The size doubles as the marker: without one the item is a line break and its text is
    // ignored.
    if (item.size) {
      rich->pushText(item.str, static_cast<float>(*item.size), item.color.value_or(COLOR_WHITE), 255,
                     DefaultFontName);
    } else {
      rich->pushLineBreak();
    }
  }
  // Must be switched off before the height is read below, or the items just pushed are not laid
  // out yet.
  rich->setLayoutDeferred(false);
  const float textH = rich->getLaidOutSize().height;
  auto container = std::make_unique<engine::Layer>();
  container->setContentSize({as.width, std::max(h, textH)});
  // The text box is as high as the area, and it is raised to the container's top so that longer
  // text runs down from there. For an area 660 high and text 1000 high, its centre is at 330 + 340
  // = 670 and its top edge at 1000, the container's height.
  rich->setPosition(as.width / 2, h / 2 + std::max(0.0f, textH - h));
  container->addChild(std::move(rich));
  // The offset lines up the container's top with the area's: 660 - 1000 = -340 for the same text.
  // Text 300 high gives a container of 660 and an offset of 0.
  engine::ScrollView* view = CreateScrollViewByFather(area, std::move(container), Vec2(0, std::min(0.0f, h - textH)));
  if (textH < h) view->setTouchEnabled(false);
  return view;
}

PopupRoot* HelpPopup(const std::string& key) {
  UiContext* ctx = currentUiContext();
  // Each lookup from here on can fail before the game data is loaded or for an unknown key; then
  // null is returned and no popup is made.
  if (!ctx || !ctx->gameData || !ctx->gameData->loaded()) return nullptr;
  const nlohmann::json& doc = ctx->gameData->getGameDataTable();
  auto help = doc.find("help");
  if (help == doc.end() || !help->is_object()) return nullptr;
  auto entry = help->find(key);
  if (entry == help->end() || !entry->is_array()) return nullptr;
  // The items are built as copies of the texts, so the popup holds no reference into the game data
  // table.
  return textPopup("gamehelp", helpTextItems(*entry), {480, 660}, 0.51);
}

PopupRoot* NewsPopup(const nlohmann::json& document) {
  // Only null is refused. Any other value that is not an array yields no items, and the popup
  // opens with an empty text area.
  if (document.is_null()) return nullptr;
  return textPopup("news", noticeTextItems(document), {480, 670}, 0.505);
}
