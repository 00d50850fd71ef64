/*
 * Builds and drives one template add-on. create2 makes a script add-on from an absolute folder,
 * puts it under shutdown watch and makes this object its receiver, so bytes the script sends
 * return through receive and leave as sigRecv. The host's connect, disconnect and invoke act on
 * this QObject through m_self. start, stop, send and the getters need a prior successful create;
 * before that they do nothing or return empty, zero or false.
 */
#include "component/KsAddonWrapper.h"

#include "KsAddonLog.h"
#include "addon/KsAddonShutdown.h"

#include <QDir>
#include <QMetaMethod>

namespace {

constexpr uint kScriptAddonType = 1;

// The host names the template's folder; only an absolute one is taken.
QString templateFolder(const QString& path) {
  // Backslashes become '/' before the checks, so "C:\\addons\\t" ends as "C:/addons/t/". A
  // relative path gives an empty folder, which create2 treats as a failed create.
  const QString folder = QDir::fromNativeSeparators(path);
  if (!QDir::isAbsolutePath(folder)) return {};
  // cleanPath drops any trailing separator, so one is added back: "/a/b/../c/" becomes "/a/c/".
  return QDir::cleanPath(folder) + QLatin1Char('/');
}

}  // namespace

// m_self points at this object, so connect, disconnect and invoke can refuse once it reads null.
KsAddonWrapper::KsAddonWrapper() : m_self(this) {}

// The receiver is cleared before the release, so the add-on no longer reports to a wrapper being
// deleted. Because m_addon is a QPointer, an add-on already destroyed elsewhere is skipped.
KsAddonWrapper::~KsAddonWrapper() {
  if (m_addon) {
    m_addon->setReceiver(nullptr);
    m_addon->release();
  }
}

long KsAddonWrapper::addRef() { return ++m_refs; }

// The result comes from a local, because at zero the object is already gone.
long KsAddonWrapper::release() {
  const long left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// Both names give the same pointer, and each success adds one reference that the caller must
// release.
bool KsAddonWrapper::queryInterface(const char* interfaceName, void** out) {
  if (out == nullptr) return false;
  if (ksIsSameIID(interfaceName, IUnk_UUID) || ksIsSameIID(interfaceName, IVeyoAddon_UUID)) {
    *out = static_cast<IVeyoAddon*>(this);
    addRef();
    return true;
  }
  *out = nullptr;
  return false;
}

bool KsAddonWrapper::connect(const char* signal, QObject* receiver, const char* method, int connectionType) {
  if (!m_self) return false;
  return static_cast<bool>(
      QObject::connect(m_self.data(), signal, receiver, method, static_cast<Qt::ConnectionType>(connectionType)));
}

bool KsAddonWrapper::disconnect(const char* signal, QObject* receiver, const char* method) {
  if (!m_self) return false;
  return QObject::disconnect(m_self.data(), signal, receiver, method);
}

bool KsAddonWrapper::invoke(const char* methodSignature, void** arguments) {
  if (!m_self || methodSignature == nullptr) return false;
  const QMetaObject* meta = m_self->metaObject();
  // Normalizing lets texts that differ only in spacing find the same method. An unknown signature
  // returns false.
  const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(methodSignature).constData());
  if (index < 0) return false;
  const QMetaMethod method = meta->method(index);
  // Without an argument array only a method that takes and gives back nothing can run.
  if (arguments == nullptr && (method.parameterCount() > 0 || method.returnType() != QMetaType::Void)) return false;
  // metacall reads slot 0 of the array as the return value, so this one-slot array serves only a
  // method that takes no arguments and returns void.
  void* none[] = {nullptr};
  QMetaObject::metacall(m_self.data(), QMetaObject::InvokeMetaMethod, index, arguments ? arguments : none);
  return true;
}

void KsAddonWrapper::create(uint addonId, uint version, const QString& name, const QString& path, int proVersion) {
  create2(addonId, version, name, path, proVersion, nullptr);
}

void KsAddonWrapper::create2(uint addonId, uint version, const QString& name, const QString& path, int proVersion,
                             QObject* parent) {
  // A second create is ignored while the first add-on lives. Once that add-on is destroyed,
  // m_addon reads null and a new create can succeed.
  if (m_addon) return;
  const QString folder = templateFolder(path);
  // The numeric id becomes the add-on's decimal text id, e.g. 1234 becomes "1234". addonId() turns
  // it back with toUInt.
  KsAddon* addon = folder.isEmpty() ? nullptr
                                    : KsAddon::create(kScriptAddonType, QString::number(addonId), version, name, parent,
                                                      folder, KsAddon::OrdinaryUnlisted);
  if (addon == nullptr) {
    ADDON_LOG(1, QStringLiteral("[Template] JS object create failure id=%1").arg(addonId));
    return;
  }
  m_addon = addon;
  KsAddonShutdown::watch(addon);
  addon->setProVersion(proVersion);
  addon->setTemplate(true);
  addon->setReceiver(this);
}

void KsAddonWrapper::start() {
  if (m_addon) m_addon->start();
}

void KsAddonWrapper::stop() {
  if (m_addon) m_addon->stop();
}

QString KsAddonWrapper::addonName() { return m_addon ? m_addon->addonName() : QString(); }

uint KsAddonWrapper::version() { return m_addon ? m_addon->version() : 0; }

// A text id that is not a number reads back as 0.
uint KsAddonWrapper::addonId() { return m_addon ? m_addon->addonId().toUInt() : 0; }

bool KsAddonWrapper::send(const char* data, uint length) { return m_addon && m_addon->send(data, length); }

// The add-on calls this when its script sends, and the bytes go unchanged to whoever connected to
// sigRecv.
void KsAddonWrapper::receive(uint addonId, const QByteArray& data) { emit sigRecv(addonId, data); }
