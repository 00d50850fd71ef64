#pragma once
// Resource bundles compiled into the program (see ks_resource_bundle in the build), served by the
// resource library under "dll:///" followed by each entry's name.

// Adds each entry of a bundle: names[i] holds sizes[i] bytes, the entries' bytes follow one another
// in data in table order. Empty entries are skipped; an entry of a name already registered
// replaces it. Always true.
bool registerResourceBundle(int count, const char* const* names, const char* data, const int* sizes);

// The engine's theme images, "dll:///theme/gui/<name>.png" (alias "ksgui"). Registered on the
// first call only.
bool registerThemeBundle();
