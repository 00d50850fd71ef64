#pragma once
// The grouped drop-down list: with the text index on, each item stands under a header item of the
// first character of its sort text (a one-character key sorts before every longer key with that
// character, so each header sits right above its group). Headers are marked (extra data 1), drawn
// but never chosen ("onlyDraw") and tinted; a header whose group empties is hidden. Typing a letter
// or digit (ASCII) scrolls its header, or the other case's for a letter, to the top. The list's
// window takes no input method. Without the text index it is the plain list.

#include <string>

#include "PANEKITComBoxDropDown.h"

class PANEKITComBoxTagDropDown : public PANEKITComBoxDropDown {
 public:
  explicit PANEKITComBoxTagDropDown(HWND owner) : PANEKITComBoxDropDown(owner) {}

  unsigned addItem(const WCHAR* text, int position, const WCHAR* sortText) override;
  bool deleteItem(unsigned item) override;
  void selectItem(unsigned item) override;

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD messageMapId) override;

 protected:
  void beforeHidingOnClick(unsigned item) override;

 private:
  // The header of the text's first character, made when asked and missing; invalid when none.
  vp::dui::VPDUIView headerOf(const std::u16string& text, bool make);
  static bool IsHeader(const vp::dui::VPDUIView& view);
  // Scrolls the header of the item's sort text to the top.
  void scrollToHeaderOf(unsigned item);

  BOOL m_ownHandled = FALSE;
};
