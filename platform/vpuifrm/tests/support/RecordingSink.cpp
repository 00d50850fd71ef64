/*
 * Records each event and window message a skinned window hands it, in arrival order, and answers
 * through the test's optional callbacks; of and saw then search what was recorded.
 */
#include "support/RecordingSink.h"

#include <algorithm>

namespace vpuifrm_testing {

int RecordingSink::onEvent(vp::dui::VPDUIView view, VPEventContainerArgs* args, vp::dui::VPDUIFrame* frame) {
  // The args are copied field by field so the record outlives the call; the frame pointer is
  // stored alongside the event, at the same index.
  const RecordedEvent event {view.getHandle(), args->eventType, args->viewId,   args->viewTag,
                             args->eventCode,  args->itemIndex, args->itemId,   args->itemState,
                             args->clickTag};
  events.push_back(event);
  frames.push_back(frame);
  // With no answerEvent the event is answered -1, as onDraw always answers.
  return answerEvent ? answerEvent(event) : -1;
}

int RecordingSink::onDraw(vp::dui::VPDUIView, VPEventContainerArgs*) { return -1; }

BOOL RecordingSink::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, DWORD) {
  messages.push_back(message);
  if (answerMessage) {
    // Every message is recorded first; an answer of nullopt still returns FALSE, leaving the
    // message unhandled.
    if (const std::optional<LRESULT> answer = answerMessage(message, wParam, lParam)) {
      result = *answer;
      return TRUE;
    }
  }
  return FALSE;
}

std::vector<RecordedEvent> RecordingSink::of(int kind, int code) const {
  std::vector<RecordedEvent> found;
  std::copy_if(events.begin(), events.end(), std::back_inserter(found),
               [&](const RecordedEvent& event) { return event.kind == kind && (code == 0 || event.code == code); });
  return found;
}

bool RecordingSink::saw(UINT message) const {
  return std::find(messages.begin(), messages.end(), message) != messages.end();
}

}  // namespace vpuifrm_testing
