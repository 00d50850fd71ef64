#pragma once
// A fixture that makes script add-ons from packages in fresh folders, with a recorder object
// ("Recorder") that their scripts report to.

#include "addon/KsJsAddon.h"
#include "script/KsScriptObjectManager.h"
#include "script/KsScriptWrap.h"
#include "support/HostFixture.h"
#include "support/ScriptRecorder.h"
#include "testing/WaitUntil.h"

#include <QScriptEngine>

#include <memory>

struct AddonReleaser {
  void operator()(KsAddon* addon) const { addon->release(); }
};
using AddonPtr = std::unique_ptr<KsJsAddon, AddonReleaser>;

class ScriptAddonFixture : public HostFixture {
 protected:
  void TearDown() override {
    getScriptObjectManager()->clear();
    TestOpConnection::registerFactory(false);
    HostFixture::TearDown();
  }

  // A fresh folder holding the package, since the memory cache never forgets a folder.
  QString install(uint id, const KsUtility::zip::MemoryEntries& entries) {
    const QString folder =
        QStringLiteral("%1/addons/%2/").arg(QString::fromStdString(home.path().string())).arg(++m_installs);
    extenda_test::writeFile(folder + QString::number(id), extenda_test::makePackage(entries, extenda_test::testKey(0).privatePem));
    return folder;
  }

  // An add-on of one script file, main.js, at version 3.
  AddonPtr make(uint id, const QByteArray& script, KsAddon::Type kind = KsAddon::OrdinaryUnlisted,
                const KsUtility::zip::MemoryEntries& more = {}) {
    const QString folder = install(id, extenda_test::addonEntries(3, {qMakePair(QStringLiteral("main.js"), script)}, more));
    return create(id, folder, kind);
  }

  AddonPtr create(uint id, const QString& folder, KsAddon::Type kind = KsAddon::OrdinaryUnlisted) {
    auto* addon = KsAddon::create(1, QString::number(id), 3, QStringLiteral("n"), nullptr, folder, kind);
    AddonPtr made(static_cast<KsJsAddon*>(addon));
    if (made) made->addGlobalObject("Recorder", &recorder, QScriptEngine::QtOwnership);
    return made;
  }

  // Evaluates code in the add-on's engine; an uncaught exception comes back as its text.
  static QScriptValue run(KsJsAddon* addon, const QString& code) {
    QScriptEngine* engine = addon->engine();
    const QScriptValue result = engine->evaluate(code);
    if (!engine->hasUncaughtException()) return result;
    const QScriptValue exception = engine->uncaughtException();
    engine->clearExceptions();
    return QScriptValue(QStringLiteral("thrown: ") + exception.toString());
  }

  ScriptRecorder recorder;
  int m_installs { 0 };
};
