#pragma once
// The functions screens build and wire their nodes with: placement by fractions, layers, labels, sprites,
// buttons, bars, rich text, scroll views, touch handling and visibility, decorations, the equipment picture of
// the melt picker and the two item-choice boards of the pickers.
//
// Every builder returns a new node that the caller adds to its parent, unless said otherwise; positions are in
// the parent's coordinates of the 640x960 design canvas. An optional argument changes the node only when it is
// given; an absent one leaves the node's default (position (0, 0), scale 1, the kind's default anchor, no
// colour change).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/widgets/label.h"
#include "engine/scene/node.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/rich_text.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/scene/types.h"

// The side of an item icon in design units.
inline constexpr float BAG_ITEM_SIZE = 100;

// One item of a rich-text list: a text run of str at size in color (white when absent; the builder writes the
// default back), or a line break when it has no size.
struct RichTextItem {
  std::string str;
  std::optional<double> size;
  std::optional<engine::Color3> color;
};

// A button caption: str in the default font at size, coloured when color is given.
struct ButtonTitle {
  std::string str;
  double size = 22;
  std::optional<engine::Color3> color;
};

// Called at the end of a touch that a layer claimed.
using LayerTouchHandler = std::function<void(const engine::Touch& touch)>;
using ButtonHandler = std::function<void(engine::Button& sender)>;

// ---- Placement and nodes ----

// (width x x, height x y); x and y default to 0.5, so Pos(size) is the centre.
engine::Vec2 Pos(engine::Size size, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);

// A plain layer, or a colour layer of colour when given; positioned by its anchor point (the centre unless
// anchor is given); touchHandler is attached with SetTouchEventForLayer.
std::unique_ptr<engine::Layer> CreateLayer(engine::Size size, std::optional<float> scale = std::nullopt,
                                           std::optional<engine::Vec2> position = std::nullopt,
                                           std::optional<engine::Vec2> anchor = std::nullopt,
                                           LayerTouchHandler touchHandler = {},
                                           std::optional<engine::Color4> colour = std::nullopt);
// A colour layer positioned by its centre.
std::unique_ptr<engine::ColorLayer> CreateCommonColorLayer(engine::Color4 colour,
                                                           std::optional<engine::Size> size = std::nullopt,
                                                           std::optional<engine::Vec2> position = std::nullopt);
// A sprite of the frame stretched on each axis to exactly layerSize.
std::unique_ptr<engine::Sprite> CreateLayerBackSprite(const std::string& frame, engine::Size layerSize,
                                                      std::optional<engine::Vec2> position = std::nullopt);
// A system-font label in the default font; box fixes its dimensions; the alignment is set only with hAlign.
std::unique_ptr<engine::Label> CreateCommonLabel(const std::string& text, std::optional<engine::Vec2> position,
                                                 double fontSize, std::optional<engine::Color3> colour = std::nullopt,
                                                 std::optional<engine::Vec2> anchor = std::nullopt,
                                                 std::optional<engine::Size> box = std::nullopt,
                                                 std::optional<engine::HAlign> hAlign = std::nullopt,
                                                 std::optional<engine::VAlign> vAlign = std::nullopt);
// A sprite of the named frame; scaleY applies only together with scale (after it); flipX mirrors it.
std::unique_ptr<engine::Sprite> CreateCommonSprite(const std::string& frame,
                                                   std::optional<engine::Vec2> position = std::nullopt,
                                                   std::optional<float> scale = std::nullopt,
                                                   std::optional<float> scaleY = std::nullopt,
                                                   std::optional<uint8_t> opacity = std::nullopt,
                                                   std::optional<bool> flipX = std::nullopt);
// A button on a nine-slice background of the frame at its preferred size; handler runs on touch-up-inside.
std::unique_ptr<engine::Button> CreateCommonButton(const std::string& frame, std::optional<engine::Vec2> position,
                                                   engine::Size preferredSize, ButtonHandler handler = {},
                                                   std::optional<ButtonTitle> title = std::nullopt,
                                                   std::optional<bool> flipX = std::nullopt);
// Replaces the background of the normal and highlighted states.
void SetCommonButtonSprite(engine::Button& button, const std::string& frame);
// A bar that fills from left to right; callers set the percentage.
std::unique_ptr<engine::ProgressBar> CreateCommonBar(const std::string& frame,
                                                     std::optional<engine::Vec2> position = std::nullopt);
// A bar stretched over its track, `rim` pixels inside each edge (the bar pictures are narrower than most tracks),
// added to the track; the caller has loaded the picture's sheet.
engine::ProgressBar* AddCommonBarOver(engine::Node& track, const std::string& frame, float rim);

// n rows of equal height from top to bottom: node i anchored at its left middle at x 0, y (n - i + 0.5) / n of
// the father's height. clean first removes the father's children; without nodes it stops there.
void CreateMultiTextByFather(engine::Node& father, std::optional<std::vector<std::unique_ptr<engine::Node>>> nodes,
                             std::optional<bool> clean = std::nullopt);
// The nodes side by side from x 0, anchored at their left middle at y 50, in a layer of (sum of widths, 100)
// positioned by its centre.
std::unique_ptr<engine::Layer> CreateMultiTextLine(std::vector<std::unique_ptr<engine::Node>> nodes);

// Rich text of items filling the father (lines wrap at its width less 10); a text taller than the father, or any
// text when scroll is true, goes into a vertical scroll view that shows its top (which clears the father first).
// items absent: only the clean step.
void CreateRichtextByFather(engine::Node& father, std::vector<RichTextItem>* items,
                            std::optional<bool> clean = std::nullopt, std::optional<bool> scroll = std::nullopt);
// A scroll view filling the father over container with the content offset; vertical by default, clipping and
// bouncing. The father's children go first unless keepChildren is given.
engine::ScrollView* CreateScrollViewByFather(engine::Node& father, std::unique_ptr<engine::Node> container,
                                             engine::Vec2 offset,
                                             std::optional<engine::ScrollView::Direction> direction = std::nullopt,
                                             engine::ScrollView::ScrollHandler onScroll = {},
                                             std::optional<bool> keepChildren = std::nullopt);
// The visible area in world space: the view's position converted from its parent's space, and its view size.
engine::Rect CommonScrollViewRect(const engine::ScrollView& scrollView);
// Makes label a child of button without moving it on screen (at z when given).
void CommonMoveLabelUnderBtn(engine::Node& button, engine::Node& label, std::optional<int> z = std::nullopt);
// Except in "TW" builds: replaces the father's child tagged 30 by a sprite of the frame anchored at its left
// middle at (0.05, 0.75) of the father's size, and returns it; in "TW" builds nothing.
engine::Sprite* setActTitle(engine::Node& father, const std::string& frame);
// A stamp effect: scale 1.3, visible, then scale to 1 within 0.1 s.
void GaiEffect(engine::Node* node);

// ---- Touch and visibility ----

// A swallowing one-by-one listener in the layer's scene-graph priority that claims touches beginning inside
// the layer while getVisibleRecur of the layer holds, and calls onEnded at their end. Returns its id.
engine::ListenerId SetTouchEventForLayer(engine::Node& layer, LayerTouchHandler onEnded);
// False as soon as the node or an ancestor is hidden.
bool getVisibleRecur(const engine::Node* node);
// Inside the layer's rectangle, visible up to the root, and inside the visible area of an enclosing scroll view.
bool getIsTouchInLayer(const engine::Node& layer, const engine::Touch& touch);
// The handler of layers that only block touches.
bool TouchSwallow(const engine::Touch& touch = {});
// Removes the node from its parent with cleanup, when it has one.
void removeSelf(engine::Node* node);
void HideSelf(engine::Node* node);
void VisivleTrueSelf(engine::Node* node);

// ---- Item factories (the widgets of higher subsystems; null while the subsystem is not built) ----

std::unique_ptr<engine::Node> CreateBagItem();
std::unique_ptr<engine::Node> CreateMasterFilterItem();
std::unique_ptr<engine::Node> CreateLoginRegionItem();

// The grade of an equipment record: 1 plus the number of its extra attributes.
int equipGradeOf(const nlohmann::json& record);
// A 100x100 display-only picture of an equipment record: item picture, grade frame, "+" strengthen level,
// "Lv" static level, gem row and artifact glow. Positioned by its centre.
std::unique_ptr<engine::Layer> CreateEquipByInfo(const nlohmann::json& record,
                                                 std::optional<engine::Vec2> position = std::nullopt,
                                                 std::optional<float> scale = std::nullopt);

// ---- Item-choice boards ----
// A 640x960 root at its parent's origin. Parts by tag: 20 the touch-blocking layer under everything (z -1; the
// caller gives it a handler that only swallows), 1 the board; inside the board 1 its background, 2 the filter
// area the caller fills, 3 the bottom button (no handler), 4 the close icon and 10 the title (middle board only).
inline constexpr int kBoardBlockerTag = 20;
inline constexpr int kBoardTag = 1;
inline constexpr int kBoardBackgroundTag = 1;
inline constexpr int kBoardFilterTag = 2;
inline constexpr int kBoardButtonTag = 3;
inline constexpr int kBoardCloseTag = 4;
inline constexpr int kBoardTitleTag = 10;

// kind 1: the "button_close" button; kind 2: "button_ok".
std::unique_ptr<engine::Layer> createEquipPopupBoard(int kind);
std::unique_ptr<engine::Layer> createMiddleEquipPopupBoard(std::optional<std::string> titleKey = std::nullopt);

// ---- Decorations ----

// Two clouds drifting right to left behind a screen, half a loop apart.
void AddCloudForBackground(engine::Node& background);
// The bands above and below the design canvas, on the running scene at z 1000.
void addSideRect();
