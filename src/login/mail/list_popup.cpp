/*
 * Opens and closes the single layout a list popup shows. The constructor ties layout names to the
 * member pointers, openLayout has the loader fill them and hangs the tree on the popup layer, and
 * closeLayout undoes both. The layer owns the tree and topNode merely watches it, so the raw
 * pointers are for use only while isOpen holds.
 */
#include "login/mail/list_popup.h"

#include <utility>

#include "core/data/constants.h"
#include "engine/render/sprite_frames.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/text_helpers.h"
#include "ui/ui_context.h"
#include "ui/toolkit/widget_builders.h"

namespace {
// The sheet of the list's boards and buttons.
constexpr const char* kSheet = "Tasks";
}  // namespace

ListPopup::ListPopup() {
  owner.bindMember("mMailDesc", mMailDesc);
  owner.bindMember("mButtonClose", mButtonClose);
  owner.bindMember("mTitleGameEmail", mTitleGameEmail);
  owner.bindMember("mGameMailChoose", mGameMailChoose);
  owner.bindMember("mGameMailLayerSwallowLayer", mGameMailLayerSwallowLayer);
}

// The tree can leave the layer without closeLayout, so a node that still exists but is already
// cleaned up counts as closed too.
bool ListPopup::isOpen() const {
  const engine::Node* top = topNode.get();
  return top && !top->isCleanedUp();
}

void ListPopup::addHandler(const std::string& name, std::function<void(engine::Node& sender)> handler) {
  engine::LifetimeToken alive = life_.token();
  callbacks.addHandler(name, [alive, handler = std::move(handler)](engine::Node& sender) {
    if (alive) handler(sender);
  });
}

bool ListPopup::openLayout(const std::string& layout, std::unique_ptr<PopupRoot> root, const std::string& description,
                           const std::string& title) {
  engine::Layer* layer = popupLayer();
  if (!layer) return false;
  engine::SpriteFrameCache::instance().loadSheet(kSheet);
  engine::SpriteFrameCache::instance().loadSheet(kItemIconSheet);  // the attachments' pictures
  // Fills the members bound in the constructor; the widgets below can be used only after this.
  engine::LayoutResult loaded = engine::loadLayout(layout, owner, callbacks);
  root->setContentSize(CommonSize);
  root->addChild(std::move(loaded.root));
  topNode = engine::WeakHandle<engine::Node>(layer->addChild(std::move(root)));
  mMailDesc->setString(description);
  mButtonClose->setTitle(engine::Button::State::Normal, uiText("button_close"));
  mTitleGameEmail->setString(title);
  SetTouchEventForLayer(*mGameMailLayerSwallowLayer, [](const engine::Touch&) {});
  return true;
}

void ListPopup::closeLayout() {
  // The handle gives null once the tree is gone, so a second close just clears the pointers again.
  if (engine::Node* top = topNode.get()) top->removeFromParent();
  topNode.reset();
  owner.clearNodes();
  mMailDesc = nullptr;
  mButtonClose = nullptr;
  mTitleGameEmail = nullptr;
  mGameMailChoose = nullptr;
  mGameMailLayerSwallowLayer = nullptr;
}
