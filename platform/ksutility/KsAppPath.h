#pragma once
// Folders of the application and of the per-user add-on data.

#include <QString>

namespace KsUtility {

class AppDataPath {
 public:
  // Per-user folder of open-platform add-ons: $XDG_DATA_HOME/kestrin/veyo/addonsex/ (by default
  // ~/.local/share/...), with a trailing separator. The folder is not created here.
  static QString GetOpenplatformAddonsexPath();
};

namespace app {
// Folder of the running program, with a trailing '/'.
QString appRootPath();
}  // namespace app

}  // namespace KsUtility
