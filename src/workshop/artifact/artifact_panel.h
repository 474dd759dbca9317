#pragma once
// The parts the feed and the transfer screens draw alike: the silver line (need and held, red when short) and
// the list of bonus lines, stacked from the top of their holder.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/net/reply.h"
#include "core/run_view.h"
#include "engine/scene/node.h"
#include "engine/widgets/label.h"
#include "items/icon/bag_item.h"

class UserInfo;

namespace artifact {

// The line "<need> cost (<held> silver)", red when the cost exceeds the silver, else white.
void drawCostLine(const RunView& view, engine::Label* line, double cost);
// Replaces the holder's children by one red label of size 22 per line, from its top down.
void drawBonusList(engine::Node* holder, const std::vector<std::string>& lines);
// A new item icon of that tag and display type, centred in its holder (null without a holder).
BagItem* iconIn(engine::Node* holder, int tag, int type, bool touch);
// The static level of a record's prop (0 without a static row).
double staticLevel(const RunView& view, const nlohmann::json& record);
// The silver a feed or transfer reply charged (`gold`): taken from the player and, when it differs from the cost
// the screen computed, shown beside it ("<computed> <charged>"). A reply that reports no charge takes nothing and
// shows nothing.
void chargeReported(UserInfo& info, const Reply& reply, double computedCost);

}  // namespace artifact
