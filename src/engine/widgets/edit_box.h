#pragma once
// EditBox: a single-line text field on a nine-slice background, with a placeholder shown while empty, a font
// size, a maximum length (in characters), a return-key kind and an enabled flag. A tap focuses it; on the
// desktop the app loop feeds the focused box the keyboard's text, backspace and return.
#include <functional>
#include <string>
#include <string_view>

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
  void setPlaceholder(std::string text) {
    placeholder_ = std::move(text);
    changed();
  }
  const std::string& getPlaceholder() const { return placeholder_; }
  void setPlaceholderColor(Color3 c) {
    placeholderColor_ = c;
    changed();
  }
  void setFontSize(float size) {
    font_.size = size;
    changed();
  }
  float getFontSize() const { return font_.size; }
  void setFontColor(Color3 c) {
    fontColor_ = c;
    changed();
  }
  Color3 getFontColor() const { return fontColor_; }
  // 0: no limit. The length is counted in letters, or by the measure when one is set (a field where a wide
  // letter counts two); typing past it keeps what fits.
  void setMaxLength(int chars);
  int getMaxLength() const { return maxLength_; }
  using LengthMeasure = std::function<int(std::string_view utf8)>;
  void setLengthMeasure(LengthMeasure measure);
  void setReturnType(ReturnType t) { returnType_ = t; }
  ReturnType getReturnType() const { return returnType_; }
  void setBackground(const std::string& frameName) {
    background_ = frameName;
    changed();
  }
  void setInsets(Insets i) {
    insets_ = i;
    changed();
  }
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
  // The longest start of text that the length limit allows.
  std::string fitted(const std::string& text) const;

  std::string text_;
  std::string placeholder_;
  Color3 placeholderColor_{150, 150, 150};
  Color3 fontColor_ = kWhite;
  FontSpec font_{kDefaultFontName, 24};
  int maxLength_ = 0;
  LengthMeasure measure_;
  ReturnType returnType_ = ReturnType::Default;
  std::string background_;
  Insets insets_;
  EventHandler onEvent_;
  ListenerId listener_ = 0;
  std::shared_ptr<TextBlock> block_;
  TextKey blockKey_;
};

}  // namespace engine
