/*
 * Implements KsAddon's identity accessors over the private object, its deletion, the masking of
 * floating-point traps and the create factory. create logs the request, masks traps, accepts only
 * script type words, and registers the folder with the resource handler. It then installs that
 * handler on the loader and builds a KsJsAddon whose identity it fills before init and parseToc. A
 * failed table of contents releases the add-on. Otherwise it is entered in the loaded table unless
 * OrdinaryUnlisted, then its scripts run, and they may release it. The destructor removes the
 * folder under the same decimal key and drops the add-on from the tables.
 */
#include "addon/KsAddon.h"

#include "KsAddonLog.h"
#include "addon/KsAddonPrivate.h"
#include "addon/KsAddonShutdown.h"
#include "addon/KsJsAddon.h"
#include "addonmanager/KsAddonManager.h"
#include "addonmanager/KsAddonResourceHandler.h"
#include "addonmanager/KsAddonTables.h"
#include "uiforge/DuiResourceLoader.h"

#include <QStringList>

#include <cfenv>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {
// The low three bits of the type word choose the kind. For example 9 & 7 is 1, which is a script,
// while 2 & 7 is 2 and is rejected.
constexpr uint kScriptTypeMask = 7;
constexpr uint kScriptType = 1;
}  // namespace

KsAddon::KsAddon(const QString& id, QObject* parent) : QObject(parent), d(std::make_unique<KsAddonPrivate>()) {
  d->id = id;
}

KsAddon::~KsAddon() {
  // QString::toUInt gives 0 for an id that is not decimal; create uses the same key when it adds
  // the folder.
  KsAddonResourceHandler::instance()->removeAddonFolder(d->id.toUInt());
  KsAddonTables::forget(this);  // an add-on whose parent deleted it is no longer loaded
}

void KsAddon::_setBuildIn(bool builtIn) { d->builtIn = builtIn; }

void KsAddon::setAddonId(const QString& id) { d->id = id; }
QString KsAddon::addonId() const { return d->id; }
void KsAddon::setAddonName(const QString& name) { d->name = name; }
QString KsAddon::addonName() const { return d->name; }
void KsAddon::setAddonPath(const QString& path) { d->path = path; }
QString KsAddon::addonPath() const { return d->path; }
void KsAddon::setAddonType(quint32 type) { d->type = type; }
quint32 KsAddon::addonType() const { return d->type; }
void KsAddon::setVersion(quint32 version) { d->version = version; }
quint32 KsAddon::version() const { return d->version; }
bool KsAddon::isBuildIn() const { return d->builtIn; }

void KsAddon::release() {
  // Set before anything else, so isReleased is true even while deletion is deferred. In the
  // immediate case, the caller must not touch the pointer afterwards.
  m_released = true;
  auto* script = qobject_cast<KsJsAddon*>(this);
  if (script == nullptr || !script->isRunningScript()) {
    delete this;
    return;
  }
  // Deleting the engine under its own call would pull the stack from under the script.
  script->abortScripts();
  // Detached so that a parent's deletion cannot free the add-on under its running script. Watching
  // lets the application's exit routine delete it if the event loop never runs the deferred
  // deletion.
  setParent(nullptr);
  KsAddonShutdown::watch(this);
  deleteLater();
}

void KsAddon::CloseFloatException() {
  fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__) || defined(__i386__)
  // _MM_MASK_MASK sets all six exception mask bits of MXCSR.
  _mm_setcsr(_mm_getcsr() | _MM_MASK_MASK);  // FE_ALL_EXCEPT leaves out the denormal operand
#endif
}

KsAddon* KsAddon::create(uint type, QString id, uint version, const QString& name, QObject* parent, const QString& path,
                         KsAddon::Type kind) {
  // Logged before any check, so rejected add-ons appear too; ADDON_LOG writes line breaks in the
  // name as escapes.
  ADDON_LOG(1, QStringLiteral("addonId:%1 name:%2 addonType:%3 version:%4").arg(id, name).arg(type).arg(version));
  CloseFloatException();
  if ((type & kScriptTypeMask) != kScriptType) {
    ADDON_LOG(1, QStringLiteral("addonId:%1 addonType:%2 is not a script add-on").arg(id).arg(type));
    return nullptr;
  }
  KsAddonResourceHandler::instance()->addAddonFolder(id.toUInt(), path);
  // Template add-ons run without a manager, which would have installed the handler.
  getResourceLoader()->installResourceHandler(KsAddonResourceHandler::instance());
  auto* addon = new KsJsAddon(id, parent);
  addon->_setBuildIn(kind == BuildIn);
  addon->setObjectName(id);
  addon->setAddonName(name);
  addon->setProfiling(false);
  addon->setVersion(version);
  addon->setAddonPath(path);
  addon->setAddonType(type);
  addon->init();
  QStringList scripts;
  // Released before it is entered in the loaded table, so only the destructor's forget is needed.
  if (!addon->parseToc(scripts)) {
    addon->release();
    return nullptr;
  }
  // Entered before the scripts run, so their top-level code finds the add-on already loaded.
  if (kind != OrdinaryUnlisted) KsAddonManager::addLoaded(id.toUInt(), addon);
  addon->setScript(path, scripts);
  // Its own top-level code may have removed it again.
  return addon->isReleased() ? nullptr : addon;
}
