#pragma once
// The views of one skinned window as a whole: its window, its root view and the look-ups over it.

#include <memory>

#include "base/WinTypes.h"
#include "vpuifrm/VPDUIView.h"

namespace vp {
namespace dui {

class FrameHost;

constexpr int kWindowCommandLayout = 4;  // doWindowCommand: lay the window out anew

class VPDUIFrame {
 public:
  VPDUIFrame(const VPDUIFrame&) = delete;
  VPDUIFrame& operator=(const VPDUIFrame&) = delete;

  HWND getHWND() const;
  // The window exists with its views.
  bool isValid() const;
  VPDUIView rootView() const;
  VPDUIView findViewByTag(const WCHAR* tag) const;
  VPDUIView findViewByID(unsigned id) const;
  bool setItemAttribute(const WCHAR* tag, const WCHAR* name, const WCHAR* value);
  bool setItemVisible(const WCHAR* tag, bool visible);
  // The manager handle given to initWindow.
  unsigned getVPDUIMgr() const;
  // kWindowCommandLayout: 1 once laid out and painted again; any other command: 0.
  int doWindowCommand(int command);

 protected:
  VPDUIFrame();
  ~VPDUIFrame();

  std::shared_ptr<FrameHost> m_host;
};

}  // namespace dui
}  // namespace vp
