// The drop-down lists' factories.

#include <new>

#include "PANEKITComBoxDropDown.h"
#include "PANEKITComBoxTagDropDown.h"
#include "PANEKITComBoxVeyoNumDropDown.h"
#include "PanekitComboDropDown.h"
#include "user/User.h"

namespace {

template <class List>
CComPtr<IVPCombBoxDropDown> Make(HWND owner, unsigned manager) {
  CComPtr<IVPCombBoxDropDown> made;
  // Failed allocation gives a null pointer rather than throwing.
  List* list = new (std::nothrow) List(owner);
  if (list == nullptr) return made;
  // Attach adopts the pointer without an AddRef. The pointer is returned even when create made no
  // window, so callers test isWindow.
  made.Attach(list);
  list->create(manager);
  return made;
}

}  // namespace

CComPtr<IVPCombBoxDropDown> panekit_combox_dropdown_create(HWND owner, unsigned manager) {
  return Make<PANEKITComBoxDropDown>(owner, manager);
}

CComPtr<IVPCombBoxDropDown> panekit_combox_tagdropdown_create(HWND owner, unsigned manager) {
  CComPtr<IVPCombBoxDropDown> made = Make<PANEKITComBoxTagDropDown>(owner, manager);
  // Type-ahead takes the keys themselves: no input method composes for the list.
  if (made != nullptr && made->isWindow()) {
    // The cast is only to reach getHWND; the pointer is the grouped list made just above.
    ImmAssociateContext(static_cast<PANEKITComBoxTagDropDown*>(made.p)->getHWND(), nullptr);
  }
  return made;
}

CComPtr<IVPCombBoxDropDown> panekit_combox_veyonumdropdown_create(HWND owner, unsigned manager) {
  return Make<PANEKITComBoxVeyoNumDropDown>(owner, manager);
}
