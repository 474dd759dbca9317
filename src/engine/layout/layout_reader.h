#pragma once
// Layout files: resources/layouts/<name>.json (sub-folders allowed) in our own format, documented in
// docs/layouts.md. The reader builds the node tree, binds every named node into an owner, looks each control's
// handler up by name in a callback table, gives list rows their fixed cell size and hands back a timeline
// player for the layout's named timelines.
//
// Two styles of owner:
//  - tables: a NodeTable receives the named nodes, a separate CallbackTable holds the handlers;
//  - instance: the screen derives from LayoutOwner, which is both, binds members by name (bindMember) and
//    handler methods by name (bindHandler); every control's owner() then leads back to the screen.
// Load errors (the file is missing or malformed, a node kind is unknown, a handler the table lacks, a name used
// twice, a bound member the layout lacks or of another kind, a timeline naming a node the layout lacks) throw
// LayoutError naming the file and the name; nothing is bound into the owner then.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/layout/timeline_player.h"

namespace engine {

class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The handler of a control: receives the control that fired.
using ControlHandler = std::function<void(Node& sender)>;

class NodeTable {
 public:
  virtual ~NodeTable() = default;
  // The named nodes of the layouts loaded into this table; null when absent.
  Node* node(const std::string& name) const;
  template <typename T>
  T* nodeAs(const std::string& name) const {
    return dynamic_cast<T*>(node(name));
  }
  const std::map<std::string, Node*>& nodes() const { return nodes_; }
  // Instance style: `slot` is filled when a layout names a node so; the node must be a T.
  template <typename T>
  void bindMember(const std::string& name, T*& slot) {
    T** where = &slot;
    members_[name] = Member{[where](Node* n) {
                              T* t = dynamic_cast<T*>(n);
                              if (t) *where = t;
                              return t != nullptr;
                            },
                            [](Node* n) { return dynamic_cast<T*>(n) != nullptr; }};
  }
  bool hasMember(const std::string& name) const { return members_.count(name) != 0; }
  // Forgets the bound nodes (member pointers keep their values).
  void clearNodes() { nodes_.clear(); }

  // The reader's side: an empty string when `node` can be bound under `name`, else why not.
  std::string checkBind(const std::string& name, Node* node) const;
  void bind(const std::string& name, Node* node);
  // Members this table binds that none of `names` provides.
  std::vector<std::string> membersMissingFrom(const std::vector<std::string>& names) const;

 private:
  struct Member {
    std::function<bool(Node*)> assign;
    std::function<bool(Node*)> fits;
  };
  std::map<std::string, Node*> nodes_;
  std::map<std::string, Member> members_;
};

class CallbackTable {
 public:
  virtual ~CallbackTable() = default;
  void addHandler(const std::string& name, ControlHandler h) { handlers_[name] = std::move(h); }
  bool hasHandler(const std::string& name) const { return handlers_.count(name) != 0; }
  const ControlHandler* findHandler(const std::string& name) const;

 private:
  std::map<std::string, ControlHandler> handlers_;
};

class LayoutOwner : public NodeTable, public CallbackTable {
 public:
  LayoutOwner() = default;
  ~LayoutOwner() override { lifetime_.end(); }
  LayoutOwner(const LayoutOwner&) = delete;
  LayoutOwner& operator=(const LayoutOwner&) = delete;

  // A handler method of the screen: `name` calls (screen.*method)(sender) for as long as the screen lives.
  template <typename S>
  void bindHandler(const std::string& name, void (S::*method)(Node&)) {
    static_assert(std::is_base_of_v<LayoutOwner, S>, "handlers are methods of the screen");
    S* self = static_cast<S*>(this);
    addHandler(name, [self, method](Node& sender) { (self->*method)(sender); });
  }
  LifetimeToken ownerToken() const { return lifetime_.token(); }

 private:
  Lifetime lifetime_;
};

struct LayoutResult {
  std::unique_ptr<Node> root;
  std::unique_ptr<TimelinePlayer> timelines;
  // Set for list-row layouts: the root's content size.
  std::optional<Size> cellSize;
};

// "QuorLayer" reads layouts/QuorLayer.json, "login/ServerRow" layouts/login/ServerRow.json.
LayoutResult loadLayout(const std::string& name, NodeTable& owner, const CallbackTable& callbacks);
LayoutResult loadLayout(const std::string& name, LayoutOwner& owner);
// A layout already parsed; `file` names it in error messages.
LayoutResult loadLayoutFromJson(const nlohmann::json& doc, const std::string& file, NodeTable& owner,
                                const CallbackTable& callbacks);
// The node kinds the reader knows.
std::vector<std::string> layoutNodeKinds();

}  // namespace engine
