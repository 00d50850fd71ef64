#pragma once
// One view of a skinned window: its kind, id, tag and style, its children (owned), its region from
// the last layout pass, and the state its kind keeps. Views belong to their window's frame and to
// its thread; hosts reach them through handles (ViewRegistry).

#include <memory>
#include <string>
#include <vector>

#include "base/WinTypes.h"
#include "vpuifrm/IVPDUIFrameEvent.h"
#include "vpuifrm/ViewStyle.h"

namespace vp {
namespace dui {

class FrameHost;

enum class ViewKind { View, Text, Image, Button, Stub, Real, Movie, TabHost, TabItem };

// What a button shows of its three-image strip.
enum class ButtonState { Normal = 0, Hover = 1, Pressed = 2 };

class View {
 public:
  View(ViewKind kind, FrameHost* frame);
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  unsigned handle() const { return m_handle; }
  ViewKind kind() const { return m_kind; }
  int type() const;
  FrameHost* frame() const { return m_frame; }

  // Applies an attribute as a layout gives it ("id" and "tag" included).
  AttributeResult applyAttribute(std::string_view name, const std::u16string& value);

  // Takes the child at the position (-1 or past the end: last); returns it.
  View* add(std::unique_ptr<View> child, int position = -1);
  // Hands the child back to the caller, who lets it go.
  std::unique_ptr<View> remove(View* child);
  int indexOf(const View* child) const;
  View* parent() const { return m_parent; }
  const std::vector<std::unique_ptr<View>>& children() const { return m_children; }

  // This view or the first below it, depth first.
  View* findByTag(const std::u16string& tag);
  View* findById(unsigned id);
  // This view and all its parents are visible.
  bool isShown() const;
  // The nearest item (this view or a parent) of an item host, or null.
  View* itemOf();
  // True for this view and each view below it.
  bool holds(const View* view) const;

  unsigned id = 0;
  std::u16string tag;
  ViewStyle style;
  DWORD_PTR extraData = 0;
  bool layoutRoot = false;  // the root view of a layout fills what holds it
  RECT region {-1, -1, -1, -1};
  bool laidOut = false;

  // What the kinds keep.
  bool inflated = false;                     // stub
  ButtonState buttonState = ButtonState::Normal;  // button
  int drawState = kDrawStateNormal;          // item
  unsigned selectedItem = 0;                 // tab host: the handle of the selected item
  int movieFrame = 0;                        // movie
  bool playing = false;                      // movie

 private:
  const unsigned m_handle;
  const ViewKind m_kind;
  FrameHost* const m_frame;
  View* m_parent = nullptr;
  std::vector<std::unique_ptr<View>> m_children;
};

}  // namespace dui
}  // namespace vp
