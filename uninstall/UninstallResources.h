#pragma once
// The uninstaller's compiled-in images (uninstall/res/): "uninstall:<name>.png".

// Registers the bundle and the windows' icon (resource 101) on the first call, and the alias
// "uninstall" on every call, so that a cleared alias table finds it again. User-interface thread.
void registerUninstallResources();

// The resource id of the windows' icon, "uninstall:icon.png".
constexpr int kUninstallIconId = 101;
