#pragma once
// The accessible interface of any graphics item: a role, five stored texts (a factory may set the
// name), and answers drawn from the item itself. Its accessible children are the visible child
// items marked Accessible that are not frame windows; subclasses list others. A child id k in
// 1..childCount answers text, rectangle and role for the k-th child; state for a child is 0.

#include <vector>

#include "accessibility/KsAccessibleInterface.h"

class KsGraphicsItem;

class KsItemAccessible : public KsAccessibleInterface {
 public:
  explicit KsItemAccessible(KsGraphicsItem* item, int role = ClientRole, const KsString& name = KsString());

  // The item's top-left on the screen (through its scene's first view and that view's window)
  // with the item's size; the null rectangle for a hidden item or none.
  static KsRect screenRectOf(const KsGraphicsItem* item);

  int childCount() const override;
  int indexOfChild(const KsAccessibleInterface* child) const override;
  int relationTo(int child, const KsAccessibleInterface* other, int otherChild) const override;
  int childAt(int x, int y) const override;
  int navigate(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const override;
  KsString text(int kind, int child) const override;
  KsRect rect(int child) const override;
  int role(int child) const override;
  int state(int child) const override;
  KsString actionText(int action, int kind, int child) const override;
  bool doAction(int action, int child, const KsVariant& parameters) override;
  // The seventeenth slot: the children the interface numbers, in order.
  virtual std::vector<KsGraphicsItem*> accessibleChildren() const;

 protected:
  // Null once the item is gone.
  KsGraphicsItem* item() const;
  // The interface of the k-th accessible child (1-based), null outside 1..childCount.
  std::unique_ptr<KsAccessibleInterface> childInterface(int k) const;
  // The visible child items marked Accessible, frame windows left out, in child order.
  static std::vector<KsGraphicsItem*> accessibleChildrenOf(KsGraphicsItem* item);

 private:
  int navigateToAncestor(int entry, std::unique_ptr<KsAccessibleInterface>* target) const;
  int navigateToNearest(int relation, std::unique_ptr<KsAccessibleInterface>* target) const;
  int navigateToOverlapping(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const;
  int navigateToFocus(std::unique_ptr<KsAccessibleInterface>* target) const;
  int navigateToLabel(int entry, std::unique_ptr<KsAccessibleInterface>* target) const;
  // The parent's accessible children as interfaces, this object's own place included.
  std::vector<std::unique_ptr<KsAccessibleInterface>> siblings() const;

  int m_role;
  KsString m_texts[5];
  mutable bool m_computingRelation = false;
};
