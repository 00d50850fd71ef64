#pragma once
// The text of an edit text: its UTF-16 units split into fragments, each drawn with one of the
// document's character formats, blocks with their text formats, and two cursors (the cursor and
// the anchor; a selection runs between them). The engine has no operation that edits text: the
// parts are reached through reference accessors and filled by whoever makes the document. Readers
// never trust them: fragment starts, format indexes and cursor positions are clamped to the text
// and the lists by the accessors below. Owns its formats. Lives on the user-interface thread.

#include <vector>

#include "core/ClassRegistry.h"
#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"
#include "text/KsTextCursor.h"

class KsCharFormat;
class KsTextFormat;

class KsTextDocument : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();

  // An empty text in one fragment and one block, each with a default format.
  KsTextDocument();
  // Deletes every character format and text format.
  ~KsTextDocument() override;
  const ClassRecord* classRecord() const override;

  // The parts, as they are.
  KsString& text() { return m_text; }
  const KsString& text() const { return m_text; }
  // Where each fragment begins; fragment i runs to the next one's start, the last to the end.
  std::vector<int>& fragmentStarts() { return m_fragmentStarts.edit(); }
  const std::vector<int>& fragmentStarts() const { return *m_fragmentStarts; }
  // Per fragment, an index into the character formats.
  std::vector<int>& fragmentFormats() { return m_fragmentFormats.edit(); }
  const std::vector<int>& fragmentFormats() const { return *m_fragmentFormats; }
  // Owned: the document deletes what the list holds when it goes.
  std::vector<KsCharFormat*>& charFormats() { return m_charFormats.edit(); }
  const std::vector<KsCharFormat*>& charFormats() const { return *m_charFormats; }
  std::vector<int>& blockStarts() { return m_blockStarts.edit(); }
  const std::vector<int>& blockStarts() const { return *m_blockStarts; }
  // Per block, an index into the text formats.
  std::vector<int>& blockFormats() { return m_blockFormats.edit(); }
  const std::vector<int>& blockFormats() const { return *m_blockFormats; }
  // Owned, like the character formats.
  std::vector<KsTextFormat*>& textFormats() { return m_textFormats.edit(); }
  const std::vector<KsTextFormat*>& textFormats() const { return *m_textFormats; }
  KsTextCursor& cursor() { return m_cursor; }
  const KsTextCursor& cursor() const { return m_cursor; }
  KsTextCursor& anchor() { return m_anchor; }
  const KsTextCursor& anchor() const { return m_anchor; }

  // The parts as readers may use them.
  int length() const { return m_text.length(); }
  int fragmentCount() const { return static_cast<int>(m_fragmentStarts->size()); }
  // Within 0..length, and the end never before the start.
  int fragmentStart(int fragment) const;
  int fragmentEnd(int fragment) const;
  // The fragment's format; for an index outside the list (or an empty entry) the first format, or
  // a built-in default one when that is missing too.
  const KsCharFormat& fragmentFormat(int fragment) const;
  // The cursor's position within 0..length.
  int clampedPosition(const KsTextCursor& cursor) const;
  // The first text format; null when there is none.
  const KsTextFormat* firstTextFormat() const;

 private:
  KsString m_text;
  KsSharedHolder<std::vector<int>> m_fragmentStarts {std::vector<int> {0}};
  KsSharedHolder<std::vector<int>> m_fragmentFormats {std::vector<int> {0}};
  KsSharedHolder<std::vector<KsCharFormat*>> m_charFormats;  // owned
  KsSharedHolder<std::vector<int>> m_blockStarts {std::vector<int> {0}};
  KsSharedHolder<std::vector<int>> m_blockFormats {std::vector<int> {0}};
  KsSharedHolder<std::vector<KsTextFormat*>> m_textFormats;  // owned
  KsTextCursor m_cursor {this};
  KsTextCursor m_anchor {this};
};

KS_REGISTER_CLASS(KsTextDocument)
