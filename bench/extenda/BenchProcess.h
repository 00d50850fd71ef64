#pragma once
// The process an add-on benchmark runs in: offscreen unless told otherwise, a fresh configuration
// folder holding the test verification key, the application object, and no log output (a line
// per add-on start would be measured too).

#include "ksbase/KsLog.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

class BenchProcess {
 public:
  BenchProcess(int& argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
    m_application = std::make_unique<QApplication>(argc, argv);
    ksbase::setLogSink([](const ksbase::KsLogRecord&) {});
    extenda_test::writeVerifyKeys({extenda_test::testKey(0).publicPkcs1Pem});
  }

  QString home() const { return m_home.path(); }

 private:
  QTemporaryDir m_home;
  std::unique_ptr<QApplication> m_application;
};
