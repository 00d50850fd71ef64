/*
 * Checks the component loader against a probe library that counts its live objects. A successful
 * load hands back both a module and an object, with one probe object alive; unloading releases
 * that object but leaves the library mapped. Each failing load clears both outputs. Unload turns
 * down a module it never handed out and a module given back a second time. ProbeObjectsAlive reads
 * the probe's counter without ever mapping the library itself.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "base/ErrorCodes.h"
#include "kernel/TextConversion.h"
#include "support/ComponentProbe.h"
#include "testing/BuildPaths.h"
#include "vpcommon/XCom.h"

using vp::base::XCom;

namespace {

// The probe sits in the build's library directory, so every case uses an absolute path.
std::string ProbePath() { return (ks_testing::LibDir() / "libvpcommon_component_probe.so").string(); }

int ProbeObjectsAlive() {
  // RTLD_NOLOAD only returns a handle when the library is already mapped, so -1 means it is not
  // loaded. The dlclose then drops only the reference this dlopen took.
  void* library = dlopen(ProbePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return -1;
  auto alive = reinterpret_cast<int (*)()>(dlsym(library, "ProbeObjectsAlive"));
  const int count = alive != nullptr ? alive() : -1;
  dlclose(library);
  return count;
}

}  // namespace

TEST(XCom, LoadsTheLibraryAndAsksItsClassObjectEntry) {
  HMODULE module = nullptr;
  void* object = nullptr;
  ASSERT_EQ(XCom::XCoLoadClassObject(winport::Utf8ToUtf16(ProbePath()).c_str(), kProbeInterface, &module, &object), S_OK);
  ASSERT_NE(module, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(ProbeObjectsAlive(), 1);

  EXPECT_EQ(XCom::XCoUnload(module, static_cast<IUnknown*>(object)), S_OK);
  EXPECT_EQ(ProbeObjectsAlive(), 0) << "the object is released";
  // After XCoUnload has released the object, the probe must still be mapped, or this dlopen with
  // RTLD_NOLOAD would return null.
  void* still = dlopen(ProbePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << "a component library stays mapped";
  if (still != nullptr) dlclose(still);
}

TEST(XCom, FailuresLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::u16string path;
    IID iid;
  };
  const std::u16string probe = winport::Utf8ToUtf16(ProbePath());
  const std::u16string noEntry = winport::Utf8ToUtf16((ks_testing::LibDir() / "libvpbase.so").string());
  // Each case must fail. A bare file name fails even though the probe exists under that name in
  // the library directory, and the zero IID makes the probe's entry return E_FAIL.
  const Case cases[] = {
      {"missing file", u"/nonexistent/libnothing.so", kProbeInterface},
      {"relative path", u"libvpcommon_component_probe.so", kProbeInterface},
      {"no class-object entry", noEntry, kProbeInterface},
      {"interface refused", probe, IID {}},
  };
  for (const Case& c : cases) {
    // The outputs start as non-null junk so the check below proves the loader clears them on
    // failure rather than leaving them untouched.
    HMODULE module = reinterpret_cast<HMODULE>(1);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(XCom::XCoLoadClassObject(c.path.c_str(), c.iid, &module, &object), S_OK) << c.what;
    EXPECT_EQ(module, nullptr) << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  HMODULE module = nullptr;
  void* object = nullptr;
  EXPECT_EQ(XCom::XCoLoadClassObject(nullptr, kProbeInterface, &module, &object), E_INVALIDARG);
  EXPECT_EQ(XCom::XCoLoadClassObject(probe.c_str(), kProbeInterface, nullptr, &object), E_POINTER);
}

TEST(XCom, UnloadRefusesModulesItDidNotHandOut) {
  HMODULE module = nullptr;
  void* object = nullptr;
  ASSERT_EQ(XCom::XCoLoadClassObject(winport::Utf8ToUtf16(ProbePath()).c_str(), kProbeInterface, &module, &object), S_OK);
  // A forged module is refused with E_INVALIDARG, yet the object passed along is still released,
  // which drops the count to 0.
  EXPECT_EQ(XCom::XCoUnload(reinterpret_cast<HMODULE>(0x1000), static_cast<IUnknown*>(object)), E_INVALIDARG);
  EXPECT_EQ(ProbeObjectsAlive(), 0) << "the object is released all the same";
  EXPECT_EQ(XCom::XCoUnload(module, nullptr), S_OK);
  // The first unload of the real module, with no object to release, succeeds; the repeat finds
  // nothing to give back.
  EXPECT_EQ(XCom::XCoUnload(module, nullptr), E_INVALIDARG) << "a module is given back once";
}
