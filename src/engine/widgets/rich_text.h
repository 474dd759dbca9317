#pragma once
// RichText: a run of elements laid out in lines: text runs (font size, colour, opacity), line breaks, sprite
// frames and custom nodes. Lines wrap at the wrap width; the laid-out size is the widest line by the sum of the
// line heights. With a fixed size the node keeps that size (lines wrap at its width) and the text runs down from
// its top edge. Elements in one line stand on a common bottom edge.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/label.h"
#include "engine/scene/node.h"

namespace engine {

class RichText : public Node {
 public:
  RichText();

  // An outline (the label's 1 px one) goes round every piece that the run wraps into.
  void pushText(std::string text, float fontSize, Color3 color = kWhite, uint8_t opacity = 255,
                std::string fontName = kDefaultFontName, std::optional<Color4> outline = std::nullopt);
  void pushLineBreak();
  void pushImage(const std::string& frameName, Color3 color = kWhite, uint8_t opacity = 255);
  void pushCustomNode(std::unique_ptr<Node> node);
  void clearElements();
  size_t getElementCount() const { return elements_.size(); }

  // 0: no wrapping (unless the size is fixed).
  void setWrapWidth(float width);
  float getWrapWidth() const { return wrap_; }
  void setFixedSize(Size size);
  bool hasFixedSize() const { return fixed_; }
  Size getLaidOutSize() const { return laidOut_; }
  int getLineCount() const { return lineCount_; }
  // How many times the elements were laid out: a caller that pushes a long text should lay it out once, since
  // each pass rebuilds every piece.
  int getLayoutPasses() const { return layoutPasses_; }

  // Lays the elements out again (done after every change; public for callers that changed a custom node).
  void formatText();
  // While deferred, changes are not laid out; ending it lays the elements out once. For a caller that pushes
  // many elements in a row.
  void setLayoutDeferred(bool deferred);

 private:
  bool deferred_ = false;
  struct Element {
    enum class Kind { Text, LineBreak, Image, Custom } kind = Kind::Text;
    std::string text;  // text, or the frame name of an image
    FontSpec font;
    Color3 color = kWhite;
    uint8_t opacity = 255;
    std::optional<Color4> outline;
    std::unique_ptr<Node> pending;  // a custom node not yet placed
    Node* placed = nullptr;         // a custom node in the holder
  };
  std::vector<Element> elements_;
  Node* holder_ = nullptr;
  float wrap_ = 0;
  bool fixed_ = false;
  Size laidOut_;
  int lineCount_ = 0;
  int layoutPasses_ = 0;
};

}  // namespace engine
