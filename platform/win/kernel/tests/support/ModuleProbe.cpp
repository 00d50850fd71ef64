// A library that the module tests load and unload by its path.

extern "C" __attribute__((visibility("default"))) int ModuleProbeAnchor() { return 1; }
