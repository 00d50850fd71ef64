#pragma once
// The accessible interface of a frame window: an item accessible whose children are those of the
// window's background and pop-up layer around its own when either of those has any, whose name
// falls back to the window's title, whose state tells whether it moves and resizes, and whose
// default action activates its native window.

#include "accessibility/KsItemAccessible.h"

class KsFrameWindow;

class KsFrameWindowAccessible : public KsItemAccessible {
 public:
  explicit KsFrameWindowAccessible(KsFrameWindow* window);

  KsString text(int kind, int child) const override;
  int state(int child) const override;
  bool doAction(int action, int child, const KsVariant& parameters) override;
  std::vector<KsGraphicsItem*> accessibleChildren() const override;

 private:
  KsFrameWindow* window() const;
};
