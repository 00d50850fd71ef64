/*
 * Stores the owner and the layout id. Its message map answers FALSE and its event and draw hooks
 * return -1, so nothing is handled here and derived data overrides what it needs.
 */
#include "PanekitAppWndData.h"

#include <utility>

PanekitAppWndData::PanekitAppWndData(PanekitAppWnd* owner, std::u16string layoutId)
    : owner(owner), layoutId(std::move(layoutId)) {}

PanekitAppWndData::~PanekitAppWndData() = default;

BOOL PanekitAppWndData::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }

int PanekitAppWndData::onEvent(vp::dui::VPDUIView, VPEventContainerArgs*, vp::dui::VPDUIFrame*) { return -1; }

int PanekitAppWndData::onDraw(vp::dui::VPDUIView, VPEventContainerArgs*) { return -1; }
