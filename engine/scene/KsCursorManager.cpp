/*
 * Keeps one shared record per shape, loaded through Win32 on first request, and calls SetCursor
 * only when the screen shows a different cursor. The arrow, shape 0, is loaded at construction and
 * kept so the destructor can put it back.
 */
#include "scene/KsCursorManager.h"

#include "user/Cursors.h"

namespace {

// The system cursor of each shape; 0 for the shapes that have none.
WORD SystemCursorOf(int shape) {
  switch (shape) {
    case 1: return IDC_UPARROW;
    case 2: return IDC_CROSS;
    case 3: return IDC_WAIT;
    case 4: return IDC_IBEAM;
    case 5: return IDC_SIZENS;
    case 6: return IDC_SIZEWE;
    case 7: return IDC_SIZENESW;
    case 8: return IDC_SIZENWSE;
    case 9: return IDC_SIZEALL;
    case 13: return IDC_HAND;
    case 14: return IDC_NO;
    case 15: return IDC_HELP;
    case 16: return IDC_APPSTARTING;
    case 24:
    case 25: return 0;
    default: return IDC_ARROW;
  }
}

bool HasNoCursor(int shape) { return shape == 24 || shape == 25; }

}  // namespace

KsCursorManager::KsCursorManager() {
  m_arrow = cursorFor(0);
  m_current = m_arrow;
}

KsCursorManager::~KsCursorManager() {
  // Saved records are dropped first, then the arrow is shown, and only after that are the
  // remaining references released.
  m_saved.clear();
  setCursor(m_arrow);
  m_current.reset();
  m_arrow.reset();
  m_shapes.clear();
}

std::shared_ptr<KsCursorData> KsCursorManager::cursorFor(int shape) {
  // These shapes return before the map is touched, so no record is ever made for them.
  if (HasNoCursor(shape)) return nullptr;
  std::shared_ptr<KsCursorData>& record = m_shapes[shape];
  if (record == nullptr) {
    record = std::make_shared<KsCursorData>();
    record->shape = shape;
    // LR_SHARED with LR_DEFAULTSIZE loads the system cursor at its default size as a system-shared
    // handle.
    record->handle = static_cast<HCURSOR>(LoadImageW(nullptr, MAKEINTRESOURCEW(SystemCursorOf(shape)), IMAGE_CURSOR, 0,
                                                     0, LR_SHARED | LR_DEFAULTSIZE));
  }
  return record;
}

void KsCursorManager::setCursor(const std::shared_ptr<KsCursorData>& record) {
  const HCURSOR onScreen = GetCursor();
  // A current record is set again when the screen has changed meanwhile: the same record, with
  // another handle now on screen, falls through.
  if (record == m_current && (record == nullptr || record->handle == onScreen)) return;
  m_current = record;
  // A record with a null handle still becomes current, but the screen is left as it is.
  if (record != nullptr && record->handle != nullptr && record->handle != onScreen) SetCursor(record->handle);
}

void KsCursorManager::setCursorShape(int shape) {
  // Goes through KsCursor, which fetches the record from the singleton's cursorFor.
  const KsCursor cursor(shape);
  setCursor(cursor.data());
}

void KsCursorManager::pushCursor() {
  if (m_current != nullptr) m_saved.push_back(m_current);
}

void KsCursorManager::popCursor() {
  if (m_saved.empty()) return;
  // Copied before pop_back, since back() refers into the vector.
  const std::shared_ptr<KsCursorData> top = m_saved.back();
  m_saved.pop_back();
  setCursor(top);
}
