#include "ui/toolkit/common_note.h"

#include <algorithm>
#include <memory>

#include "core/data/constants.h"
#include "engine/scene/actions.h"
#include "engine/widgets/color_layer.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

using engine::Vec2;

namespace {

constexpr float kNoteWrapWidth = 600;
constexpr float kNoteBandPadding = 14;
constexpr engine::Color4 kNoteBand{16, 12, 24, 185};
constexpr float kSettleSeconds = 0.1f;
constexpr float kStandSeconds = 2.5f;
constexpr float kFadeSeconds = 1.2f;
constexpr double kRiseShare = 0.6;
constexpr double kGoneCap = 320;
constexpr double kKeepInView = 280;

struct NoteTarget {
  UiContext* ctx = nullptr;
  engine::Layer* layer = nullptr;
};

NoteTarget noteTarget() {
  UiContext* ctx = currentUiContext();
  if (!ctx) return {};
  return {ctx, ctx->roots.NOTE_LAYER.get()};
}

std::optional<engine::Color3> colourFor(const NoteColours& colours, size_t k) {
  if (!colours.isList) return colours.single;
  if (k < colours.perNote.size()) return colours.perNote[k];
  return std::nullopt;
}

// The removal step of a note: its share of the stack is counted as gone, and the last note to go puts the stack
// and the note layer back to the start.
void noteGone(FloatingNoteStack& stack, engine::Layer& layer, engine::Label* label, double height) {
  stack.goneHeight += kRiseShare * height;
  std::erase_if(stack.notesOnScreen, [label](const engine::WeakHandle<engine::Label>& h) {
    return !h.alive() || h.get() == label;
  });
  label->removeFromParent();
  if (stack.notesOnScreen.empty()) {
    const double half = uiWinSize().height / 2;
    layer.setPositionY(static_cast<float>(half));
    stack.top = half;
    stack.layerY = half;
    stack.goneHeight = 0;
  }
}

void showOne(const std::string& text, std::optional<engine::Color3> colour, const std::function<void()>& callback) {
  NoteTarget target = noteTarget();
  if (!target.layer) return;
  FloatingNoteStack& stack = target.ctx->notes;
  const engine::Size win = uiWinSize();
  const double H = win.height;
  const double S = uiCommonScale();
  if (!stack.top) stack.top = H / 2;
  if (!stack.layerY) stack.layerY = H / 2;

  auto label = CreateCommonLabel(text, std::nullopt, FontSize3);
  // A box 600 wide with an open height: the lines wrap at 600 and centre inside it.
  label->setDimensions({kNoteWrapWidth, 0});
  label->setAlignment(engine::HAlign::Center, engine::VAlign::Center);
  label->setAnchorPoint({0.5f, 1.0f});
  const double h = label->getContentSize().height;
  // A dark band behind the text: a note floats over whatever the screen shows, text included, and would
  // otherwise mix with it. The band is the label's child, so it moves, fades and goes with the note.
  const engine::Size lines = label->getMeasuredSize();
  const engine::Size band(std::min(kNoteWrapWidth, lines.width + 2 * kNoteBandPadding), static_cast<float>(h) + 8);
  auto backing = std::make_unique<engine::ColorLayer>(kNoteBand, band);
  backing->setName("noteBand");
  backing->setPosition((kNoteWrapWidth - band.width) / 2, -4);
  label->addChild(std::move(backing), -1);

  stack.top = *stack.top - h;
  stack.layerY = *stack.layerY + kRiseShare * h + std::min(stack.goneHeight, kGoneCap);
  if (H - *stack.top - *stack.layerY > kKeepInView * S) stack.layerY = H - *stack.top - kKeepInView * S;
  stack.goneHeight = 0;

  std::erase_if(stack.notesOnScreen, [](const engine::WeakHandle<engine::Label>& n) { return !n.alive(); });
  const bool others = !stack.notesOnScreen.empty();
  label->setColor(colour.value_or(COLOR_WHITE));
  const Vec2 place(win.width / 2, static_cast<float>(*stack.top));
  // With other notes showing, the new one starts its own height lower and rises into its place.
  label->setPosition(others ? place - Vec2(0, static_cast<float>(h)) : place);
  engine::Label* raw = target.layer->addChild(std::move(label));
  stack.notesOnScreen.emplace_back(raw);

  UiContext* ctx = target.ctx;
  engine::LifetimeToken ctxAlive = ctx->token();
  engine::Layer* layer = target.layer;
  std::vector<engine::FiniteActionPtr> steps;
  if (callback) steps.push_back(engine::callFunc(callback));
  if (others) {
    steps.push_back(engine::moveBy(kSettleSeconds, Vec2(0, static_cast<float>(h))));
  } else {
    steps.push_back(engine::delayTime(kSettleSeconds));
  }
  steps.push_back(engine::delayTime(kStandSeconds));
  steps.push_back(engine::fadeOut(kFadeSeconds));
  // The label's own action runs only while the label, and so the note layer above it, exists.
  steps.push_back(engine::callFunc([ctx, ctxAlive, layer, raw, h] {
    if (ctxAlive.alive()) {
      noteGone(ctx->notes, *layer, raw, h);
    } else {
      raw->removeFromParent();
    }
  }));
  raw->runAction(engine::sequence(std::move(steps)));

  target.layer->setPositionY(static_cast<float>(*stack.layerY));
}

void showSeries(const std::vector<std::optional<std::string>>& texts, const NoteColours& colours,
                const std::function<void()>& callback, double interval) {
  NoteTarget target = noteTarget();
  if (!target.layer) return;
  auto fired = std::make_shared<size_t>(0);
  auto list = std::make_shared<std::vector<std::optional<std::string>>>(
      texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(std::min(texts.size(), kNoteSeriesMost)));
  for (size_t i = 0; i < list->size(); ++i) {
    // The k-th step to fire shows the k-th text, whatever order equal delays fire in.
    auto step = [fired, list, colours, callback] {
      size_t k = (*fired)++;
      if (k < list->size() && (*list)[k]) showOne(*(*list)[k], colourFor(colours, k), callback);
    };
    target.layer->runAction(engine::sequence(engine::delayTime(static_cast<float>(static_cast<double>(i) * interval)),
                                             engine::callFunc(step)));
  }
}

}  // namespace

void CommonNote(const std::string& text, NoteColours colour, std::function<void()> callback,
                std::optional<double>) {
  showOne(text, colourFor(colour, 0), callback);
}

void CommonNote(const char* text, NoteColours colour, std::function<void()> callback, std::optional<double> interval) {
  if (!text) return;
  CommonNote(std::string(text), std::move(colour), std::move(callback), interval);
}

void CommonNote(const std::vector<std::string>& texts, NoteColours colour, std::function<void()> callback,
                std::optional<double> interval) {
  std::vector<std::optional<std::string>> list(texts.begin(), texts.end());
  showSeries(list, colour, callback, interval.value_or(kNoteSeriesInterval));
}

void CommonNote(const nlohmann::json& text, NoteColours colour, std::function<void()> callback,
                std::optional<double> interval) {
  if (text.is_string()) {
    CommonNote(text.get<std::string>(), std::move(colour), std::move(callback), interval);
  } else if (text.is_array()) {
    std::vector<std::optional<std::string>> list;
    for (const auto& t : text) {
      if (list.size() >= kNoteSeriesMost) break;
      list.push_back(t.is_string() ? std::optional(t.get<std::string>()) : std::nullopt);
    }
    showSeries(list, colour, callback, interval.value_or(kNoteSeriesInterval));
  }
}

void CommonTodayLimit() { CommonNote(uiText("CD_countIsNotEnough")); }

void CommonCouponNeed() {
  CreateSmallPopupWithPay("prompt", CreateCommonLabel(uiText("CD_couponIsNotEnough_7"), std::nullopt, FontSize3,
                                                      std::nullopt, std::nullopt, engine::Size(460, 100),
                                                      engine::HAlign::Center, engine::VAlign::Center));
}
