// The layering rule of src/: a file includes its own layer or one below it, never one above. The layers, lowest
// first, are the engine, the native part and the subsystems in their build order, including those not built
// yet, so the rule holds for a new subsystem from its first file. app/ wires everything together and may
// include anything; src/ never includes app/, the stand-in servers or the tests.
//
// Within one folder the components (a header and the source of the same name) include each other without a
// circle, so a screen group reads from the bottom up: shared state, then the screens that use it, then the one
// that holds them. The circles that stood when the rule came are listed; each may shrink or go, none may grow,
// and a new one fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <map>
#include <regex>
#include <set>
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

// One quoted include: its line, the name as written and the file it names, relative to `src`.
struct Include {
  int line = 0;
  std::string written;
  fs::path target;
};

// Every quoted include of `file` (under `src`). Angle-bracket includes are system and library headers and are not
// looked at; nor is a quoted one that names no top folder and no file next to the includer (a library's own
// header). An include that names no top folder is read relative to the including file, as the compiler does.
std::vector<Include> includesOf(const fs::path& src, const fs::path& file) {
  std::vector<Include> out;
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    fs::path target = m[1].str();
    const std::string top = firstPart(target);
    if (!layerRank(top) && std::find(kOutside.begin(), kOutside.end(), top) == kOutside.end()) {
      if (!fs::exists(file.parent_path() / target)) continue;
      target = fs::relative((file.parent_path() / target).lexically_normal(), src);
    }
    out.push_back({number, m[1].str(), target});
  }
  return out;
}

// Every quoted include of `file` (under `src`) that reaches a layer above the file's own or a folder outside the
// layers, one line each ("core/x.h:3 includes login/y.h (login is above core)").
std::vector<std::string> violationsOf(const fs::path& src, const fs::path& file) {
  std::vector<std::string> out;
  const fs::path rel = fs::relative(file, src);
  const std::string own = firstPart(rel);
  const std::optional<size_t> ownRank = layerRank(own);
  if (!ownRank) {
    out.push_back(rel.generic_string() + " lies in " + own + "/, which is no layer");
    return out;
  }
  for (const Include& inc : includesOf(src, file)) {
    const std::string top = firstPart(inc.target);
    const std::string where = rel.generic_string() + ":" + std::to_string(inc.line) + " includes " + inc.written;
    if (const auto rank = layerRank(top)) {
      if (*rank > *ownRank) out.push_back(where + " (" + top + " is above " + own + ")");
    } else {
      out.push_back(where + " (" + top + "/ is outside the layers)");
    }
  }
  return out;
}

bool isSourceFile(const fs::path& p) {
  const auto ext = p.extension();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

std::vector<std::string> violationsUnder(const fs::path& src) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !isSourceFile(entry.path())) continue;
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

// ---- circles within a folder

using Circle = std::vector<std::string>;  // components by path under src/ without extension, sorted

// The include graph among the components of each folder: a component reaches another of its own folder when its
// header or its source includes the other's header.
std::map<std::string, std::set<std::string>> folderGraphUnder(const fs::path& src) {
  std::map<std::string, std::set<std::string>> graph;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file() || !isSourceFile(entry.path())) continue;
    const fs::path unit = fs::relative(entry.path(), src).replace_extension();
    std::set<std::string>& reaches = graph[unit.generic_string()];
    for (const Include& inc : includesOf(src, entry.path())) {
      const fs::path other = fs::path(inc.target).replace_extension();
      if (other.parent_path() == unit.parent_path() && other != unit) reaches.insert(other.generic_string());
    }
  }
  return graph;
}

// Every circle of the graph: its strongly connected parts of two or more components (Tarjan's walk), sorted.
std::vector<Circle> circlesOf(const std::map<std::string, std::set<std::string>>& graph) {
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<Circle> out;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    auto it = graph.find(v);
    if (it != graph.end()) {
      for (const std::string& w : it->second) {
        if (!graph.count(w)) continue;  // a header of no file here
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (onStack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    }
    if (low[v] != index[v]) return;
    Circle part;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      part.push_back(w);
    } while (w != v);
    if (part.size() < 2) return;
    std::sort(part.begin(), part.end());
    out.push_back(std::move(part));
  };
  for (const auto& [v, reaches] : graph)
    if (!index.count(v)) visit(v);
  std::sort(out.begin(), out.end());
  return out;
}

// The circles found that lie within no allowed one, one line each.
std::vector<std::string> newCircles(const std::vector<Circle>& found, const std::vector<Circle>& allowed) {
  std::vector<std::string> out;
  for (const Circle& c : found) {
    const bool within = std::any_of(allowed.begin(), allowed.end(), [&](const Circle& a) {
      return std::includes(a.begin(), a.end(), c.begin(), c.end());
    });
    if (within) continue;
    std::string line;
    for (const std::string& unit : c) line += (line.empty() ? "" : " <-> ") + unit;
    out.push_back(line);
  }
  return out;
}

// The circles that stood when the rule came, each to be broken in its own time (sorted within each).
const std::vector<Circle> kStandingCircles = {
    {"core/net/http_request", "core/net/reply"},
    {"engine/net/msgpack_codec", "engine/net/server_data"},
    {"engine/scene/actions", "engine/scene/director", "engine/scene/event_dispatcher", "engine/scene/node",
     "engine/scene/scheduler"},
    {"login/home/home_layer", "login/home/player_detail", "login/home/profile_popup", "login/home/quest_gift_popup"},
    {"native/desktop_assets_update", "native/desktop_helper", "native/desktop_platform", "native/native_part"},
    {"ui/toolkit/popup_kit", "ui/toolkit/widget_builders"},
};

TEST(Layering, NoNewIncludeCircleWithinAFolder) {
  const fs::path src = testing_support::sourceDir() / "src";
  ASSERT_TRUE(fs::is_directory(src / "engine")) << src;
  const auto found = newCircles(circlesOf(folderGraphUnder(src)), kStandingCircles);
  EXPECT_TRUE(found.empty()) << "the components of one folder include each other in a circle; move what they share "
                                "into a component both include:"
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

TEST_F(LayeringCheck, FindsEveryCircleWithinAFolderAndNoneAcrossFolders) {
  // Each case: the files of a small tree with their includes, and the circles the check must find there.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<Circle> circles;
  };
  const Case cases[] = {
      {"a chain is no circle",
       {{"login/road/a.h", "#include \"login/road/b.h\""}, {"login/road/b.h", "#include \"login/road/c.h\""},
        {"login/road/c.h", ""}},
       {}},
      {"two sources that include each other's header",
       {{"login/road/a.h", ""}, {"login/road/a.cpp", "#include \"login/road/b.h\""},
        {"login/road/b.h", ""}, {"login/road/b.cpp", "#include \"login/road/a.h\""}},
       {{"login/road/a", "login/road/b"}}},
      {"a header that includes its own source's header is no circle",
       {{"login/road/a.h", ""}, {"login/road/a.cpp", "#include \"login/road/a.h\""}},
       {}},
      {"a relative include counts",
       {{"ui/frame/a.cpp", "#include \"b.h\""}, {"ui/frame/b.h", ""}, {"ui/frame/b.cpp", "#include \"a.h\""},
        {"ui/frame/a.h", ""}},
       {{"ui/frame/a", "ui/frame/b"}}},
      {"three around, and one beside them",
       {{"core/net/a.cpp", "#include \"core/net/b.h\""}, {"core/net/b.cpp", "#include \"core/net/c.h\""},
        {"core/net/c.cpp", "#include \"core/net/a.h\"\n#include \"core/net/d.h\""},
        {"core/net/a.h", ""}, {"core/net/b.h", ""}, {"core/net/c.h", ""}, {"core/net/d.h", ""}},
       {{"core/net/a", "core/net/b", "core/net/c"}}},
      {"a circle through two folders is another rule's",
       {{"login/home/a.cpp", "#include \"login/road/b.h\""}, {"login/road/b.cpp", "#include \"login/home/a.h\""},
        {"login/home/a.h", ""}, {"login/road/b.h", ""}},
       {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(root);
    for (const auto& [path, text] : c.files) write("src/" + path, "#pragma once\n" + text + "\n");
    EXPECT_EQ(circlesOf(folderGraphUnder(root / "src")), c.circles) << c.name;
  }
}

TEST(LayeringCircles, OnlyACircleWithinNoStandingOneIsNew) {
  const std::vector<Circle> standing = {{"x/a", "x/b", "x/c"}};
  EXPECT_TRUE(newCircles({{"x/a", "x/b", "x/c"}}, standing).empty());
  EXPECT_TRUE(newCircles({{"x/a", "x/c"}}, standing).empty());  // shrunk
  EXPECT_EQ(newCircles({{"x/a", "x/b", "x/c", "x/d"}}, standing),
            std::vector<std::string>{"x/a <-> x/b <-> x/c <-> x/d"});  // grown
  EXPECT_EQ(newCircles({{"y/a", "y/b"}}, standing), std::vector<std::string>{"y/a <-> y/b"});
}

}  // namespace
