// Every frame name has one owner among the sprite sheets of resources/sheets. The frame cache keeps one picture per
// name and the sheet loaded last wins, so two sheets naming the same frame make a screen's look depend on which
// screen ran before it. A standing exception is a frame that two sheets must both carry; the check holds it to
// pictures that agree to the pixel, so whichever sheet wins, the screen looks the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct SharedFrame {
  const char* frame;
  std::set<std::string> sheets;
  const char* why;
};

// The update screen empties the frame cache and loads only its own sheet, so it carries the login sheet's loading
// bar (drawn by the login sheet's own generator) beside the login sheet.
// The popup kit's red button is drawn alike on the kit's sheet, which the update screen's popups have alone, and on
// the tasks sheet, which the item, task and raid screens draw it from without the kit's sheet.
const std::vector<SharedFrame> kStandingExceptions = {
    {"Event_btn_01.png", {"Popup", "Tasks"}, "the kit's sheet and the screens' sheet both draw the red button"},
    {"Event_btn_04.png", {"MainFrame", "Popup"}, "the kit's popups come up on the update screen too"},
    {"pic_enterloading01.png", {"AssetsUpdata", "Login"}, "the update screen loads only its own sheet"},
    {"pic_enterloading02.png", {"AssetsUpdata", "Login"}, "the update screen loads only its own sheet"},
};

struct SheetFile {
  fs::path image;
  json frames;
};

std::map<std::string, SheetFile> readSheets() {
  std::map<std::string, SheetFile> sheets;
  const fs::path dir = testing_support::sourceDir() / "resources" / "sheets";
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".json" || entry.path().stem() == "placeholders") continue;
    std::ifstream in(entry.path());
    json doc = json::parse(in, nullptr, false);
    EXPECT_TRUE(doc.is_object() && doc.contains("frames") && doc["frames"].is_object()) << entry.path();
    if (!doc.is_object() || !doc.contains("frames")) continue;
    sheets[entry.path().stem().string()] = {dir / doc.value("image", std::string()), doc["frames"]};
  }
  return sheets;
}

engine::Image decodeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return engine::decodeImage(bytes).value_or(engine::Image{});
}

std::vector<engine::Color4> framePixels(const engine::Image& image, const json& rect) {
  std::vector<engine::Color4> pixels;
  const int x0 = rect.value("x", 0), y0 = rect.value("y", 0), w = rect.value("w", 0), h = rect.value("h", 0);
  if (x0 < 0 || y0 < 0 || x0 + w > image.width || y0 + h > image.height) return pixels;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) pixels.push_back(image.pixel(x, y));
  return pixels;
}

}  // namespace

TEST(SheetFrames, NoTwoSheetsNameTheSameFrameOutsideTheStandingExceptions) {
  std::map<std::string, std::set<std::string>> owners;
  for (const auto& [sheet, file] : readSheets())
    for (const auto& [frame, rect] : file.frames.items()) owners[frame].insert(sheet);
  ASSERT_FALSE(owners.empty());

  std::map<std::string, std::set<std::string>> allowed;
  for (const SharedFrame& shared : kStandingExceptions) allowed[shared.frame] = shared.sheets;
  for (const auto& [frame, sheets] : owners) {
    if (sheets.size() < 2) continue;
    std::string names;
    for (const std::string& sheet : sheets) names += " " + sheet;
    EXPECT_EQ(allowed.count(frame) ? allowed[frame] : std::set<std::string>{}, sheets)
        << frame << " is named by the sheets" << names;
  }
  // An exception whose clash has gone is taken off the list.
  for (const SharedFrame& shared : kStandingExceptions) EXPECT_EQ(owners[shared.frame], shared.sheets) << shared.frame;
}

TEST(SheetFrames, AFrameTwoSheetsMustCarryIsTheSamePictureInBoth) {
  const auto sheets = readSheets();
  for (const SharedFrame& shared : kStandingExceptions) {
    std::vector<std::vector<engine::Color4>> pictures;
    for (const std::string& sheet : shared.sheets) {
      auto it = sheets.find(sheet);
      ASSERT_NE(it, sheets.end()) << sheet;
      ASSERT_TRUE(it->second.frames.contains(shared.frame)) << sheet << " " << shared.frame;
      const engine::Image image = decodeFile(it->second.image);
      ASSERT_FALSE(image.empty()) << it->second.image;
      pictures.push_back(framePixels(image, it->second.frames[shared.frame]));
      ASSERT_FALSE(pictures.back().empty()) << sheet << " " << shared.frame << " lies outside its image";
    }
    for (const auto& picture : pictures) EXPECT_TRUE(picture == pictures.front()) << shared.frame << ": " << shared.why;
  }
}

// The equipment tab and the player detail show a sect's figure on its backdrop "bodybg_<sect>.png" where the figure
// goes without its particle effects; both load the login road's sheet for the figures' pictures, so the backdrops
// are its frames, not placeholder panels.
TEST(SheetFrames, TheSectBackdropsAreFramesOfTheSheetTheFigureScreensLoad) {
  const auto sheets = readSheets();
  auto login = sheets.find("Login");
  ASSERT_NE(login, sheets.end());
  const engine::Image image = decodeFile(login->second.image);
  ASSERT_FALSE(image.empty());
  for (int sect = 1; sect <= 3; ++sect) {
    const std::string frame = "bodybg_" + std::to_string(sect) + ".png";
    ASSERT_TRUE(login->second.frames.contains(frame)) << frame;
    EXPECT_FALSE(framePixels(image, login->second.frames[frame]).empty()) << frame << " lies outside its image";
  }
}
