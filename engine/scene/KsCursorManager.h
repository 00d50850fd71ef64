#pragma once
// The process's cursors: one record per shape, loaded on first request and kept until exit, the
// current record and a stack of saved ones. SetCursor is called only when the cursor on screen
// must change. Made on first use and destroyed at exit; used on the user-interface thread.

#include <map>
#include <memory>
#include <vector>

#include "core/KsSingleton.h"
#include "scene/KsCursor.h"

class KsCursorManager {
 public:
  // Null once the process has destroyed it at exit.
  static KsCursorManager* instance() { return KsSingleton<KsCursorManager>::instance(); }

  KsCursorManager();
  KsCursorManager(const KsCursorManager&) = delete;
  KsCursorManager& operator=(const KsCursorManager&) = delete;
  // Drops the saved cursors and puts the arrow back.
  ~KsCursorManager();

  // Null for the shapes 24 and 25, which have no cursor.
  std::shared_ptr<KsCursorData> cursorFor(int shape);
  // Nothing when the record is current already and null or on screen; otherwise it becomes current
  // and its cursor is set when the screen shows another.
  void setCursor(const std::shared_ptr<KsCursorData>& record);
  void setCursorShape(int shape);
  // Saves the current record; nothing without one.
  void pushCursor();
  // Makes the last saved record current again; nothing when none is saved.
  void popCursor();
  const std::shared_ptr<KsCursorData>& current() const { return m_current; }

 private:
  std::shared_ptr<KsCursorData> m_current;
  std::shared_ptr<KsCursorData> m_arrow;
  std::map<int, std::shared_ptr<KsCursorData>> m_shapes;
  std::vector<std::shared_ptr<KsCursorData>> m_saved;
};
