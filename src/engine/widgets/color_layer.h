#pragma once
// A layer filled with one colour; its opacity is the colour's alpha (both cascade like any node's).
#include "engine/scene/node.h"

namespace engine {

class ColorLayer : public Layer {
 public:
  explicit ColorLayer(Color4 color = {0, 0, 0, 0}, Size size = {640, 960});
  void draw(Renderer& r, const Affine& world, Color4 displayed) override;
};

}  // namespace engine
