#pragma once
// The accessible interface of the application object: the root above every frame window, whose
// children are the application's frame windows that have a native window, named after the active
// one, and whose action activates a window.

#include <vector>

#include "accessibility/KsAccessibleInterface.h"

class KsApplication;
class KsFrameWindow;

class KsApplicationAccessible : public KsAccessibleInterface {
 public:
  explicit KsApplicationAccessible(KsApplication* application);

  int childCount() const override;
  int indexOfChild(const KsAccessibleInterface* child) const override;
  int relationTo(int child, const KsAccessibleInterface* other, int otherChild) const override;
  int childAt(int x, int y) const override;
  int navigate(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const override;
  KsString text(int kind, int child) const override;
  KsRect rect(int child) const override;
  int role(int child) const override;
  int state(int child) const override;
  int userActionCount(int child) const override;
  KsString actionText(int action, int kind, int child) const override;
  bool doAction(int action, int child, const KsVariant& parameters) override;

 private:
  // The frame windows of the application's open native windows, in the application's order.
  std::vector<KsFrameWindow*> windows() const;
  // The window whose native window is active; null when none of them is.
  KsFrameWindow* activeWindow() const;
};
