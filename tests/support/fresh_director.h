#pragma once
// The director as a screen test starts from: the fake clock in charge, a reset director (no scene, timers or
// listeners left by an earlier test), the 640x960 canvas as the window and no renderer.
#include "engine/scene/clock.h"
#include "engine/scene/director.h"

namespace testing_support {

inline void freshDirector(engine::Clock& clock) {
  engine::setClock(&clock);
  engine::director().reset();
  engine::director().setWindowSize(640, 960);
  engine::director().setRenderer(nullptr);
}

}  // namespace testing_support
