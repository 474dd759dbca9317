// The layering rule of src/: a file includes its own layer or one below it, never one above. The layers, lowest
// first, are the engine, the native part and the subsystems in their build order, including those not built
// yet, so the rule holds for a new subsystem from its first file. app/ wires everything together and may
// include anything; src/ never includes app/, the stand-in servers or the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 12> kLayers = {"engine", "native", "core",      "ui",       "login", "items",
                                                      "battle", "companions", "workshop", "guild", "shops", "events"};
// Top folders of the repository that are no layer: nothing under src/ may reach into them.
constexpr std::array<std::string_view, 6> kOutside = {"app", "devserver", "tests", "bench", "tools", "fuzz"};

std::optional<size_t> layerRank(std::string_view folder) {
  auto it = std::find(kLayers.begin(), kLayers.end(), folder);
  if (it == kLayers.end()) return std::nullopt;
  return static_cast<size_t>(it - kLayers.begin());
}

std::string firstPart(const fs::path& p) { return p.empty() ? std::string() : p.begin()->string(); }

// Every quoted include of `file` (under `src`) that reaches a layer above the file's own or a folder outside the
// layers, one line each ("core/x.h:3 includes login/y.h (login is above core)"). Angle-bracket includes are
// system and library headers and are not looked at. An include that names no top folder is read relative to
// the including file, as the compiler does.
std::vector<std::string> violationsOf(const fs::path& src, const fs::path& file) {
  std::vector<std::string> out;
  const fs::path rel = fs::relative(file, src);
  const std::string own = firstPart(rel);
  const std::optional<size_t> ownRank = layerRank(own);
  if (!ownRank) {
    out.push_back(rel.generic_string() + " lies in " + own + "/, which is no layer");
    return out;
  }
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    fs::path target = m[1].str();
    std::string top = firstPart(target);
    if (!layerRank(top) && std::find(kOutside.begin(), kOutside.end(), top) == kOutside.end()) {
      // Relative to the including file: the folder it lands in decides.
      if (!fs::exists(file.parent_path() / target)) continue;  // a library's own header
      target = fs::relative((file.parent_path() / target).lexically_normal(), src);
      top = firstPart(target);
    }
    const std::string where = rel.generic_string() + ":" + std::to_string(number) + " includes " +
                              m[1].str();
    if (const auto rank = layerRank(top)) {
      if (*rank > *ownRank) out.push_back(where + " (" + top + " is above " + own + ")");
    } else {
      out.push_back(where + " (" + top + "/ is outside the layers)");
    }
  }
  return out;
}

std::vector<std::string> violationsUnder(const fs::path& src) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc") continue;
    auto found = violationsOf(src, entry.path());
    out.insert(out.end(), found.begin(), found.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += "\n  " + l;
  return text;
}

TEST(Layering, NoFileOfTheSourceTreeIncludesALayerAboveItsOwn) {
  const fs::path src = testing_support::sourceDir() / "src";
  ASSERT_TRUE(fs::is_directory(src / "engine")) << src;
  const auto found = violationsUnder(src);
  EXPECT_TRUE(found.empty()) << "a lower layer reaches a higher one only through a seam that the higher one fills:"
                             << joined(found);
}

// The check itself, on a small tree of its own: one file with one include per case.
class LayeringCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("layering_check_" + std::to_string(::getpid()));
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  }
  fs::path root;
};

TEST_F(LayeringCheck, FindsEveryIncludeOfAHigherLayerAndNothingElse) {
  struct Case {
    const char* file;
    const char* line;
    bool violation;
  };
  const Case cases[] = {
      {"engine/scene/node.h", "#include \"engine/render/renderer.h\"", false},
      {"engine/scene/node.h", "#include \"native/native_part.h\"", true},
      {"native/helper.h", "#include \"engine/scene/node.h\"", false},
      {"native/helper.h", "#include \"core/run.h\"", true},
      {"core/net/http_send.cpp", "#include \"ui/toolkit/popup_kit.h\"", true},
      {"ui/frame/main_frame.cpp", "#include \"core/run.h\"", false},
      {"ui/frame/main_frame.cpp", "  #  include \"login/home/home_layer.h\"", true},
      {"login/home/home_layer.cpp", "#include \"ui/frame/main_frame.h\"", false},
      {"login/home/home_layer.cpp", "#include \"items/bag/bag_layer.h\"", true},
      // Subsystems not built yet keep their order among themselves.
      {"battle/view/battle_view.cpp", "#include \"items/bag/bag_layer.h\"", false},
      {"battle/view/battle_view.cpp", "#include \"companions/page/page.h\"", true},
      {"shops/store/store.cpp", "#include \"events/act/act.h\"", true},
      {"events/act/act.cpp", "#include \"shops/store/store.h\"", false},
      // Nothing in src/ reaches the program, the stand-in servers or the tests.
      {"login/road/login_layer.cpp", "#include \"app/options.h\"", true},
      {"core/net/http_send.cpp", "#include \"devserver/dev_servers.h\"", true},
      // A relative include counts where it lands.
      {"login/road/login_layer.cpp", "#include \"road_state.h\"", false},
      {"core/net/http_send.cpp", "#include \"../../login/road/road_state.h\"", true},
      // Library headers, system headers and commented-out lines are not looked at.
      {"core/net/chat.cpp", "#include \"msgpack.hpp\"", false},
      {"core/net/chat.cpp", "#include <login/road/road_state.h>", false},
      {"core/net/chat.cpp", "// #include \"login/road/road_state.h\"", false},
  };
  write("src/login/road/road_state.h", "#pragma once\n");
  for (const Case& c : cases) {
    const fs::path file = root / "src" / c.file;
    write("src/" + std::string(c.file), std::string("#pragma once\n") + c.line + "\n");
    const auto found = violationsOf(root / "src", file);
    EXPECT_EQ(found.size(), c.violation ? 1u : 0u) << c.file << ": " << c.line << joined(found);
    if (!found.empty()) {
      EXPECT_NE(found[0].find(":2 includes"), std::string::npos) << found[0];
    }
    fs::remove(file);
  }
}

TEST_F(LayeringCheck, AFolderOfSrcThatIsNoLayerIsReported) {
  write("src/engine/scene/node.h", "#pragma once\n");
  write("src/helpers/strings.h", "#pragma once\n");
  EXPECT_EQ(violationsUnder(root / "src"),
            std::vector<std::string>{"helpers/strings.h lies in helpers/, which is no layer"});
}

}  // namespace
