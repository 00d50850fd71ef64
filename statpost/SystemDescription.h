#pragma once
// The machine and installation as every report describes them: operating system, browser version,
// screen, language and the host program's version. Worked out once at start-up.

#include <filesystem>
#include <optional>
#include <string>

namespace vp::tally {

struct ScreenMode {
  std::u16string resolution;  // "1920.1080"
  std::u16string colourDepth;  // "32"
};

class SystemDescription {
 public:
  static constexpr int kOsCodeUnknown = 1;

  // Linux is no Windows version the statistics know: always "WindowsGetFailed".
  static std::u16string OsName();
  // "msie%d.0" from the registry's Internet Explorer version (0 when absent).
  static std::u16string BrowserVersion();
  // A screen setting "WxH" or "WxHxD" first, else the first connected connector under drmRoot.
  static std::optional<ScreenMode> Screen(const std::string& setting,
                                          const std::filesystem::path& drmRoot = "/sys/class/drm");
  static std::u16string Language() { return u"zh_cn"; }
  // "(product a.b.c.d)-file a.b.c.d" of the host program; empty when it has no version.
  static std::u16string HostVersion();

  // A text or 32-bit number value under HKEY_LOCAL_MACHINE; nothing when absent or of another type.
  static std::optional<std::u16string> ReadMachineText(const char16_t* keyPath, const char16_t* valueName);
};

}  // namespace vp::tally
