/*
 * Script-side helpers for one add-on. The coordinate calls read a {x, y} map with readPoint, ask
 * the host's utility service where the widget is, and answer with a new map from pointMap; any bad
 * input gives {x: 0, y: 0}. unCompress inflates gzip only, up to kMaxUncompressedBytes, and
 * compress reports false. isFileExists looks in the add-on's resources first, then on disk beneath
 * the add-on or user folder, and refuses names that leave that folder. setWindowTopmost switches a
 * frame window's stay-on-top flag without moving the window or shifting the focus.
 */
#include "scriptproxy/KsUtilityScriptObjectProxy.h"

#include "KsAddonLog.h"
#include "addonmanager/KsAddonResourceHandler.h"
#include "component/KsServiceRoot.h"
#include "ksutility/KsFileExist.h"
#include "ksutility/KsGzip.h"
#include "scriptproxy/KsConfinedPath.h"
#include "uiforge/DuiApplication.h"
#include "uiforge/DuiFrameWindow.h"
#include "uiforge/KsBinaryStream.h"

#include <QCursor>
#include <QVariantMap>

namespace {

QVariant pointMap(const QPoint& point) {
  return QVariantMap {{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()}};
}

// The point a script passes as {x, y}; false when it is no map with both.
bool readPoint(const QVariant& value, QPoint* point) {
  // Only a map counts, so a number, string or list gives false. A key whose value is not numeric
  // still passes, and toInt turns it into 0.
  if (value.type() != QVariant::Map) return false;
  const QVariantMap map = value.toMap();
  if (!map.contains(QStringLiteral("x")) || !map.contains(QStringLiteral("y"))) return false;
  *point = QPoint(map.value(QStringLiteral("x")).toInt(), map.value(QStringLiteral("y")).toInt());
  return true;
}

// The service is looked up again on every call. It is empty when the host does not provide it, and
// callers then return the origin.
comptr<IVeyoUtilityEx> hostUtility() {
  return KsServiceRoot::queryService<IVeyoUtilityEx>(kCommonServiceName, IVeyoUtilityEx_UUID);
}

}  // namespace

KsUtilityScriptObjectProxy::KsUtilityScriptObjectProxy(const QString& addonFolder, const QString& addonId,
                                                       QObject* parent)
    : QObject(parent), m_addonFolder(addonFolder), m_addonId(addonId) {}

KsUtilityScriptObjectProxy::~KsUtilityScriptObjectProxy() = default;

QVariant KsUtilityScriptObjectProxy::toScreenCoordinate(DuiWidget* widget, const QVariant& p) {
  QPoint point;
  const comptr<IVeyoUtilityEx> host = hostUtility();
  // A missing point, widget or host service gives the origin. Example: a widget at screen position
  // (100, 50) and p {x: 10, y: 5} give {x: 110, y: 55}.
  if (!readPoint(p, &point) || widget == nullptr || !host) return pointMap(QPoint());
  return pointMap(host->widgetScreenPos(widget) + point);
}

QVariant KsUtilityScriptObjectProxy::toWidgetCoordinate(DuiWidget* widget, const QVariant& p) {
  QPoint point;
  const comptr<IVeyoUtilityEx> host = hostUtility();
  if (!readPoint(p, &point) || widget == nullptr || !host) return pointMap(QPoint());
  return pointMap(host->screenToWidget(widget, point));
}

QVariant KsUtilityScriptObjectProxy::cursorPos() { return pointMap(QCursor::pos()); }

bool KsUtilityScriptObjectProxy::compress(KsBinaryStream* /*src*/, KsBinaryStream* /*des*/, qint32 /*t*/) { return false; }

bool KsUtilityScriptObjectProxy::unCompress(KsBinaryStream* src, KsBinaryStream* des, qint32 /*t*/) {
  if (src == nullptr || des == nullptr) return false;
  QByteArray inflated;
  // The third argument is ignored. Only gzip data is read, and output larger than
  // kMaxUncompressedBytes fails the call with des left unchanged.
  if (!KsUtility::zip::UnZipGzip(src->data(), inflated, kMaxUncompressedBytes)) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 unCompress failed: not gzip, or more than %2 bytes").arg(m_addonId).arg(kMaxUncompressedBytes));
    return false;
  }
  des->setData(inflated);
  return true;
}

bool KsUtilityScriptObjectProxy::isFileExists(const QString& name, bool useUserFolder) {
  KsAddonResourceHandler* resources = KsAddonResourceHandler::instance();
  bool exists = false;
  QString fullPath = name;
  // A name the package resources know is reported present without touching the disk.
  if (resources->exists(name)) {
    exists = true;
  } else {
    QString path = name;
    KsAddonResourceHandler::ResourceName parsed;
    // A resource-style name that parses contributes only its path part; any other name is used
    // whole.
    if (KsAddonResourceHandler::parseName(name, parsed)) path = parsed.path;
    const QString base = useUserFolder ? DuiApplication::instance()->currentUserPath() : m_addonFolder;
    QString why;
    fullPath = KsConfinedPath::join(base, path, &why);
    // join gives an empty path when the result would leave base, and the call then reports false.
    // The plain concatenation is built only so the log line below shows what was asked.
    if (fullPath.isEmpty()) {
      ADDON_LOG(1, QStringLiteral("addonId:%1 file %2 refused: %3").arg(m_addonId, name, why));
      fullPath = base + path;
    } else {
      exists = KsUtility::ufile::FileExist(fullPath);
    }
  }
  ADDON_LOG(1, QStringLiteral("KsUtilityScriptObjectProxy::isFileExists.result is: ") +
                   (exists ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" file name: ") + fullPath);
  return exists;
}

void KsUtilityScriptObjectProxy::setWindowTopmost(QObject* window, bool topmost) {
  auto* frame = qobject_cast<DuiFrameWindow*>(window);
  // Nothing happens for an object that is not a frame window, or whose flag already matches, so a
  // repeated call does not hide and show the window again.
  if (frame == nullptr || frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
  // Changing a window's flags hides it; it comes back where it was, without taking the focus.
  const QRect geometry = frame->geometry();
  const bool visible = frame->isVisible();
  const bool active = frame->isActiveWindow();
  const bool quietBefore = frame->testAttribute(Qt::WA_ShowWithoutActivating);
  // An inactive window is shown without activation so it does not take the focus; an active one is
  // shown normally and activated again below.
  frame->setAttribute(Qt::WA_ShowWithoutActivating, !active);
  frame->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  frame->setGeometry(geometry);
  if (visible) frame->show();
  if (active) frame->activateWindow();
  // The attribute goes back to its earlier value, so later shows behave as they did before.
  frame->setAttribute(Qt::WA_ShowWithoutActivating, quietBefore);
}
