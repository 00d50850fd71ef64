#pragma once
// The accessible interface of a message box: a dialog named by its content text, whose children
// are its OK, Cancel and close buttons, in that order.

#include "accessibility/KsItemAccessible.h"

class KsMessageBox;

class KsMessageBoxAccessible : public KsItemAccessible {
 public:
  explicit KsMessageBoxAccessible(KsMessageBox* box);

  std::vector<KsGraphicsItem*> accessibleChildren() const override;
};
