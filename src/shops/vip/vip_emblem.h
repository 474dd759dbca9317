#pragma once
// The VIP badge with its level's number written on it: the VIP popup's progress header and the VIP benefit rows
// draw the one badge, so a level reads alike wherever it is shown.
#include <memory>

#include "engine/scene/node.h"
#include "engine/scene/types.h"

// The badge (vip.png, from the Shop sheet) centred at `at`, the number in its middle.
std::unique_ptr<engine::Node> vipEmblem(double level, engine::Vec2 at);
