/*
 * Web window data, holding the browser host beside the base layout data.
 */
#include "PanekitWebWndData.h"

#include <utility>

#include "PanekitWebWnd.h"

PanekitWebWndData::PanekitWebWndData(PanekitWebWnd* window, std::u16string layoutId, PanekitWebWndImpl* host)
    : PanekitAppWndData(window, std::move(layoutId)), browserHost(host) {}
