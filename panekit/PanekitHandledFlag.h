#pragma once
// The handled flag of a message map for the length of one message: set when the message comes in
// (a handler clears it to leave the message to others), the outer message's value put back when the
// message is done, so that a message sent from inside a handler keeps its own.

#include "base/WinTypes.h"

class PanekitHandledFlag {
 public:
  explicit PanekitHandledFlag(BOOL& flag) : m_flag(flag), m_outer(flag) { m_flag = TRUE; }
  ~PanekitHandledFlag() { m_flag = m_outer; }
  PanekitHandledFlag(const PanekitHandledFlag&) = delete;
  PanekitHandledFlag& operator=(const PanekitHandledFlag&) = delete;

  // The map's answer: whether the message was handled, with the result 0 when it was.
  BOOL answer(LRESULT& result) const {
    if (m_flag) result = 0;
    return m_flag;
  }

 private:
  BOOL& m_flag;
  const BOOL m_outer;
};
