#pragma once
// What a screen reader may ask about one engine object: its children (numbered from 1, 0 being
// the object itself), its relations to other objects, its place on the screen, its texts, role,
// state and actions. Roles, state bits and relations use the MSAA numbering, so the IAccessible
// bridge passes them through. Interfaces are made on demand (queryAccessibleInterface) and owned
// by whoever asked; the object they describe may go first, after which isValid is false. Lives
// on the user-interface thread.

#include <memory>

#include "core/KsGuardedPtr.h"
#include "core/KsString.h"
#include "core/KsVariant.h"
#include "scene/KsGeometry.h"

class KsAccessibleInterface {
 public:
  enum TextKind { Name = 0, Description = 1, Value = 2, Help = 3, Accelerator = 4 };

  enum Relation {
    Unrelated = 0,
    Self = 0x1,
    Ancestor = 0x2,
    Child = 0x4,
    Descendent = 0x8,
    Sibling = 0x10,
    Up = 0x100,
    Down = 0x200,
    Left = 0x400,
    Right = 0x800,
    Covers = 0x1000,
    Covered = 0x2000,
    FocusChild = 0x10000,
    Label = 0x20000,
    Labelled = 0x40000,
    Buddy = 0x80000,
    Controller = 0x100000,
  };

  enum Role { ClientRole = 10, ApplicationRole = 14, DialogRole = 18, PushButtonRole = 43 };

  enum State {
    Unavailable = 0x1,
    Selected = 0x2,
    Focused = 0x4,
    Invisible = 0x8000,
    Sizeable = 0x20000,
    Movable = 0x40000,
    Focusable = 0x100000,
  };

  enum Action {
    DefaultAction = 0,
    Press = -1,
    SetFocus = -2,
    Increase = -3,
    Decrease = -4,
    Accept = -5,
    Cancel = -6,
    Select = -7,
    ClearSelection = -8,
    RemoveSelection = -9,
    ExtendSelection = -10,
    AddToSelection = -11,
  };

  explicit KsAccessibleInterface(KsRttiObject* object) : m_object(object) {}
  KsAccessibleInterface(const KsAccessibleInterface&) = delete;
  KsAccessibleInterface& operator=(const KsAccessibleInterface&) = delete;

  // The virtual operations, in the engine's slot order.
  virtual ~KsAccessibleInterface() = default;
  virtual bool isValid() const { return static_cast<bool>(m_object); }
  virtual KsRttiObject* object() const { return m_object.get(); }
  virtual int childCount() const = 0;
  // 1-based; -1 when the other is not a child.
  virtual int indexOfChild(const KsAccessibleInterface* child) const = 0;
  // Relation flags of this object (or its child) towards the other (or its child).
  virtual int relationTo(int child, const KsAccessibleInterface* other, int otherChild) const = 0;
  // The child under the screen point; 0 for the object itself, -1 outside.
  virtual int childAt(int x, int y) const = 0;
  // -1 on failure; 0 with `target` set; or a child index with `target` left empty.
  virtual int navigate(int relation, int entry, std::unique_ptr<KsAccessibleInterface>* target) const = 0;
  virtual KsString text(int kind, int child) const = 0;
  virtual void setText(int, int, const KsString&) {}
  // In screen coordinates; the null rectangle for a hidden object.
  virtual KsRect rect(int child) const = 0;
  virtual int role(int child) const = 0;
  virtual int state(int child) const = 0;
  virtual int userActionCount(int) const { return 0; }
  virtual KsString actionText(int action, int kind, int child) const = 0;
  virtual bool doAction(int action, int child, const KsVariant& parameters) = 0;

 private:
  KsGuardedPtr m_object;
};
