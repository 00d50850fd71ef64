/*
 * Gives a message box an accessible interface. The constructor names it as a dialog after its
 * content text, and the children come from the box's buttons instead of the item walk in the base
 * class.
 */
#include "accessibility/KsMessageBoxAccessible.h"

#include "widgets/KsGraphicsSimpleTextItem.h"
#include "widgets/KsMessageBox.h"
#include "widgets/KsPushButton.h"

namespace {

// Gives the empty text when the box or its content item is null, because it runs in the
// initializer list before the base holds the box.
KsString ContentTextOf(const KsMessageBox* box) {
  const KsGraphicsSimpleTextItem* content = box != nullptr ? box->contentTextItem() : nullptr;
  return content != nullptr ? content->text() : KsString();
}

}  // namespace

KsMessageBoxAccessible::KsMessageBoxAccessible(KsMessageBox* box)
    : KsItemAccessible(box, DialogRole, ContentTextOf(box)) {}

std::vector<KsGraphicsItem*> KsMessageBoxAccessible::accessibleChildren() const {
  std::vector<KsGraphicsItem*> buttons;
  const KsMessageBox* box = ksCast<KsMessageBox>(item());
  if (box == nullptr) return buttons;
  // A button the box lacks is skipped, so the child ids close up. Without a Cancel button, for
  // example, the close button becomes child 2.
  for (int type : {KsMessageBox::OkButton, KsMessageBox::CancelButton, KsMessageBox::CloseButton}) {
    if (KsPushButton* button = box->button(type)) buttons.push_back(button);
  }
  return buttons;
}
