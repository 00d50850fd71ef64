// Linked into the framework's helper programs that delete their Qt application object (the test
// programs get the same from the Qt test main).
// Deleting the application object leaves Qt's offscreen platform objects (screen, cursor) behind;
// they are made once per process, with the application. Full stacks let the suppression name the
// place they are made.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}
