// Every header of the Win32 stand-ins, ATL, the WebBrowser control and the engine's accessibility in
// one translation unit (the build makes AllHostHeaders.h from the folders): that it compiles and
// links is most of the test. The rest: the window interface that an accessibility client asks for
// is the one that a control's in-place objects build on, slot for slot as Windows numbers them.
#include "AllHostHeaders.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

static_assert(std::is_base_of_v<IOleWindow, IOleInPlaceObject>);
static_assert(std::is_base_of_v<IOleWindow, IOleInPlaceActiveObject>);

constexpr HRESULT kGetWindow = 0x104;
constexpr HRESULT kContextHelp = 0x105;
constexpr HRESULT kObjectRects = 0x106;

class InPlaceObject final : public IOleInPlaceObject {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetWindow(HWND*) override { return kGetWindow; }
  HRESULT ContextSensitiveHelp(BOOL) override { return kContextHelp; }
  HRESULT SetObjectRects(const RECT*, const RECT*) override { return kObjectRects; }
};

template <typename Function, typename Interface>
Function Slot(Interface* object, int index) {
  return (*reinterpret_cast<Function* const*>(object))[index];
}

TEST(HostHeaders, AnInPlaceObjectAnswersTheWindowSlotsAnAccessibilityClientCalls) {
  InPlaceObject object;
  IOleWindow* window = &object;
  HWND handle = nullptr;
  EXPECT_EQ((Slot<HRESULT (*)(IOleWindow*, HWND*)>(window, 3)(window, &handle)), kGetWindow);
  EXPECT_EQ((Slot<HRESULT (*)(IOleWindow*, BOOL)>(window, 4)(window, TRUE)), kContextHelp);
  IOleInPlaceObject* inPlace = &object;
  const RECT rect {0, 0, 1, 1};
  EXPECT_EQ((Slot<HRESULT (*)(IOleInPlaceObject*, const RECT*, const RECT*)>(inPlace, 5)(inPlace, &rect, &rect)),
            kObjectRects);
}

}  // namespace
