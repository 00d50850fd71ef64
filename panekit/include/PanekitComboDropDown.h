#pragma once
// The lists that the host's skinned combo boxes open: a top-most tool window
// ("wtl_combox_dropdown_wnd") holding the list "wtlListView", made hidden by a factory, filled,
// placed under the combo box with dropAt and shown with show. Three kinds: a plain list, a list
// grouped under first-letter headers with type-ahead, and an account-number list whose items carry
// a delete button. Items are named by handles (their views' handles). GUI thread only.

#include "PanekitApi.h"
#include "atl/ComPtr.h"
#include "base/WinTypes.h"

// The host's sink. The slot order is part of the interface.
class IVPCombBoxDropDownSink {
 public:
  virtual void onDropDownShow(bool shown) = 0;
  // kDropDownSelected: the text of the item selected (null when the selected item was deleted);
  // kDropDownClosedByChoice: closed by a choice, Enter or Escape; kDropDownClosedByFocus: closed
  // because it lost activation or the focus (text null for both).
  virtual void onDropDownNotify(const WCHAR* text, int reason) = 0;

 protected:
  ~IVPCombBoxDropDownSink() = default;
};

constexpr int kDropDownSelected = 0;
constexpr int kDropDownClosedByChoice = 1;
constexpr int kDropDownClosedByFocus = 2;

// The slot order is part of the interface; there is no virtual destructor (the last Release frees).
class IVPCombBoxDropDown : public IUnknown {
 public:
  virtual bool isWindow() = 0;
  virtual void destroy(int unused) = 0;
  // Places the list at the point (in the owner's client coordinates; the active window's when the
  // owner is none), `width` wide and as high as its items (at most 400), above the point when it
  // would leave the screen below. It stays hidden.
  virtual void dropAt(int x, int y, int width) = 0;
  virtual void show(bool shown) = 0;
  virtual bool isVisible() = 0;
  virtual void setFocus(bool focus) = 0;
  // Selects the item and tells the sink its text.
  virtual void selectItem(unsigned item) = 0;
  virtual unsigned getSelectedItem() = 0;
  virtual void clear() = 0;
  virtual int count() = 0;
  virtual bool deleteItem(unsigned item) = 0;
  // A new item with the text; with the text index on, `sortText` must be given and places it.
  // Its handle, 0 on failure.
  virtual unsigned addItem(const WCHAR* text, int position, const WCHAR* sortText) = 0;
  // The items whose sort text is `text` (into `items` when given, up to `capacity`); how many.
  virtual int findItemsBySortText(const WCHAR* text, unsigned* items, int capacity) = 0;
  virtual unsigned getItemByIndex(int index) = 0;
  virtual const WCHAR* getItemSortText(unsigned item) = 0;
  virtual int indexOf(unsigned item) = 0;
  // The first item (by handle) whose text is `text` (exact) or starts with it; 0 when none.
  virtual unsigned findItemByText(const WCHAR* text, bool exact) = 0;
  virtual unsigned getTopItem() = 0;
  virtual bool setTopItem(unsigned item) = 0;
  virtual void update(bool relayout) = 0;
  // The sink, the handle of the view the list opens under, and whether a text index keeps the items
  // in sort-text order (switching it on empties the list).
  virtual bool setSink(IVPCombBoxDropDownSink* sink, unsigned anchorView, bool textIndex) = 0;

 protected:
  ~IVPCombBoxDropDown() = default;
};

// Each gives one reference to a new list, or an empty pointer.
extern "C" {
PANEKIT_API CComPtr<IVPCombBoxDropDown> panekit_combox_dropdown_create(HWND owner, unsigned manager);
PANEKIT_API CComPtr<IVPCombBoxDropDown> panekit_combox_tagdropdown_create(HWND owner, unsigned manager);
PANEKIT_API CComPtr<IVPCombBoxDropDown> panekit_combox_veyonumdropdown_create(HWND owner, unsigned manager);
}
