#pragma once
// A validator of edit-text documents whose three checks give fixed answers. Lives on the
// user-interface thread.

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"

class KsDocumentValidater : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  // The class factory passes 0.
  explicit KsDocumentValidater(int value);

  // The virtual operations, in the engine's slot order.
  const ClassRecord* classRecord() const override;
  ~KsDocumentValidater() override = default;
  // False.
  virtual bool firstCheck() const;
  // True.
  virtual bool secondCheck() const;
  // True.
  virtual bool thirdCheck() const;

  int value() const { return m_value; }

 private:
  int m_value;
};

KS_REGISTER_CLASS(KsDocumentValidater)
