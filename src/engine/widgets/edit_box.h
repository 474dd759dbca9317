#pragma once
// EditBox: a single-line text field on a nine-slice background, with a placeholder shown while empty, a font
// size, a maximum length (in characters), a return-key kind and an enabled flag. A tap focuses it; on the
// desktop the app loop feeds the focused box the keyboard's text, backspace and return.
#include <functional>
#include <string>

#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

namespace engine {

class EditBox : public Control {
 public:
  enum class ReturnType { Default, Done, Send, Search, Go, Next };
  enum class Event { Began, Changed, Ended, Return };
  using EventHandler = std::function<void(EditBox& sender, Event e)>;

  EditBox();
  EditBox(Size size, const std::string& backgroundFrame, Insets insets = Insets());

  void setText(std::string text);  // cut to the maximum length
  const std::string& getText() const { return text_; }
  void setPlaceholder(std::string text) { placeholder_ = std::move(text); }
  const std::string& getPlaceholder() const { return placeholder_; }
  void setPlaceholderColor(Color3 c) { placeholderColor_ = c; }
  void setFontSize(float size) { font_.size = size; }
  float getFontSize() const { return font_.size; }
  void setFontColor(Color3 c) { fontColor_ = c; }
  Color3 getFontColor() const { return fontColor_; }
  // 0: no limit.
  void setMaxLength(int chars);
  int getMaxLength() const { return maxLength_; }
  void setReturnType(ReturnType t) { returnType_ = t; }
  ReturnType getReturnType() const { return returnType_; }
  void setBackground(const std::string& frameName) { background_ = frameName; }
  void setInsets(Insets i) { insets_ = i; }
  void setOnEvent(EventHandler h) { onEvent_ = std::move(h); }

  void setEnabled(bool on) override;
  // Keyboard focus (one box at a time).
  void focus();
  void blur();
  bool isFocused() const;
  static EditBox* focused();

  // Keyboard input for the focused box.
  void insertText(const std::string& utf8);
  void deleteBackward();
  // The return key: the Return event, then the box loses focus.
  void submit();

  void onEnter() override;
  void onExit() override;
  void cleanup() override;
  void draw(Renderer& r, const Affine& world, Color4 displayed) override;

 private:
  void emit(Event e);
  void registerListener();

  std::string text_;
  std::string placeholder_;
  Color3 placeholderColor_{150, 150, 150};
  Color3 fontColor_ = kWhite;
  FontSpec font_{kDefaultFontName, 24};
  int maxLength_ = 0;
  ReturnType returnType_ = ReturnType::Default;
  std::string background_;
  Insets insets_;
  EventHandler onEvent_;
  ListenerId listener_ = 0;
  std::shared_ptr<TextBlock> block_;
  TextKey blockKey_;
};

}  // namespace engine
