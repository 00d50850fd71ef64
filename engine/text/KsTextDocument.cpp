/*
 * Gives a document's readers clamped views of its parts. Fragment bounds are forced into 0..length
 * and never run backwards. A format index that is out of range or empty falls back to the first
 * format, then to a built-in one. Cursor positions are clamped too. The constructor seeds one
 * character format and one text format to match the single 0 entries of the index lists. The
 * destructor deletes whatever pointers those lists hold when the document goes.
 */
#include "text/KsTextDocument.h"

#include <algorithm>

#include "text/KsCharFormat.h"
#include "text/KsTextFormat.h"

namespace {

KsRttiObject* CreateDocument() { return new KsTextDocument(); }

// Stands in for a document whose formats are missing; destroyed at exit with what it measured.
const KsCharFormat& BuiltInFormat() {
  // Built on first use, so a document whose lists are all bad still has something to measure with.
  static const KsCharFormat format;
  return format;
}

}  // namespace

const ClassRecord* KsTextDocument::staticClassRecord() {
  static const ClassRecord* record = new ClassRecord("KsTextDocument", ksTypeId("TDNT"), &CreateDocument,
                                                     KsRttiObject::staticClassRecord(), sizeof(KsTextDocument));
  return record;
}

KsTextDocument::KsTextDocument() {
  // Index 0 in the fragment and block format lists refers to these entries.
  m_charFormats.edit().push_back(new KsCharFormat());
  m_textFormats.edit().push_back(new KsTextFormat());
}

KsTextDocument::~KsTextDocument() {
  for (KsCharFormat* format : *m_charFormats) delete format;
  for (KsTextFormat* format : *m_textFormats) delete format;
}

const ClassRecord* KsTextDocument::classRecord() const { return staticClassRecord(); }

int KsTextDocument::fragmentStart(int fragment) const {
  // An out-of-range fragment starts at the end of the text. That also makes the last fragment's
  // end the text's length.
  if (fragment < 0 || fragment >= fragmentCount()) return length();
  return std::clamp((*m_fragmentStarts)[static_cast<std::size_t>(fragment)], 0, length());
}

int KsTextDocument::fragmentEnd(int fragment) const {
  const int start = fragmentStart(fragment);
  if (fragment + 1 >= fragmentCount()) return length();
  // The max turns out-of-order starts into an empty fragment. Example: starts {0, 5, 3} in a
  // 10-unit text give fragment 1 the range 5..5.
  return std::max(start, fragmentStart(fragment + 1));
}

const KsCharFormat& KsTextDocument::fragmentFormat(int fragment) const {
  const std::vector<KsCharFormat*>& formats = *m_charFormats;
  const std::vector<int>& indexes = *m_fragmentFormats;
  if (fragment >= 0 && static_cast<std::size_t>(fragment) < indexes.size()) {
    const int index = indexes[static_cast<std::size_t>(fragment)];
    if (index >= 0 && static_cast<std::size_t>(index) < formats.size() && formats[static_cast<std::size_t>(index)]) {
      return *formats[static_cast<std::size_t>(index)];
    }
  }
  // Reached for a negative index, an index past the list, or a null entry.
  return !formats.empty() && formats.front() != nullptr ? *formats.front() : BuiltInFormat();
}

int KsTextDocument::clampedPosition(const KsTextCursor& cursor) const {
  return std::clamp(cursor.position(), 0, length());
}

const KsTextFormat* KsTextDocument::firstTextFormat() const {
  return m_textFormats->empty() ? nullptr : m_textFormats->front();
}
