#pragma once
// Paths that scripts choose, kept inside the folders they are given. A path is cleaned ("." and
// ".." resolved as text) and must lie inside its folder both as text and with the links of its
// existing part followed; a link that leads nowhere is refused, since creating a file through it
// would create its target wherever that is.

#include <QString>

class KsConfinedPath {
 public:
  // The cleaned base + relative, where '\' separates folders too and a leading '/' stays inside
  // the base. Empty, with the reason in why, when the result is not strictly inside the base.
  static QString join(const QString& base, const QString& relative, QString* why);

  // Whether the absolute path lies at or under the folder.
  static bool isInside(const QString& path, const QString& folder);
};
