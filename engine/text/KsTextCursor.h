#pragma once
// A position in a text document: a character index between 0 and the text's length, which the
// document does not enforce (its readers clamp). Lives on the user-interface thread.

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"

class KsTextDocument;

class KsTextCursor : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  explicit KsTextCursor(KsTextDocument* document = nullptr, int position = 0);
  const ClassRecord* classRecord() const override;

  KsTextDocument* document() const { return m_document; }
  int position() const { return m_position; }
  void setPosition(int position) { m_position = position; }

 private:
  KsTextDocument* m_document;  // not owned
  int m_position;
};

KS_REGISTER_CLASS(KsTextCursor)
