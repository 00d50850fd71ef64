#pragma once
// The format of a block of text. Only its width-dependent flag is read: when the document's first
// text format has it, a width change of the edit text invalidates its layout. Lives on the
// user-interface thread.

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"

class KsTextFormat : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  KsTextFormat() = default;
  const ClassRecord* classRecord() const override;

  bool isWidthDependent() const { return m_widthDependent; }
  void setWidthDependent(bool on) { m_widthDependent = on; }
  int value() const { return m_value; }
  void setValue(int value) { m_value = value; }

 private:
  bool m_widthDependent = false;
  int m_value = 0;
};

KS_REGISTER_CLASS(KsTextFormat)
