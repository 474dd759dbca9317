/*
 * Spends and gains amounts of one prop across its stacks, with stacksOf giving the order that both
 * follow. Its pointers go into the bag list itself, so they must not be used once a stack has been
 * added or removed.
 */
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

double heldAcross(json& document, int propId) {
  double sum = 0;
  for (const json* s : stacksOf(document, propId)) sum += num(*s, "amount");
  return sum;
}

void spendAcross(json& document, int propId, double n) {
  // With 3 in stack 9 and 5 in stack 4, spending 5 empties stack 9 and leaves 3 in stack 4.
  for (json* s : stacksOf(document, propId)) {
    if (n <= 0) break;
    const double take = std::min(n, num(*s, "amount"));
    n -= take;
    (*s)["amount"] = num(*s, "amount") - take;
  }
  json& bag = bagProps(document);
  // Erasing waits until the loop above is done with its pointers, as it moves the records behind
  // the erased one.
  for (auto it = bag.begin(); it != bag.end();) {
    if (inum(*it, "prop_id") == propId && num(*it, "amount") <= 0) {
      it = bag.erase(it);
    } else {
      ++it;
    }
  }
}

json gainInto(json& document, int propId, double amount, int64_t& nextItemId) {
  const std::vector<json*> stacks = stacksOf(document, propId);
  if (stacks.empty()) return gainProp(document, propId, amount, nextItemId);
  json& top = *stacks.front();
  top["amount"] = num(top, "amount") + amount;
  // obj is the whole stack after the gain, while num is only what was added.
  return {{"prop_id", propId}, {"num", amount}, {"obj", top}};
}

}  // namespace devserver
