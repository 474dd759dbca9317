#include "devserver/bag_stacks.h"

#include <algorithm>

#include "devserver/game_service.h"
#include "devserver/player_document.h"

namespace devserver {

using nlohmann::json;

json& bagProps(json& document) {
  json& l = document["bag_prop"];
  if (!l.is_array()) l = json::array();
  return l;
}

std::vector<json*> stacksOf(json& document, int propId) {
  std::vector<json*> out;
  for (json& s : bagProps(document))
    if (inum(s, "prop_id") == propId) out.push_back(&s);
  std::stable_sort(out.begin(), out.end(), [](const json* a, const json* b) { return num(*a, "id") > num(*b, "id"); });
  return out;
}

void spendAcross(json& document, int propId, double n) {
  for (json* s : stacksOf(document, propId)) {
    if (n <= 0) break;
    const double take = std::min(n, num(*s, "amount"));
    n -= take;
    (*s)["amount"] = num(*s, "amount") - take;
  }
  json& bag = bagProps(document);
  for (auto it = bag.begin(); it != bag.end();) {
    if (inum(*it, "prop_id") == propId && num(*it, "amount") <= 0) {
      it = bag.erase(it);
    } else {
      ++it;
    }
  }
}

void sortBagLikeClient(json& document) {
  const auto it = document.find("bag_prop");
  if (it == document.end() || !it->is_array()) return;
  json& bag = *it;
  std::stable_sort(bag.begin(), bag.end(), [](const json& a, const json& b) {
    if (inum(a, "prop_id") != inum(b, "prop_id")) return inum(a, "prop_id") > inum(b, "prop_id");
    return num(a, "id") > num(b, "id");
  });
}

}  // namespace devserver
