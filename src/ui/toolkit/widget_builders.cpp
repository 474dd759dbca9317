/*
 * Builds the interface's widgets and composes them into item icons, item-choice boards and
 * decorations. The Create functions mostly return a detached node in a unique_ptr, which the
 * caller keeps until it moves the node into a parent with addChild; functions that take a father
 * or track attach the result themselves and hand back, at most, a raw pointer that the tree owns.
 * An optional argument left out generally skips its setter, so the node keeps its own default.
 * Board parts carry tags because their buttons and blockers are built without handlers, and a
 * caller reaches them by tag. Factories, game data and icon hooks come from the current UI
 * context, looked up at call time.
 */
#include "ui/toolkit/widget_builders.h"

#include <algorithm>
#include <cmath>

#include "core/data/constants.h"
#include "core/data/game_data.h"
#include "engine/scene/actions.h"
#include "engine/scene/director.h"
#include "engine/scene/log.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"
#include "ui/toolkit/popup_kit.h"

using engine::Size;
using engine::Vec2;

namespace {

constexpr Vec2 kCentreAnchor{0.5f, 0.5f};
constexpr Vec2 kLeftMiddle{0.0f, 0.5f};
constexpr Size kBoardButtonSize{144, 50};
constexpr Vec2 kBoardButtonPos{280, 48};
constexpr float kBoardInsets = 80;
// setActTitle finds its earlier sprite by this tag, so no other child of the same father may use
// it.
constexpr int kActTitleTag = 30;

float sizeOf(double v) { return static_cast<float>(v); }

// The width a node takes in a row of its parent: its content width at its scale.
float widthInParent(const engine::Node& n) { return n.getContentSize().width * std::fabs(n.getScaleX()); }

using Factory = std::function<std::unique_ptr<engine::Node>()>;

// The slot is a pointer to a member of UiFactories, so one body serves every item kind. The
// context is read at each call, so a factory set later works from the next call on. With no
// context or an empty slot the result is null, which callers must check before they attach it.
std::unique_ptr<engine::Node> fromFactory(Factory UiFactories::*slot, const char* what) {
  UiContext* ctx = currentUiContext();
  if (ctx && ctx->factories.*slot) return (ctx->factories.*slot)();
  engine::logLine(std::string("no factory for ") + what + " yet");
  return nullptr;
}

// The board background of an item-choice board: the nine-slice board on editions that use them, else the
// edition's board sprite.
std::unique_ptr<engine::Node> boardBackground(Size size, const char* boardSprite) {
  std::unique_ptr<engine::Node> bg;
  // The nine-slice is stretched to the wanted size, while the sprite in the other branch keeps the
  // extent of its frame, so that picture has to be drawn to the board's size. Both end up at the
  // middle of the board.
  if (uiIs9Sprite()) {
    auto s9 = std::make_unique<engine::Scale9Sprite>("ease_bg.png", engine::Insets(kBoardInsets));
    s9->setPreferredSize(size);
    bg = std::move(s9);
  } else {
    engine::SpriteFrameCache::instance().loadSheet(kPopupBoardsSheet);
    bg = std::make_unique<engine::Sprite>(boardSprite);
  }
  bg->setPosition(Pos(size));
  return bg;
}

// With the anchor and position at the lower left corner, the blocker and board positions given in
// root coordinates, such as (320, 480), count from that corner.
std::unique_ptr<engine::Layer> boardRoot() {
  auto root = std::make_unique<engine::Layer>();
  root->setContentSize(CommonSize);
  root->setAnchorPoint({0, 0});
  root->setPosition(0, 0);
  return root;
}

std::unique_ptr<engine::ColorLayer> boardVeil() {
  auto veil = std::make_unique<engine::ColorLayer>(engine::Color4{0, 0, 0, COMMON_SWALLOW_OPACITY}, CommonSize);
  return veil;
}

std::unique_ptr<engine::Label> boardTitle(const std::string& text, Vec2 at) {
  return CreateCommonLabel(text, at, FontSize4, COLOR_FNT_UserTilte);
}

// Writes the moves of one cloud loop: across the background and its own width, back behind the right edge, and
// a wait while a cloud wider than the background is still in view.
engine::FiniteActionPtr cloudLoop(float backgroundWidth, float cloudWidth, float speed) {
  // The start is just beyond the right edge and the end is one cloud width beyond the left. A
  // background 640 wide and a cloud 200 wide at speed 10 give a travel of 840 in 84 s. Speed must
  // be above 0.
  float travel = backgroundWidth + cloudWidth;
  // Two clouds run this loop 20 s apart. With a cloud 800 wide on 640 at speed 40, the crossing
  // takes 36 s; the other cloud has then moved 640 and still has 160 to bring in, so this one
  // waits 4 s. Without the wait they would overlap. A narrower cloud gives a negative value, cut
  // to 0.
  float wait = std::max(0.0f, (cloudWidth - backgroundWidth) / speed);
  // moveBy is relative, so place has to put the cloud back at the absolute starting point before
  // the next round; otherwise it would drift further left each time.
  return engine::sequence(engine::moveBy(travel / speed, Vec2(-travel, 0)),
                          engine::place(Vec2(backgroundWidth, 0)), engine::delayTime(wait));
}

}  // namespace

// ---- Placement and nodes ----

Vec2 Pos(Size size, std::optional<double> x, std::optional<double> y) {
  // The arguments are fractions of the size, not points, and a missing one means the middle: a
  // size of 504 by 528 gives (252, 264) by default. Fractions are not clamped, so values outside 0
  // to 1 land outside the area.
  return {static_cast<float>(size.width * x.value_or(0.5)), static_cast<float>(size.height * y.value_or(0.5))};
}

std::unique_ptr<engine::Layer> CreateLayer(Size size, std::optional<float> scale, std::optional<Vec2> position,
                                           std::optional<Vec2> anchor, LayerTouchHandler touchHandler,
                                           std::optional<engine::Color4> colour) {
  // A colour decides the type: with one the layer is a ColorLayer, without one a plain Layer that
  // draws no fill. The remaining steps treat both alike.
  std::unique_ptr<engine::Layer> layer;
  if (colour) {
    layer = std::make_unique<engine::ColorLayer>(*colour, size);
  } else {
    layer = std::make_unique<engine::Layer>();
  }
  layer->setContentSize(size);
  if (scale) layer->setScale(*scale);
  // The default anchor makes the position name the layer's middle. A layer of 500 by 680 at (280,
  // 426) therefore covers x 30 to 530 and y 86 to 766.
  layer->setAnchorPoint(anchor.value_or(kCentreAnchor));
  if (position) layer->setPosition(*position);
  // An empty handler registers no listener, so such a layer does not swallow touches. A given
  // handler makes the layer swallow them within its bounds.
  if (touchHandler) SetTouchEventForLayer(*layer, std::move(touchHandler));
  return layer;
}

std::unique_ptr<engine::ColorLayer> CreateCommonColorLayer(engine::Color4 colour, std::optional<Size> size,
                                                           std::optional<Vec2> position) {
  auto layer = std::make_unique<engine::ColorLayer>(colour, size.value_or(CommonSize));
  layer->setAnchorPoint(kCentreAnchor);
  if (position) layer->setPosition(*position);
  return layer;
}

std::unique_ptr<engine::Sprite> CreateLayerBackSprite(const std::string& frame, Size layerSize,
                                                      std::optional<Vec2> position) {
  auto sprite = std::make_unique<engine::Sprite>(frame);
  // Width and height are scaled separately, so the picture fills the layer without keeping its
  // proportions: a frame of 100 by 50 on 640 by 960 gets the scales 6.4 and 19.2.
  Size own = sprite->getContentSize();
  // A frame without extent cannot be stretched; it stays as it is.
  if (own.width > 0 && own.height > 0) sprite->setScale(layerSize.width / own.width, layerSize.height / own.height);
  if (position) sprite->setPosition(*position);
  return sprite;
}

std::unique_ptr<engine::Label> CreateCommonLabel(const std::string& text, std::optional<Vec2> position,
                                                 double fontSize, std::optional<engine::Color3> colour,
                                                 std::optional<Vec2> anchor, std::optional<Size> box,
                                                 std::optional<engine::HAlign> hAlign,
                                                 std::optional<engine::VAlign> vAlign) {
  auto label = std::make_unique<engine::Label>(text, sizeOf(fontSize), DefaultFontName);
  if (box) label->setDimensions(*box);
  // Vertical alignment is applied only together with a horizontal one; a vAlign passed without
  // hAlign has no effect.
  if (hAlign) {
    label->setHorizontalAlignment(*hAlign);
    if (vAlign) label->setVerticalAlignment(*vAlign);
  }
  if (colour) label->setColor(*colour);
  if (anchor) label->setAnchorPoint(*anchor);
  if (position) label->setPosition(*position);
  return label;
}

std::unique_ptr<engine::Sprite> CreateCommonSprite(const std::string& frame, std::optional<Vec2> position,
                                                   std::optional<float> scale, std::optional<float> scaleY,
                                                   std::optional<uint8_t> opacity, std::optional<bool> flipX) {
  auto sprite = std::make_unique<engine::Sprite>(frame);
  if (position) sprite->setPosition(*position);
  // scale sets both axes first and scaleY then replaces the vertical one, so the order matters. A
  // scaleY without a scale is ignored.
  if (scale) {
    sprite->setScale(*scale);
    if (scaleY) sprite->setScaleY(*scaleY);
  }
  if (opacity) sprite->setOpacity(*opacity);
  if (flipX && *flipX) sprite->setFlippedX(true);
  return sprite;
}

std::unique_ptr<engine::Button> CreateCommonButton(const std::string& frame, std::optional<Vec2> position,
                                                   Size preferredSize, ButtonHandler handler,
                                                   std::optional<ButtonTitle> title, std::optional<bool> flipX) {
  auto button = std::make_unique<engine::Button>(frame, preferredSize);
  // Font, text and colour are set for the Normal state only, and a title without a colour keeps
  // the button's own title colour.
  if (title) {
    button->setTitleFontName(DefaultFontName);
    button->setTitleFontSize(sizeOf(title->size));
    button->setTitle(engine::Button::State::Normal, title->str);
    if (title->color) button->setTitleColor(engine::Button::State::Normal, *title->color);
  }
  if (position) button->setPosition(*position);
  // An empty handler leaves the button without an action. The board builders use this and tag the
  // button, so the code that opens the board can install one.
  if (handler) button->setOnTouchUpInside(std::move(handler));
  // The background has no flip of its own; mirroring the button mirrors it.
  if (flipX && *flipX) button->setScaleX(-button->getScaleX());
  return button;
}

void SetCommonButtonSprite(engine::Button& button, const std::string& frame) {
  // Normal and Highlighted get the same frame; changing just the first would bring the old picture
  // back while the button is pressed.
  button.setBackground(engine::Button::State::Normal, frame);
  button.setBackground(engine::Button::State::Highlighted, frame);
}

std::unique_ptr<engine::ProgressBar> CreateCommonBar(const std::string& frame, std::optional<Vec2> position) {
  auto bar = std::make_unique<engine::ProgressBar>(frame, engine::BarDirection::LeftToRight);
  if (position) bar->setPosition(*position);
  return bar;
}

engine::ProgressBar* AddCommonBarOver(engine::Node& track, const std::string& frame, float rim) {
  auto bar = CreateCommonBar(frame);
  const engine::Size room = track.getContentSize(), picture = bar->getContentSize();
  bar->setPosition({room.width / 2, room.height / 2});
  // The bar is fitted inside the rim on all four sides: a track of 200 by 20 with rim 2 and a
  // picture of 98 by 8 gives 196 / 98 = 2 and 16 / 8 = 2. An empty picture would divide by zero,
  // and a track no larger than its two rims would give a zero or mirrored bar, so in those cases
  // the bar keeps its own scale.
  if (picture.width > 0 && picture.height > 0 && room.width > 2 * rim && room.height > 2 * rim) {
    bar->setScaleX((room.width - 2 * rim) / picture.width);
    bar->setScaleY((room.height - 2 * rim) / picture.height);
  }
  return track.addChild(std::move(bar));
}

void CreateMultiTextByFather(engine::Node& father, std::optional<std::vector<std::unique_ptr<engine::Node>>> nodes,
                             std::optional<bool> clean) {
  // Cleaning comes before the check for nodes, so a call with clean set and no nodes simply
  // empties the father.
  if (clean.value_or(false)) father.removeAllChildren();
  if (!nodes) return;
  const float n = static_cast<float>(nodes->size());
  const float height = father.getContentSize().height;
  float i = 1;
  for (auto& node : *nodes) {
    if (node) {
      node->setAnchorPoint(kLeftMiddle);
      // The height is split into equal rows, the first node in the top one, each centred in its
      // row. Three nodes in a height of 90 stand at y 75, 45 and 15.
      node->setPosition(0, (n - i + 0.5f) / n * height);
      father.addChild(std::move(node));
    }
    // Counted for null entries too, so a null leaves its row blank instead of moving the later
    // nodes up.
    ++i;
  }
}

std::unique_ptr<engine::Layer> CreateMultiTextLine(std::vector<std::unique_ptr<engine::Node>> nodes) {
  auto layer = std::make_unique<engine::Layer>();
  layer->setAnchorPoint(kCentreAnchor);
  float x = 0;
  for (auto& node : nodes) {
    // Unlike in CreateMultiTextByFather, a null entry takes no room: the next node closes up to
    // the previous one.
    if (!node) continue;
    node->setAnchorPoint(kLeftMiddle);
    node->setPosition(x, 50);
    x += widthInParent(*node);
    layer->addChild(std::move(node));
  }
  // The width is known only after the loop. Because the layer is anchored at its centre, a
  // caller's position refers to the middle of the finished line, and the y of 50 above is the
  // middle of this height.
  layer->setContentSize({x, 100});
  return layer;
}

void CreateRichtextByFather(engine::Node& father, std::vector<RichTextItem>* items, std::optional<bool> clean,
                            std::optional<bool> scroll) {
  if (clean.value_or(false)) father.removeAllChildren();
  if (!items) return;
  const Size fs = father.getContentSize();
  auto rich = std::make_unique<engine::RichText>();
  rich->setLayoutDeferred(true);  // laid out once, with every item in
  rich->setFixedSize({fs.width - 10, fs.height});
  rich->setAnchorPoint(kCentreAnchor);
  rich->setPosition(Pos(fs));
  for (auto& item : *items) {
    // An item without a size stands for a line break and its text is not used. A missing colour is
    // filled in as white in the caller's own list, which is changed by this.
    if (item.size) {
      if (!item.color) item.color = COLOR_WHITE;
      rich->pushText(item.str, sizeOf(*item.size), *item.color, 255, DefaultFontName);
    } else {
      rich->pushLineBreak();
    }
  }
  // Must follow the last push and precede the height query, since the choice between fixed and
  // scrolling text depends on the complete layout.
  rich->setLayoutDeferred(false);
  const float textHeight = rich->getLaidOutSize().height;
  if (scroll.value_or(false) || fs.height < textHeight) {
    auto container = std::make_unique<engine::Layer>();
    container->setContentSize({fs.width, textHeight});
    // Puts the top of the text box at the top of the container. With a father 200 high and text
    // 500 high, the box is centred at y 400 and so reaches 500; the offset of 200 - 500 = -300
    // then opens the view at the first line. Text shorter than the father gives a positive offset
    // and also starts at the top.
    rich->setPosition(fs.width / 2, textHeight - fs.height / 2);
    container->addChild(std::move(rich));
    CreateScrollViewByFather(father, std::move(container), Vec2(0, fs.height - textHeight));
  } else {
    father.addChild(std::move(rich), 2);
  }
}

engine::ScrollView* CreateScrollViewByFather(engine::Node& father, std::unique_ptr<engine::Node> container,
                                             Vec2 offset, std::optional<engine::ScrollView::Direction> direction,
                                             engine::ScrollView::ScrollHandler onScroll,
                                             std::optional<bool> keepChildren) {
  // With keepChildren absent the father is emptied first, so the scroll view replaces whatever it
  // held. Raw pointers to those children must not be used afterwards.
  if (!keepChildren) father.removeAllChildren();
  auto view = std::make_unique<engine::ScrollView>(father.getContentSize());
  view->setAnchorPoint({0, 0});
  view->setPosition(0, 0);
  view->setDirection(direction.value_or(engine::ScrollView::Direction::Vertical));
  view->setClippingToBounds(true);
  view->setBounceable(true);
  view->setContainer(std::move(container));
  // Set after the container, which is what the offset moves, and without animation. The scroll
  // handler is installed later, so it does not hear of this initial placement.
  view->setContentOffset(offset, false);
  if (onScroll) view->setOnScroll(std::move(onScroll));
  return father.addChild(std::move(view));
}

engine::Rect CommonScrollViewRect(const engine::ScrollView& scrollView) {
  // Taking the position as the rectangle's origin relies on the view being anchored at its lower
  // left corner, as CreateScrollViewByFather does. Without a parent the position already counts as
  // world coordinates.
  Vec2 world = scrollView.getPosition();
  if (const engine::Node* parent = scrollView.getParent()) world = parent->convertToWorldSpace(world);
  return {world, scrollView.getViewSize()};
}

void CommonMoveLabelUnderBtn(engine::Node& button, engine::Node& label, std::optional<int> z) {
  engine::Node* parent = label.getParent();
  if (!parent) return;
  // The place on screen is worked out while the label still hangs under its old parent; once
  // detached, its position could no longer be converted through that parent.
  Vec2 world = parent->convertToWorldSpace(label.getPosition());
  Vec2 local = button.convertToNodeSpace(world);
  // Ownership passes to this pointer, so the label stays alive between the two parents and the
  // caller's reference remains valid.
  std::unique_ptr<engine::Node> moved = label.detachFromParent();
  if (!moved) return;
  moved->setPosition(local);
  if (z) {
    button.addChild(std::move(moved), *z);
  } else {
    button.addChild(std::move(moved));
  }
}

engine::Sprite* setActTitle(engine::Node& father, const std::string& frame) {
  // In this edition no title is shown: the call returns null and leaves the father's children as
  // they are, so callers must allow for a null result.
  if (uiBuildLanguage() == "TW") return nullptr;
  // Removing the previous title first keeps repeated calls from stacking sprites on each other.
  father.removeChildByTag(kActTitleTag);
  auto sprite = std::make_unique<engine::Sprite>(frame);
  sprite->setAnchorPoint(kLeftMiddle);
  // A father of 640 by 200 puts the left middle of the title at (32, 150).
  sprite->setPosition(Pos(father.getContentSize(), 0.05, 0.75));
  return father.addChild(std::move(sprite), 0, kActTitleTag);
}

void GaiEffect(engine::Node* node) {
  if (!node) return;
  // The enlarged scale is set before the node is shown, so it first appears large and then shrinks
  // within 0.1 s. It ends at scale 1 whatever scale it had before.
  node->setScale(1.3f);
  node->setVisible(true);
  node->runAction(engine::scaleTo(0.1f, 1.0f));
}

// ---- Touch and visibility ----

engine::ListenerId SetTouchEventForLayer(engine::Node& layer, LayerTouchHandler onEnded) {
  engine::TouchHandlers h;
  engine::Node* self = &layer;  // the listener goes with the layer, so it never outlives it
  // The touch is brought into the layer's own coordinates, so moving or scaling the layer needs no
  // new listener. Edges count as inside, and a hidden ancestor switches the layer off even when
  // its own flag is still visible.
  h.hits = [self](Vec2 world) {
    Vec2 p = self->convertToNodeSpace(world);
    Size s = self->getContentSize();
    return p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height && getVisibleRecur(self);
  };
  h.began = [hits = h.hits](const engine::Touch& t) { return hits(t.getLocation()); };
  // The position is not tested again at the end: a touch that began inside reaches the handler
  // even if the finger has left the layer. A handler that cares can ask getIsTouchInLayer.
  h.ended = [fn = std::move(onEnded)](const engine::Touch& t) {
    if (fn) fn(t);
  };
  // The touch is kept from listeners behind this one, even when the handler itself is empty.
  h.swallow = true;
  return engine::director().events().addTouchListener(&layer, std::move(h));
}

// Walks up to the root and stops at the first hidden node. A null node counts as visible, and so
// does a detached one whose own chain is visible.
bool getVisibleRecur(const engine::Node* node) {
  for (const engine::Node* n = node; n; n = n->getParent())
    if (!n->isVisible()) return false;
  return true;
}

bool getIsTouchInLayer(const engine::Node& layer, const engine::Touch& touch) {
  Vec2 p = layer.convertToNodeSpace(touch.getLocation());
  Size s = layer.getContentSize();
  if (p.x < 0 || p.y < 0 || p.x > s.width || p.y > s.height) return false;
  if (!getVisibleRecur(&layer)) return false;
  // A layer inside a clipped area can lie under the touch and yet be scrolled out of view, so when
  // a visible rectangle is given the touch must fall in it too. Both are in world coordinates.
  if (auto visible = engine::visibleRectFor(&layer)) return visible->contains(touch.getLocation());
  return true;
}

bool TouchSwallow(const engine::Touch&) { return true; }

void removeSelf(engine::Node* node) {
  // A node without a parent is left to whoever holds it. Otherwise the parent gives up its
  // ownership here, so the pointer must not be used after the call.
  if (node && node->getParent()) node->removeFromParent();
}

void HideSelf(engine::Node* node) {
  if (node) node->setVisible(false);
}

void VisivleTrueSelf(engine::Node* node) {
  if (node) node->setVisible(true);
}

// ---- Item factories ----

std::unique_ptr<engine::Node> CreateBagItem() { return fromFactory(&UiFactories::bagItem, "BagItem"); }
std::unique_ptr<engine::Node> CreateMasterFilterItem() {
  return fromFactory(&UiFactories::masterFilterItem, "MasterFilterItem");
}
std::unique_ptr<engine::Node> CreateLoginRegionItem() {
  return fromFactory(&UiFactories::loginRegionItem, "LoginRegionItem");
}

int equipGradeOf(const nlohmann::json& record) {
  if (!record.is_object()) return 1;
  auto extra = record.find("extra");
  if (extra == record.end() || !extra->is_object()) return 1;
  // The grade is one more than the number of keys in extra: two keys give grade 3, an empty object
  // grade 1. A missing extra or one of another kind, such as an array, also gives 1.
  return 1 + static_cast<int>(extra->size());
}

std::unique_ptr<engine::Layer> CreateEquipByInfo(const nlohmann::json& record, std::optional<Vec2> position,
                                                 std::optional<float> scale) {
  auto layer = std::make_unique<engine::Layer>();
  layer->setContentSize({BAG_ITEM_SIZE, BAG_ITEM_SIZE});
  layer->setAnchorPoint(kCentreAnchor);
  if (position) layer->setPosition(*position);
  if (scale) layer->setScale(*scale);
  // A record that is not an object still yields a layer of the normal size, so a grid keeps its
  // spacing around an empty cell.
  if (!record.is_object()) return layer;

  const Vec2 centre = Pos(layer->getContentSize());
  const nlohmann::json propId = record.value("prop_id", nlohmann::json());
  // Only a numeric id contributes to the frame name, as in 7 giving prop_7.png.
  const std::string idText = propId.is_number() ? numberText(propId.get<double>()) : std::string();
  layer->addChild(CreateCommonSprite("prop_" + idText + ".png", centre));
  layer->addChild(CreateCommonSprite(frameIconForQuality(equipGradeOf(record)), centre));

  auto strengthen = record.find("strengthen");
  if (strengthen != record.end() && strengthen->is_number() && strengthen->get<double>() > 0) {
    // Anchored at its right edge, so longer numbers grow to the left and keep ending at x 78.
    layer->addChild(CreateCommonLabel("+" + numberText(strengthen->get<double>()), Vec2(78, 70), FontSize1,
                                      std::nullopt, Vec2(1, 0.5f)));
  }

  // The static row's level: the record's cached row, else the game data's prop table.
  const nlohmann::json* row = nullptr;
  // The row is borrowed, either from the record or from the game data, and is used only within
  // this call. A cached object wins even if it has no level; then the label reads just Lv.
  auto cached = record.find("sData");
  if (cached != record.end() && cached->is_object()) {
    row = &*cached;
  } else if (UiContext* ctx = currentUiContext(); ctx && ctx->gameData && !propId.is_null()) {
    row = ctx->gameData->getPropDataTable(propId);
  }
  std::string level;
  if (row && row->contains("level") && (*row)["level"].is_number()) level = numberText((*row)["level"].get<double>());
  layer->addChild(CreateCommonLabel("Lv" + level, Vec2(50, 0), FontSize1));

  UiContext* ctx = currentUiContext();
  auto slots = record.find("slots");
  if (slots != record.end() && slots->is_number() && slots->get<double>() > 0) {
    auto gems = std::make_unique<engine::Layer>();
    gems->setContentSize({0, 0});
    gems->setAnchorPoint(kCentreAnchor);
    gems->setPosition(50, 10);
    // The local pointer is emptied by the move, so the hook below works through the one addChild
    // returns. The row has no extent of its own, so its children are placed around the point (50,
    // 10).
    engine::Layer* gemRow = layer->addChild(std::move(gems));
    if (ctx && ctx->equipIcon.setEquipStone) {
      ctx->equipIcon.setEquipStone(*gemRow, *slots, record.value("stone", nlohmann::json()));
    }
  }
  // Runs last, when the icon, frame, labels and gem row are already children of the layer. The
  // hook is optional, like the one for the gems.
  if (ctx && ctx->equipIcon.setEquipMasterEffect) ctx->equipIcon.setEquipMasterEffect(*layer, record, true);
  return layer;
}

// ---- Item-choice boards ----

std::unique_ptr<engine::Layer> createEquipPopupBoard(int kind) {
  auto root = boardRoot();

  // Added at z -1, below the veil and the board, and without a touch handler; the tag lets a
  // caller attach one.
  auto blocker = CreateLayer(CommonSize, std::nullopt, Vec2(320, 480));
  root->addChild(std::move(blocker), -1, kBoardBlockerTag);
  root->addChild(boardVeil());

  auto board = CreateLayer(POPUP_SIZE_BIG, std::nullopt, Vec2(320, 490));
  board->addChild(boardBackground(POPUP_SIZE_BIG, "board_big.png"), 0, kBoardBackgroundTag);
  board->addChild(CommonCreateScale9Backgroud({510, 700}, Pos(POPUP_SIZE_BIG, 0.5, 0.505)));
  board->addChild(boardTitle(uiTitleText("title_equipchoose"), uiTitleConfigs().pop_big_configs));
  // An empty layer lying within the 510 by 700 panel; callers find it by tag and fill it.
  board->addChild(CreateLayer({500, 680}, std::nullopt, Vec2(280, 426)), 0, kBoardFilterTag);
  // Kind 2 gets the OK button with its own picture, every other value the close button. Both use
  // the same place and tag, so a caller installs its handler the same way.
  const bool close = kind != 2;
  board->addChild(CreateCommonButton(close ? "Event_btn_01.png" : "Event_btn_04.png", kBoardButtonPos,
                                     kBoardButtonSize, {},
                                     ButtonTitle{uiText(close ? "button_close" : "button_ok"), FontSize3}),
                  0, kBoardButtonTag);
  root->addChild(std::move(board), 0, kBoardTag);
  return root;
}

std::unique_ptr<engine::Layer> createMiddleEquipPopupBoard(std::optional<std::string> titleKey) {
  auto root = boardRoot();

  // Over the inner panel only: the veil above it still covers the whole screen.
  root->addChild(CreateLayer({504, 528}, std::nullopt, Vec2(320, 480)), -1, kBoardBlockerTag);
  root->addChild(boardVeil());

  auto board = CreateLayer(POPUP_SIZE_MID, std::nullopt, Vec2(320, 480));
  board->addChild(boardBackground(POPUP_SIZE_MID, "board_middle.png"), 0, kBoardBackgroundTag);
  board->addChild(CommonCreateScale9Backgroud({504, 528}, Pos(POPUP_SIZE_MID, 0.5, 0.505)));
  // Without a key no title node exists, so a lookup by kBoardTitleTag can find nothing.
  if (titleKey) {
    board->addChild(boardTitle(uiTitleText(*titleKey), uiTitleConfigs().pop_mid_configs), 0, kBoardTitleTag);
  }
  // Same size and centre as the inner panel above, so content placed here lines up with it; change
  // the two together.
  board->addChild(CreateLayer({504, 528}, std::nullopt, Pos(POPUP_SIZE_MID, 0.5, 0.505)), 0, kBoardFilterTag);
  board->addChild(CreateCommonButton("Event_btn_01.png", kBoardButtonPos, kBoardButtonSize, {},
                                     ButtonTitle{uiText("button_close"), FontSize4}),
                  0, kBoardButtonTag);
  // A second way to close, with a tag of its own; like the lower button it does nothing until a
  // caller sets its handler.
  board->addChild(CreateCommonButton("icon_close.png", Vec2(516, 624), {50, 50}), 0, kBoardCloseTag);
  root->addChild(std::move(board), 0, kBoardTag);
  return root;
}

// ---- Decorations ----

void AddCloudForBackground(engine::Node& background) {
  engine::SpriteFrameCache::instance().loadSheet("MainFrame");  // the cloud's sheet
  const float bw = background.getContentSize().width;
  auto* cloud1 = background.addChild(CreateCommonSprite("pic_bigcloud.png", Vec2(bw, 0)));
  auto* cloud2 = background.addChild(CreateCommonSprite("pic_bigcloud.png", Vec2(bw, 0)));
  // cloudLoop counts on the lower left anchor: at x equal to the background width the whole cloud
  // is then outside the right edge.
  cloud1->setAnchorPoint({0, 0});
  cloud2->setAnchorPoint({0, 0});
  // A cloud crosses in 20 s: ten steps a second move it by a few pixels each.
  cloud1->setAmbientRate(10);
  cloud2->setAmbientRate(10);
  const float cw = cloud1->getContentSize().width;
  if (cw <= 0) return;  // a cloud without width has no speed and stays where it is
  // A cloud covers its own width in 20 s, so cw / speed below is 20 s for any width. By then the
  // first cloud has just come fully into view and the second follows directly behind its tail.
  const float speed = cw / 20;
  cloud1->runAction(engine::repeatForever(cloudLoop(bw, cw, speed)));
  // The second cloud joins a cloud's own crossing time later; its timer goes with it.
  cloud2->scheduleOnce(
      [cloud2, bw, cw, speed] { cloud2->runAction(engine::repeatForever(cloudLoop(bw, cw, speed))); }, cw / speed);
}

void addSideRect() {
  engine::Scene* scene = engine::director().getRunningScene();
  // Without a running scene nothing is added. With one, each call adds a further pair, so it is
  // meant once per scene.
  if (!scene) return;
  auto top = CreateCommonSprite("pic_updownboard.png", Vec2(320, 960));
  top->setAnchorPoint({0.5f, 0});
  scene->addChild(std::move(top), 1000);
  auto bottom = CreateCommonSprite("pic_updownboard.png", Vec2(320, 0));
  bottom->setAnchorPoint({0.5f, 0});
  // Mirrored about its lower edge, so the strip extends downwards from y 0, just as the top one
  // extends upwards from 960. Both stay outside the area between, and z 1000 puts them above
  // children with a lower order.
  bottom->setScaleY(-1);
  scene->addChild(std::move(bottom), 1000);
}
