// A host that ends its QApplication while add-on windows and the add-ons' tooltip are open, and
// only afterwards lets go of its add-on manager and its template add-on (as static objects do).
// Exits 0 when that is safe.
// The caller points HOME and the XDG folders at a fresh folder and sets QT_QPA_PLATFORM.

#include "addon/KsJsAddon.h"
#include "script/KsScriptWrap.h"
#include "addonmanager/KsAddonManager.h"
#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "support/TestFiles.h"
#include "uiforge/DuiFrameWindow.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

// Released after main returns, long after the application object.
std::unique_ptr<KsAddonManager> g_manager;
comptr<IVeyoAddon> g_template;
std::unique_ptr<QObject> g_templateParent;

// A package of the add-on id in a folder of its own; the folder.
QString installAddon(const QString& root, uint id) {
  const QString folder = root + QStringLiteral("/addons/%1/").arg(id);
  const QByteArray xml = QStringLiteral("<window width=\"40\" height=\"40\"><DuiImageWidget width=\"10\" height=\"10\" "
                                        "image=\"*%1/red.png\"/></window>")
                             .arg(id)
                             .toUtf8();
  const KsUtility::zip::MemoryEntries entries = extenda_test::addonEntries(
      1, {qMakePair(QStringLiteral("main.js"), QByteArray("function main() {} function unload() {}"))},
      {qMakePair(QStringLiteral("ui/main.xml"), xml), qMakePair(QStringLiteral("red.png"), extenda_test::pngOf(Qt::red))});
  extenda_test::writeFile(folder + QString::number(id),
                          extenda_test::makePackage(entries, extenda_test::testKey(0).privatePem));
  return folder;
}

bool openWindow(KsAddon* addon) {
  auto* script = qobject_cast<KsJsAddon*>(addon);
  if (script == nullptr || !script->createWindow(QStringLiteral("*%1/ui/main.xml").arg(addon->addonId()))) return false;
  qobject_cast<QWidget*>(KsScriptWrap::objectOf(script->engine()->globalObject().property(QStringLiteral("Window"))))->show();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  extenda_test::writeVerifyKeys({extenda_test::testKey(0).publicPkcs1Pem});

  g_manager = std::make_unique<KsAddonManager>(nullptr, comptr<IChannel>(), nullptr);
  KsAddon* managed = KsAddon::create(1, QStringLiteral("30031"), 1, QStringLiteral("managed"), g_manager.get(),
                                     installAddon(root, 30031), KsAddon::Ordinary);
  if (managed == nullptr || !g_manager->isAddonLoaded(30031) || !openWindow(managed)) return 2;

  void* out = nullptr;
  if (createComInstance("com.veyo.addon", nullptr, &out) != 0) return 3;
  g_template = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IVeyoAddon>(IVeyoAddon_UUID);
  g_templateParent = std::make_unique<QObject>();
  g_template->create2(30032, 1, QStringLiteral("template"), installAddon(root, 30032), 0, g_templateParent.get());
  if (!openWindow(g_templateParent->findChild<KsAddon*>(QStringLiteral("30032")))) return 4;

  auto* script = qobject_cast<KsJsAddon*>(managed);
  script->engine()->evaluate(QStringLiteral("new ToolTip().showToolTip('bye')"));
  if (script->engine()->hasUncaughtException()) return 5;

  std::printf("windows open: %d\n", static_cast<int>(QApplication::topLevelWidgets().size()));
  std::fflush(stdout);
  return 0;
}
