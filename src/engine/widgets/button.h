#pragma once
// Control: a node a layout can wire to a handler; it remembers the screen (layout owner) it belongs to, so a
// handler that receives the pressed control can get back to its screen.
// Button: a nine-slice background and a title per state (normal, highlighted, disabled), an enabled flag and a
// touch-up-inside handler that receives the button. It swallows the touches it claims unless told not to, and
// ignores touches outside an optional world rectangle and outside the visible part of an enclosing scroll view
// (to which it hands its touches on, so a drag over it scrolls the list and does not press it).
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/event_dispatcher.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/scale9_sprite.h"
#include "engine/render/text_render.h"

namespace engine {

class LayoutOwner;

class Control : public Node {
 public:
  void setOwner(LayoutOwner* owner, LifetimeToken alive) {
    owner_ = owner;
    ownerAlive_ = std::move(alive);
  }
  // Null when none was set or the owner is gone.
  LayoutOwner* owner() const { return ownerAlive_ ? owner_ : nullptr; }
  template <typename T>
  T* ownerAs() const {
    return dynamic_cast<T*>(owner());
  }
  // The handler name a layout gave the control (for messages and tests).
  void setHandlerName(std::string n) { handlerName_ = std::move(n); }
  const std::string& getHandlerName() const { return handlerName_; }

  virtual void setEnabled(bool on) { enabled_ = on; }
  bool isEnabled() const { return enabled_; }

 private:
  LayoutOwner* owner_ = nullptr;
  LifetimeToken ownerAlive_;
  std::string handlerName_;
  bool enabled_ = true;
};

class Button : public Control {
 public:
  enum class State { Normal = 0, Highlighted = 1, Disabled = 2 };
  using Handler = std::function<void(Button& sender)>;

  Button();
  // Background frame for every state, at the preferred size (the frame's own size when zero).
  Button(const std::string& frameName, Size preferredSize, Insets insets = Insets());

  void setBackground(State s, const std::string& frameName);
  std::string getBackgroundFrameName(State s) const;
  void setInsets(Insets insets) {
    insets_ = insets;
    changed();
  }
  void setPreferredSize(Size s);
  Size getPreferredSize() const { return getContentSize(); }

  // Highlighted and disabled fall back to the normal title when they have none.
  void setTitle(State s, std::string title);
  const std::string& getTitle(State s = State::Normal) const;
  void setTitleColor(State s, Color3 c);
  Color3 getTitleColor(State s) const;
  void setTitleFontSize(float size) {
    font_.size = size;
    changed();
  }
  float getTitleFontSize() const { return font_.size; }
  void setTitleFontName(std::string name) {
    font_.name = std::move(name);
    changed();
  }
  void setTitleOutline(std::optional<Color4> c) {
    outline_ = c;
    changed();
  }

  void setEnabled(bool on) override;
  State getState() const;
  bool isHighlighted() const { return highlighted_; }
  void setOnTouchUpInside(Handler h) { onUp_ = std::move(h); }
  bool hasHandler() const { return static_cast<bool>(onUp_); }
  void setSwallowTouches(bool on);
  bool isSwallowTouches() const { return swallow_; }
  // Touches outside this world rectangle are ignored (list rows pass their scroll view's visible rectangle).
  void setTouchClipRect(std::optional<Rect> world) { clip_ = world; }
  std::optional<Rect> getTouchClipRect() const { return clip_; }
  // Whether a new touch at this world point would press the button.
  bool acceptsTouchAt(Vec2 world) const;
  // Calls the handler as a tap would (tests, keyboard shortcuts); false when disabled or without handler.
  bool activate();

  void onEnter() override;
  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  bool inside(Vec2 world) const;
  void registerListener();
  bool began(const Touch& t);
  void moved(const Touch& t);
  void ended(const Touch& t);
  void cancelled(const Touch& t);

  struct StateLook {
    std::string frame;
    std::string title;
    std::optional<Color3> titleColor;
    bool hasTitle = false;
  };
  std::array<StateLook, 3> looks_;
  Insets insets_;
  FontSpec font_{"DejaVuSans", 24};
  std::optional<Color4> outline_;
  Handler onUp_;
  bool swallow_ = true;
  bool highlighted_ = false;
  bool dragCancelled_ = false;
  std::optional<Rect> clip_;
  ListenerId listener_ = 0;
  std::shared_ptr<TextBlock> titleBlock_;
  TextKey titleKey_;
};

}  // namespace engine
