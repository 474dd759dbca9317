/*
 * Splits the given colour into node colour and opacity, and fills the content rectangle with the
 * displayed colour when drawn.
 */
#include "engine/widgets/color_layer.h"

#include "engine/render/renderer.h"

namespace engine {

ColorLayer::ColorLayer(Color4 color, Size size) {
  setColor({color.r, color.g, color.b});
  setOpacity(color.a);
  setContentSize(size);
}

void ColorLayer::draw(Renderer& r, const Affine& world, Color4 displayed) {
  r.fillRect(Rect({0, 0}, getContentSize()), world, displayed);
}

}  // namespace engine
