#include <cstdio>
#include <string>

#include "engine/app_loop.h"
#include "engine/demo_screen.h"
#include "engine/director.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = engine::parseAppOptions(argc, argv, &error);
  if (!options) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr, "%s", engine::appUsage().c_str());
    return error.empty() ? 0 : 2;
  }
  engine::AppLoop app(*options);
  if (!app.init()) return 1;
  // Until the game's start-up is wired in, the program shows the engine's demo screen.
  return app.run([] { engine::director().runScene(engine::createDemoScene()); });
}
