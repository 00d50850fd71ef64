#pragma once
// The library's module object: started when the library is loaded and ended when it is unloaded
// (Linux calls no DllMain: the library's constructor and destructor do it). Starting registers the
// skin beside the library with every skinned-window manager.

#include <string>

class VPDllModule {
 public:
  static VPDllModule& instance();

  void Init();
  void Term();

  // The folder of libpanekit.so, with a trailing "/"; empty when it cannot be had. Read once.
  static const std::u16string& libraryFolder();
};
