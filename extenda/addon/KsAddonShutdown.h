#pragma once
// Qt 5 ends badly when a widget outlives the application object. When the application object
// goes, one routine closes every live add-on manager as close() does, deletes the add-ons and
// windows it was asked to watch (template add-ons, add-ons whose deletion waits for the event loop,
// the framework's own windows) and empties the resource caches. What is left to do afterwards
// finds nothing. User-interface thread.

class KsAddon;
class KsAddonManager;
class QWidget;

class KsAddonShutdown {
 public:
  static void addManager(KsAddonManager* manager);
  static void removeManager(KsAddonManager* manager);
  // Deleted by the routine when it is still alive then.
  static void watch(KsAddon* addon);
  static void watch(QWidget* window);

 private:
  static void onApplicationExit();
  static void ensureRoutine();
};
