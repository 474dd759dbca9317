#pragma once
// What the mail popup and the compensation popup share: both open a layout of the same shape (a description, a
// close button, a title, the list area and a layer that swallows touches) on the popup layer, at most one of each
// at a time, and take the layout's nodes out of their owner table when they close. Handlers the layout calls run
// only while the popup's owner lives.
#include <functional>
#include <memory>
#include <string>

#include "engine/layout/layout_reader.h"
#include "engine/scene/lifetime.h"
#include "engine/scene/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"

class PopupRoot;

class ListPopup {
 public:
  ListPopup(const ListPopup&) = delete;
  ListPopup& operator=(const ListPopup&) = delete;

  bool isOpen() const;
  engine::LifetimeToken token() const { return life_.token(); }

  engine::NodeTable owner;
  engine::CallbackTable callbacks;
  engine::Label* mMailDesc = nullptr;
  engine::Button* mButtonClose = nullptr;
  engine::Label* mTitleGameEmail = nullptr;
  engine::Node* mGameMailChoose = nullptr;
  engine::Node* mGameMailLayerSwallowLayer = nullptr;
  engine::WeakHandle<engine::Node> topNode;

 protected:
  ListPopup();
  ~ListPopup() = default;

  // The layout's handler `name`, run only while this popup's owner lives.
  void addHandler(const std::string& name, std::function<void(engine::Node& sender)> handler);
  // Loads the layout into root, puts it on the popup layer and writes the description, the close button's title
  // and the title; the list area is left to the caller. False, with nothing opened, when there is no popup layer.
  bool openLayout(const std::string& layout, std::unique_ptr<PopupRoot> root, const std::string& description,
                  const std::string& title);
  // Takes the popup off its layer; the owner table and the bound members no longer name its nodes.
  void closeLayout();

  engine::Lifetime life_;
};
