#pragma once
// The alias table: short names that stand for the start of a resource address, such as "ksgui"
// for "dll:///theme/gui", so that "ksgui:icon.png" names "dll:///theme/gui/icon.png". One per
// process, made on first use; lives on the user-interface thread.

#include <map>

#include "core/KsRttiObject.h"
#include "core/KsSharedHolder.h"
#include "core/KsString.h"
#include "core/KsStringPair.h"

class KsAssignLib : public KsRttiObject {
 public:
  static const ClassRecord* staticClassRecord();
  // Null once the process has destroyed the table at exit.
  static KsAssignLib* instance();
  static KsAssignLib* existing();

  const ClassRecord* classRecord() const override;

  // Adds the alias first -> second, replacing one of the same name. An empty name or target is
  // refused (false): it could never expand to anything useful.
  bool addAlias(const KsStringPair& alias);
  bool contains(const KsString& name) const { return m_aliases->count(name) != 0; }
  int count() const { return static_cast<int>(m_aliases->size()); }

  // Replaces a leading alias and the ':' after it by its target and a '/', again and again while
  // the text starts with an alias; then turns '\' into '/' and drops trailing '/'. Names shorter
  // than two letters are never aliases (drive letters). Sets the default aliases first when they
  // are not set. An alias that leads back to itself is not expanded.
  KsString expand(const KsString& text);

  // "home" (the application root), "bin" and "root" (the program's folder) and "ksgui" (the theme
  // bundle). Does nothing when already set.
  void setDefaults();
  bool isInitialised() const { return m_initialised; }
  // Removes every alias; the next expansion sets the defaults again.
  void clear();

 private:
  bool m_initialised = false;
  KsSharedHolder<std::map<KsString, KsString>> m_aliases;
};
