// An add-on whose script starts count downloads of url at once (every other one cached) and waits
// for all of them; with "updater" and a target, count downloads of the Updater to the target and
// a number. Prints "log <line>" for each log line that says a download could not be written, and
// "completed <n> ok <k> grown <kB>": how many completed, how many of them succeeded, and how far the
// process's peak resident memory rose above what it used before the downloads began. Exits 0 when
// every download completed.
// Usage: extenda_download_helper <url> <count> [updater <target>]. The add-on's folder is
// $XDG_DATA_HOME/addons/30041/. The caller points HOME and the XDG folders at a fresh folder and
// sets QT_QPA_PLATFORM.

#include "addon/KsJsAddon.h"
#include "ksbase/KsLog.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kDeadlineMs = 300 * 1000;

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
qint64 statusKb(const QByteArray& name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name + ':')) return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// Sets the peak resident memory back to what the process uses now.
bool clearPeak() {
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

QByteArray scriptOf(const QString& url, int count) {
  return QStringLiteral("var downloaders = [];\n"
                        "var results = [];\n"
                        "function main() {\n"
                        "  for (var i = 0; i < %2; ++i) {\n"
                        "    var d = new HttpDownloader();\n"
                        "    d.setMakeCache(i % 2 == 0);\n"
                        "    d.completed.connect(function(ok) { results.push(ok); });\n"
                        "    downloaders.push(d);\n"
                        "    d.get('%1/' + i);\n"
                        "  }\n"
                        "}\n")
      .arg(url)
      .arg(count)
      .toUtf8();
}

QByteArray updaterScriptOf(const QString& url, int count, const QString& target) {
  return QStringLiteral("var updaters = [];\n"
                        "var results = [];\n"
                        "function main() {\n"
                        "  for (var i = 0; i < %2; ++i) {\n"
                        "    var u = new Updater();\n"
                        "    u.completed.connect(function(ok) { results.push(ok); });\n"
                        "    updaters.push(u);\n"
                        "    u.downloadFile('%1/' + i, '%3' + i);\n"
                        "  }\n"
                        "}\n")
      .arg(url)
      .arg(count)
      .arg(target)
      .toUtf8();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool updater = argc == 5 && qstrcmp(argv[3], "updater") == 0;
  if (argc != 3 && !updater) return 2;
  const QString url = QString::fromLocal8Bit(argv[1]);
  const int count = QString::fromLocal8Bit(argv[2]).toInt();
  ksbase::setLogSink([](const ksbase::KsLogRecord& record) {
    if (!record.text.contains(QStringLiteral("cannot write"))) return;
    std::printf("log %s\n", record.text.toUtf8().constData());
    std::fflush(stdout);
  });

  extenda_test::writeVerifyKeys({extenda_test::testKey(0).publicPkcs1Pem});
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/addons/30041/");
  const KsUtility::zip::MemoryEntries entries =
      extenda_test::addonEntries(1, {qMakePair(QStringLiteral("main.js"),
                                               updater ? updaterScriptOf(url, count, QString::fromLocal8Bit(argv[4]))
                                                       : scriptOf(url, count))});
  extenda_test::writeFile(folder + QStringLiteral("30041"), extenda_test::makePackage(entries, extenda_test::testKey(0).privatePem));
  KsAddon* addon = KsAddon::create(1, QStringLiteral("30041"), 1, QStringLiteral("downloads"), nullptr, folder,
                                   KsAddon::OrdinaryUnlisted);
  auto* script = qobject_cast<KsJsAddon*>(addon);
  if (script == nullptr) return 3;

  if (!clearPeak()) return 4;
  const qint64 before = statusKb("VmRSS");
  script->start();
  int completed = 0;
  QElapsedTimer clock;
  clock.start();
  QTimer tick;  // wakes the wait below now and then, so that the deadline holds
  tick.start(100);
  while (completed < count && clock.elapsed() < kDeadlineMs) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    completed = script->engine()->evaluate(QStringLiteral("results.length")).toInt32();
  }
  const int ok = script->engine()->evaluate(QStringLiteral("results.filter(function(r) { return r; }).length")).toInt32();
  const qint64 grown = statusKb("VmHWM") - before;
  addon->release();
  ksbase::setLogSink(nullptr);

  std::printf("completed %d ok %d grown %lld\n", completed, ok, static_cast<long long>(grown));
  std::fflush(stdout);
  return completed == count ? 0 : 1;
}
