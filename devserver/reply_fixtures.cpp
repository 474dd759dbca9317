#include "devserver/reply_fixtures.h"

#include <fstream>
#include <sstream>

namespace devserver {

using nlohmann::json;

namespace {

bool isWord(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool isInterfaceName(std::string_view interfaceName) {
  size_t slash = interfaceName.find('/');
  if (slash == std::string_view::npos) return false;
  return isWord(interfaceName.substr(0, slash)) && isWord(interfaceName.substr(slash + 1));
}

ReplyFixtures::ReplyFixtures(std::string directory) : directory_(std::move(directory)) {}

std::optional<json> ReplyFixtures::load(std::string_view relativeName) const {
  // Only names of the checked "area/verb" form reach the file system, so no request can read outside the folder.
  if (!isInterfaceName(relativeName)) return std::nullopt;
  std::ifstream in(directory_ + "/" + std::string(relativeName) + ".json", std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  json value = json::parse(text.str(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

json ReplyFixtures::reply(std::string_view interfaceName) const {
  auto loaded = load(interfaceName);
  if (!loaded && isInterfaceName(interfaceName)) {
    // A file that exists but does not decode is a mistake in the fixtures; say so instead of answering success.
    std::ifstream probe(directory_ + "/" + std::string(interfaceName) + ".json");
    if (probe) return {{"ret", kBrokenFixture}, {"msg", "fixture is not a JSON object"}, {"data", json::object()}};
  }
  json reply = loaded.value_or(json::object());
  if (!reply.is_object()) {
    return {{"ret", kBrokenFixture}, {"msg", "fixture is not a JSON object"}, {"data", json::object()}};
  }
  if (!reply.contains("ret")) reply["ret"] = 0;
  if (!reply.contains("msg")) reply["msg"] = "ok";
  if (!reply.contains("data")) reply["data"] = json::object();
  return reply;
}

}  // namespace devserver
