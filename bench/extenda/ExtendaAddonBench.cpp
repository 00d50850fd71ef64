// Prints (a) how long the framework takes to make and start an add-on from its signed package,
// next to a bare QScriptEngine that evaluates the same scripts and calls main, and (b) how many
// calls per second KsJsAddon::callScript makes, next to QScriptValue::call of a function fetched
// once; each with the ratio.

#include "BenchProcess.h"
#include "addon/KsJsAddon.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QScriptEngine>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Each side of (a) is timed this many times and the median is printed; with 40 values, median
// returns the 21st smallest, the upper of the two middle ones.
constexpr int kRounds = 40;
constexpr int kCalls = 20000;
// The library loop stops once it reaches kScriptBytes - 512, leaving room for main.js so the two
// files together come to about 20 KB.
constexpr int kScriptBytes = 20 * 1024;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting leaves the caller's samples as they were; it needs at
// least one value, and both callers push kRounds of them.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// About 20 KB of script in two files, with main and answer.
QList<QPair<QString, QByteArray>> scripts() {
  QByteArray library;
  // Each pass appends one helper function of roughly a hundred bytes, until the library is at
  // least 19968 bytes long.
  for (int i = 0; library.size() < kScriptBytes - 512; ++i) {
    library += QStringLiteral("function helper%1(a) { var s = 0; for (var i = 0; i < 8; ++i) { s += a * i + %1; } return s; }\n")
                   .arg(i)
                   .toUtf8();
  }
  // main calls helper0 to helper2 from lib.js, so it only works once both files are evaluated;
  // answer is the function that (b) calls.
  const QByteArray main =
      "var state = { started: 0 };\n"
      "function answer(a, b) { return a * b; }\n"
      "function main() { state.started = helper0(2) + helper1(3) + helper2(4); }\n";
  return {qMakePair(QStringLiteral("lib.js"), library), qMakePair(QStringLiteral("main.js"), main)};
}

QByteArray package(const QList<QPair<QString, QByteArray>>& files) {
  using namespace extenda_test;
  // Signed with test key 0's private key, whose public key BenchProcess wrote as the verify key,
  // so create can accept the package.
  return makePackage(addonEntries(1, files, {qMakePair(QStringLiteral("img/red.png"), pngOf(Qt::red))}),
                     testKey(0).privatePem);
}

void benchCreateAndStart(const QString& root, const QByteArray& packageBytes, const QList<QPair<QString, QByteArray>>& files) {
  std::vector<double> framework;
  std::vector<double> bare;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    const QString folder = root + QStringLiteral("/addons/%1/").arg(round);  // never cached before
    ok = ok && extenda_test::writeFile(folder + QStringLiteral("30001"), packageBytes);

    // The framework time covers create and start only; release comes after the clock is read.
    auto start = Clock::now();
    KsAddon* addon = KsAddon::create(1, QStringLiteral("30001"), 1, QStringLiteral("bench"), nullptr, folder,
                                     KsAddon::OrdinaryUnlisted);
    ok = ok && addon != nullptr && addon->start();
    framework.push_back(msSince(start));
    if (addon) addon->release();

    start = Clock::now();
    // The bare side mirrors start: evaluate each file under its name, then call main with the
    // global object as this.
    auto* engine = new QScriptEngine;
    for (const auto& script : files) engine->evaluate(QString::fromUtf8(script.second), script.first);
    engine->globalObject().property(QStringLiteral("main")).call(engine->globalObject());
    bare.push_back(msSince(start));
    // Checked after the timing so the check itself is not measured; any script error marks the
    // line as FAILED.
    ok = ok && !engine->hasUncaughtException();
    delete engine;
  }
  const double f = median(framework);
  const double b = median(bare);
  // Example: framework 3.0 ms and bare 1.5 ms give a ratio of 2.00, right at the target.
  std::printf("(a) create and start from the package: framework %.3f ms, bare QScriptEngine %.3f ms, ratio %.2f "
              "(target <= 2)%s\n",
              f, b, f / b, ok ? "" : "  (FAILED)");
}

void benchCallScript(const QString& root, const QByteArray& packageBytes) {
  const QString folder = root + QStringLiteral("/addons/calls/");
  extenda_test::writeFile(folder + QStringLiteral("30001"), packageBytes);
  // The add-on is created here but start is not called, so main does not run before the calls.
  auto* addon = static_cast<KsJsAddon*>(KsAddon::create(1, QStringLiteral("30001"), 1, QStringLiteral("bench"), nullptr,
                                                        folder, KsAddon::OrdinaryUnlisted));
  if (addon == nullptr) {
    std::printf("(b) FAILED: no add-on\n");
    return;
  }
  auto start = Clock::now();
  for (int i = 0; i < kCalls; ++i) addon->callScript(QStringLiteral("answer"), {QScriptValue(6), QScriptValue(7)});
  // Calls per second: 20000 calls in 250 ms would give 20000 / 0.25 = 80000.
  const double framework = kCalls / (msSince(start) / 1000.0);

  QScriptEngine* engine = addon->engine();
  const QScriptValue global = engine->globalObject();
  // Fetched once, before the clock starts, so the raw side skips the per-call lookup by name that
  // callScript is given.
  QScriptValue answer = global.property(QStringLiteral("answer"));
  double checksum = 0;
  start = Clock::now();
  // Adding up the results keeps the calls from being optimised away and proves each returned 42:
  // the total must be 42 * 20000 = 840000.
  for (int i = 0; i < kCalls; ++i) checksum += answer.call(global, QScriptValueList {QScriptValue(6), QScriptValue(7)}).toNumber();
  const double raw = kCalls / (msSince(start) / 1000.0);
  std::printf("(b) calls of answer(6, 7): callScript %.0f/s, QScriptValue::call %.0f/s, ratio %.2f (target >= 0.5)%s\n",
              framework, raw, framework / raw, checksum == 42.0 * kCalls ? "" : "  (FAILED)");
  addon->release();
}

}  // namespace

int main(int argc, char** argv) {
  // Must outlive every add-on and engine below, since it owns the application object and the
  // temporary folder they use.
  const BenchProcess process(argc, argv);

  const QList<QPair<QString, QByteArray>> files = scripts();
  const QByteArray packageBytes = package(files);
  std::printf("median of %d rounds; %d bytes of script, package %d bytes\n", kRounds,
              files[0].second.size() + files[1].second.size(), packageBytes.size());
  benchCreateAndStart(process.home(), packageBytes, files);
  benchCallScript(process.home(), packageBytes);
  return 0;
}
