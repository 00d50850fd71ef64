#pragma once
// The account-number drop-down list: its items ("wtl_combox_dropdown_crosstitem") show a delete
// button ("wtlDelItem") under the pointer and when selected; a click on it deletes the item. A
// click callback, when set, sees every item click first and may take it.

#include "PANEKITComBoxDropDown.h"

class PANEKITComBoxVeyoNumDropDown : public PANEKITComBoxDropDown {
 public:
  explicit PANEKITComBoxVeyoNumDropDown(HWND owner) : PANEKITComBoxDropDown(owner) {}

  unsigned addItem(const WCHAR* text, int position, const WCHAR* sortText) override;
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;
};
