#pragma once
// A sink and message map for the tests of skinned windows: it records the events and messages it
// gets and answers as the test tells it (by default: not handled).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "atl/MessageMap.h"
#include "vpuifrm/IVPDUIFrameEvent.h"

namespace vpuifrm_testing {

struct RecordedEvent {
  unsigned view;  // the handle of the view the event is about
  int kind;
  unsigned viewId;
  std::u16string viewTag;
  int code;
  int itemIndex;
  unsigned itemId;
  int itemState;
  std::u16string clickTag;
};

class RecordingSink : public IVPDUIFrameEvent, public ATL::CMessageMap {
 public:
  int onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) override;
  int onDraw(vp::dui::VPDUIView view, VPEventContainerArgs* args) override;
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  // The recorded events of a kind (and a code, when not 0).
  std::vector<RecordedEvent> of(int kind, int code = 0) const;
  bool saw(UINT message) const;

  std::vector<RecordedEvent> events;
  std::vector<UINT> messages;
  std::vector<vp::dui::VPDUIFrame*> frames;
  std::function<int(const RecordedEvent&)> answerEvent;
  std::function<std::optional<LRESULT>(UINT, WPARAM, LPARAM)> answerMessage;
};

}  // namespace vpuifrm_testing
