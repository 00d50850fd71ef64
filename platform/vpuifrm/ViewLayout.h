#pragma once
// The layout pass: every view's region in the window's client coordinates, from its parent's
// region and its geometry attributes.
//
// A layout's root view fills what holds it. A view placed by fixPos takes its position and size in
// its parent. In a row or column the visible children follow one another along it; a child's
// length is its fixed width (height), a fill child shares what the fixed ones leave (0 otherwise),
// a hidden child takes no space; across it takes its fixed extent, centred, or the whole extent.
// Any other child takes its fixed size (else the parent's) at the parent's top-left corner. A tab
// host is a row.

#include <vector>

#include "vpuifrm/View.h"

namespace vp {
namespace dui {

// Lays out the tree in a client area of that size. `changed` gets the handles of the views whose
// region changed (views laid out for the first time are not counted).
void LayOutViews(View& root, int width, int height, std::vector<unsigned>* changed);

}  // namespace dui
}  // namespace vp
