#pragma once
// Prop stacks of a player document's bag as the client keeps them: its bag lists the stacks of one prop by
// instance id descending, takes a spend from its first stack on and puts a gain into its first stack, so the
// stand-in spends and gains in the same order and the two documents stay alike.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace devserver {

// The document's `bag_prop` list (made empty when missing).
nlohmann::json& bagProps(nlohmann::json& document);
// The stacks of a prop in the client's order.
std::vector<nlohmann::json*> stacksOf(nlohmann::json& document, int propId);
double heldAcross(nlohmann::json& document, int propId);
// Takes n from the stacks of a prop in the client's order; emptied stacks leave. The caller checked heldAcross.
void spendAcross(nlohmann::json& document, int propId, double n);
// A gain into the client's first stack of the prop, or a new stack; the RewardItem of the reply.
nlohmann::json gainInto(nlohmann::json& document, int propId, double amount, int64_t& nextItemId);

}  // namespace devserver
