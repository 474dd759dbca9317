#pragma once
// A screen object that lives exactly as long as its node tree: the root node owns it, so a row of a list or a
// popup taken off its layer takes its handlers' owner with it, and no handler outlives its screen.
#include <memory>
#include <utility>

#include "engine/scene/node.h"

template <typename Owner>
class OwnedRoot final : public engine::Node {
 public:
  explicit OwnedRoot(std::unique_ptr<Owner> owner) : owner_(std::move(owner)) {}
  Owner& owner() { return *owner_; }

 private:
  std::unique_ptr<Owner> owner_;
};
