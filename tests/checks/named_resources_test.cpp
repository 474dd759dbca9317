// Every sound, bitmap font and sprite sheet that the client names is shipped under resources/ and loads. The names
// are read from the code where it names each kind (and from the layout files' bitmap labels), so a name added
// without its file fails here instead of as a silent game, a number in the system font or a sheet logged as "not
// found" at every start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/layout/resources.h"
#include "engine/platform/audio.h"
#include "engine/render/sprite_frames.h"
#include "engine/scene/log.h"
#include "engine/widgets/label.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { Sound, Font, Sheet };

// Where the code names a resource of each kind. `list` patterns capture a stretch of code whose every string
// literal is a name (an initialiser, the list a loop walks); the others capture the name itself.
struct NamePattern {
  Kind kind;
  const char* pattern;
  bool list;
};

const NamePattern kPatterns[] = {
    {Kind::Sound, R"re("(sound/[^"]+)")re", false},
    // The font as the constructor's last argument, after a first argument without a string literal of its own.
    {Kind::Font, R"re(BitmapLabel>\([^;"()]*(?:\([^;"()]*\))?[^;"()]*,\s*"([^"]+)"\s*\))re", false},
    {Kind::Font, R"re(\b\w*Fonts\s*(?:\[\s*\])?\s*=\s*\{([^}]*)\})re", true},
    {Kind::Sheet, R"re(\bloadSheet\(\s*"([^"]+)")re", false},
    // A constant or field named for sheets, initialised with one name or a list of them.
    {Kind::Sheet, R"re(\b\w*[sS]heets?\s*(?:\[\s*\])?\s*=\s*(\{[^}]*\}|"[^"]*")\s*;)re", true},
    {Kind::Sheet, R"re(for\s*\(\s*const char\s*\*\s*sheet\s*:\s*\{([^}]*)\})re", true},
};

using Names = std::map<std::string, std::string>;  // name -> a file that names it

std::string withoutLineComments(const std::string& text) {
  static const std::regex comment(R"re((^|\s)//[^\n]*)re");
  return std::regex_replace(text, comment, "$1");
}

std::map<Kind, Names> namesInCode() {
  std::map<Kind, Names> found;
  static const std::regex literal(R"re("([^"]*)")re");
  const fs::path src = testing_support::sourceDir();
  for (const char* folder : {"src", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(entry.path());
      const std::string text = withoutLineComments({std::istreambuf_iterator<char>(in), {}});
      const std::string file = fs::relative(entry.path(), src).string();
      for (const NamePattern& p : kPatterns) {
        const std::regex re(p.pattern);
        for (auto m = std::sregex_iterator(text.begin(), text.end(), re); m != std::sregex_iterator(); ++m) {
          const std::string captured = (*m)[1].str();
          if (!p.list) {
            found[p.kind].emplace(captured, file);
            continue;
          }
          for (auto l = std::sregex_iterator(captured.begin(), captured.end(), literal); l != std::sregex_iterator();
               ++l)
            found[p.kind].emplace((*l)[1].str(), file);
        }
      }
    }
  }
  return found;
}

// The fonts of the layout files' bitmap labels.
Names fontsInLayouts() {
  Names fonts;
  const fs::path layouts = testing_support::sourceDir() / "resources" / "layouts";
  for (const auto& entry : fs::recursive_directory_iterator(layouts)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
      if (j.is_object() && j.value("type", "") == "BitmapLabel" && !j.value("font", "").empty())
        fonts.emplace(j.value("font", ""), entry.path().filename().string());
      if (j.is_structured())
        for (const auto& child : j) walk(child);
    };
    walk(doc);
  }
  return fonts;
}

class NamedResources : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setResourceRoot((testing_support::sourceDir() / "resources").string());
    engine::SpriteFrameCache::instance().clear();
    engine::clearBitmapFonts();
    found = namesInCode();
    for (const auto& [font, file] : fontsInLayouts()) found[Kind::Font].emplace(font, file);
  }
  void TearDown() override {
    engine::SpriteFrameCache::instance().clear();
    engine::clearBitmapFonts();
    engine::setResourceRoot("");
  }
  // The scan must see the names it is known to find, so that a pattern gone stale cannot pass by finding nothing.
  void expectFound(Kind kind, const std::vector<std::string>& known) {
    for (const auto& name : known) EXPECT_TRUE(found[kind].count(name)) << name << " was not found in the code";
  }
  std::map<Kind, Names> found;
};

TEST_F(NamedResources, EverySoundTheCodeNamesIsShippedAndDecodes) {
  expectFound(Kind::Sound, {"sound/bgm.mp3", "sound/buy_succeed.mp3", "sound/lvlUp.mp3"});
  engine::Audio audio;
  ASSERT_TRUE(audio.open()) << "the tests run with SDL_AUDIODRIVER=dummy, which opens";
  std::vector<std::string> complaints;
  engine::setLogSink([&complaints](const std::string& line) {
    if (line.rfind("audio:", 0) == 0) complaints.push_back(line);
  });
  for (const auto& [sound, file] : found[Kind::Sound]) {
    SCOPED_TRACE(sound + " (named in " + file + ")");
    EXPECT_TRUE(fs::is_regular_file(fs::path(engine::resourceRoot()) / sound));
    // Music streams and effects decode alike; each is tried both ways, as the client may play it either way.
    audio.preloadMusic(sound);
    audio.preloadEffect(sound);
  }
  engine::setLogSink({});
  audio.shutdown();
  EXPECT_TRUE(complaints.empty()) << complaints.front();
}

TEST_F(NamedResources, EveryBitmapFontTheCodeNamesIsShippedAndLoads) {
  expectFound(Kind::Font, {"hurtnumber", "critnumber", "hpnumber", "spnumber", "countdown_number", "demo_digits"});
  for (const auto& [font, file] : found[Kind::Font]) {
    const auto loaded = engine::loadBitmapFont(font);
    EXPECT_TRUE(loaded && !loaded->glyphs.empty()) << font << " (named in " << file << ")";
  }
}

TEST_F(NamedResources, EverySpriteSheetTheCodeNamesIsShippedAndLoads) {
  expectFound(Kind::Sheet, {"Effect", "AssetsUpdata", "LevelupEffect", "CompanionGrowth", "MainFrame", "ItemIcon"});
  for (const auto& [sheet, file] : found[Kind::Sheet])
    EXPECT_TRUE(engine::SpriteFrameCache::instance().loadSheet(sheet)) << sheet << " (named in " << file << ")";
  EXPECT_TRUE(engine::SpriteFrameCache::instance().reportMissingSheets().empty());
}

}  // namespace
