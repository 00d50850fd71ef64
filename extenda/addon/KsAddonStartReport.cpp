/*
 * Sends each add-on start to the statistics library's real-time report entry, which is looked up
 * once per process. send() packs the three values into a 12-byte record and returns silently when
 * the entry is null.
 */
#include "addon/KsAddonStartReport.h"

#include "KsAddonLog.h"
#include "ksutility/KsAppPath.h"
#include "ksutility/KsModule.h"
#include "veyostatistics/VeyoStatistics.h"

#include <QtEndian>

namespace {

constexpr int kReportType = 1;
constexpr char kReportTag[] = "DRS";
constexpr int kReportFlags = 16;

HttpRealTimeReportFunction reportFunction() {
  // Initialised on the first call only; a failed load or lookup is kept as null, so later sends
  // return at once.
  static const HttpRealTimeReportFunction function = [] {
    const QString path = KsUtility::app::appRootPath() + QStringLiteral("libveyostatistics.so");
    void* library = KsUtility::system::loadLibraryEx(path);
    if (library == nullptr) {
      ADDON_LOG(1, QStringLiteral("no statistics library at ") + path);
      return HttpRealTimeReportFunction(nullptr);
    }
    return reinterpret_cast<HttpRealTimeReportFunction>(KsUtility::system::getProcAddress(library, "HttpRealTimeReport"));
  }();
  return function;
}

}  // namespace

void KsAddonStartReport::send(quint32 addonId, quint32 elapsedMs, quint32 version) {
  const HttpRealTimeReportFunction report = reportFunction();
  if (report == nullptr) return;
  unsigned char bytes[12];
  qToLittleEndian(addonId, bytes);
  qToLittleEndian(elapsedMs, bytes + 4);
  qToLittleEndian(version, bytes + 8);
  report(kReportType, bytes, sizeof bytes, kReportTag, kReportFlags);
}
