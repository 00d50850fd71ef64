#pragma once
// The plain drop-down list, and the base of the grouped and account-number lists: a hidden top-most
// tool window ("wtl_combox_dropdown_wnd") whose list view "wtlListView" holds the items. Its items
// are named by their views' handles; the item texts map keeps each item's text, and while the text
// index is on, a multimap from sort text to item keeps the items in sort-text order (the list sorts
// by it). Reference counted; it holds itself while it calls the host's sink, so that a host that
// releases it from there frees it only once the call has returned. GUI thread only.

#include <map>
#include <string>

#include "PanekitComboDropDown.h"
#include "PanekitWindowExT.h"
#include "com/ComRefCount.h"
#include "vpcommon/ui/VPCallback.h"
#include "vpuifrm/VPDUIView.h"

class PANEKITComBoxDropDown;

// Called first with an item click of the account-number list; true ends its handling.
using PanekitDropDownClick = vp::VPCallback<bool(vp::dui::VPDUIView, VPEventContainerArgs*, IVPCombBoxDropDown*)>;

class PANEKITComBoxDropDown : public IVPCombBoxDropDown,
                              public PanekitWindowExT<VPDUIWindow, VPDUIWindow>,
                              public vp::dui::ListView::IVPCompListItem {
 public:
  static constexpr unsigned kFirstItemId = 1970;  // the first item gets the next one
  static constexpr int kHeightLimit = 400;

  explicit PANEKITComBoxDropDown(HWND owner);

  // Initialises and creates the hidden window; false when no window resulted.
  bool create(unsigned manager);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  bool isWindow() override;
  void destroy(int unused) override;
  void dropAt(int x, int y, int width) override;
  void show(bool shown) override;
  bool isVisible() override;
  void setFocus(bool focus) override;
  void selectItem(unsigned item) override;
  unsigned getSelectedItem() override;
  void clear() override;
  int count() override;
  bool deleteItem(unsigned item) override;
  unsigned addItem(const WCHAR* text, int position, const WCHAR* sortText) override;
  int findItemsBySortText(const WCHAR* text, unsigned* items, int capacity) override;
  unsigned getItemByIndex(int index) override;
  const WCHAR* getItemSortText(unsigned item) override;
  int indexOf(unsigned item) override;
  unsigned findItemByText(const WCHAR* text, bool exact) override;
  unsigned getTopItem() override;
  bool setTopItem(unsigned item) override;
  void update(bool relayout) override;
  bool setSink(IVPCombBoxDropDownSink* sink, unsigned anchorView, bool textIndex) override;
  // The slot after the interface's: only the account-number list calls it.
  virtual void setClickCallback(const PanekitDropDownClick& click);

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;
  bool compListItem(vp::dui::VPDUIView first, vp::dui::VPDUIView second, DWORD_PTR, DWORD_PTR) override;

 protected:
  using TextIndex = std::multimap<std::u16string, unsigned>;

  // Holds the list for the length of one call into the host.
  class Hold {
   public:
    explicit Hold(PANEKITComBoxDropDown* list) : m_list(list) { m_list->AddRef(); }
    ~Hold() { m_list->Release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    PANEKITComBoxDropDown* m_list;
  };

  ~PANEKITComBoxDropDown() override;

  bool textIndexOn() const { return (m_flags & kTextIndexOn) != 0; }
  bool hasList() const { return (m_flags & kListFound) != 0 && m_list.isValid(); }
  // Adds an item from the layout, keeping its text; its handle, 0 on failure.
  unsigned addItemFrom(const WCHAR* layoutId, const WCHAR* text, int position, const WCHAR* sortText);
  // The text kept for the item, else its "wtlListItemText" view's.
  std::u16string textOf(unsigned item) const;
  // The plain list's handling of an item click: the sink hears the text and the choice, the list hides.
  int onItemClick(const VPEventContainerArgs& args);
  // What the grouped list does before a clicked list hides.
  virtual void beforeHidingOnClick(unsigned item);
  void notify(const WCHAR* text, int reason);
  void notifyShown(bool shown);
  // The first entry of the index holding the item.
  TextIndex::iterator indexEntryOf(unsigned item);

  TextIndex m_index;
  std::map<unsigned, std::u16string> m_texts;
  PanekitDropDownClick m_click;
  vp::dui::ListView m_list;

 private:
  static constexpr unsigned kTextIndexOn = 1;
  static constexpr unsigned kListFound = 2;

  winport::ComRefCount m_count;
  BOOL m_handled = FALSE;
  unsigned m_lastId = kFirstItemId;
  int m_heightLimit = kHeightLimit;
  IVPCombBoxDropDownSink* m_sink = nullptr;
  unsigned m_anchor = 0;
  HWND m_owner;
  unsigned m_flags = 0;
};
