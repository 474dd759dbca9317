#pragma once
// The growth popups that load a layout of their own (skill refresh, auras): the layout's root goes under a node
// that owns the popup object, so no handler outlives its popup; the layout's `swallowLayerSmall` takes every touch
// that begins on the board, and its `btClose` is the popup's back button, named `popup_close` as the close icon of
// every popup is (plays press it by that name).
#include <memory>
#include <string>
#include <utility>

#include "companions/skills/owned_root.h"
#include "engine/layout/layout_reader.h"
#include "ui/toolkit/popup_kit.h"
#include "ui/toolkit/widget_builders.h"

// `init` fills the popup's fields and draws it once its members are bound; the popup is announced by `name`.
// Null without a popup layer.
template <typename Owner, typename Init>
Owner* openGrowthLayoutPopup(const char* layout, const std::string& name, Init&& init) {
  auto content = std::make_unique<OwnedRoot<Owner>>(std::make_unique<Owner>());
  Owner& popup = content->owner();
  engine::LayoutResult loaded = engine::loadLayout(layout, popup);
  content->setContentSize(loaded.root->getContentSize());
  content->addChild(std::move(loaded.root));
  SetTouchEventForLayer(*popup.swallowLayerSmall, TouchSwallow);
  popup.btClose->setName("popup_close");
  std::forward<Init>(init)(popup);
  PopupRoot* root = CommonCreatePopup(std::move(content), name);
  if (!root) return nullptr;
  root->setBackButton(popup.btClose);
  return &popup;
}
