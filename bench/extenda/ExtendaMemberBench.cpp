// Prints what a script's use of an object's members costs through the stand-in it holds, next to
// the same use through QtScript's own wrapper of the same object in the same engine, and the ratio:
// (a) calls of a method that changes the widget (updateMicroFocus) on a widget the script made,
// (b) reads of a property (x) of it; each a goal of at most 2. Rounds of the four loops take turns
// in one run, each timed in processor time, and the ratio is the median of the rounds' ratios, so
// that a machine busy with other work stretches both sides alike. Also shown, without a goal: the
// same on a widget of the add-on's window that its XML made, and a stream's read method.

#include "BenchGoal.h"
#include "BenchProcess.h"
#include "addon/KsJsAddon.h"
#include "script/KsScriptWrap.h"
#include "support/TestFiles.h"

#include <QScriptEngine>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kRounds = 61;
constexpr int kUsesPerRound = 20000;

const char kScript[] = R"(
var made;
function main() {
  Sys.createWindow('*30001/ui/main.xml');
  made = new Widget(null);
  made.objectName = 'made';
}
function calls(o, n) { for (var i = 0; i < n; ++i) o.updateMicroFocus(); }
function reads(o, n) { var s = 0; for (var i = 0; i < n; ++i) s += o.x; return s; }
function streamReads(o, n) { var s = 0; for (var i = 0; i < n; ++i) s += o.size(); return s; }
)";

const char kWindow[] =
    "<window name=\"main\" width=\"60\" height=\"40\"><DuiWidget name=\"box\" width=\"50\" height=\"30\">"
    "<DuiLabelWidget name=\"label\" text=\"hi\"/></DuiWidget></window>";

double cpuSeconds() {
  timespec now {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One loop of the script's, on a stand-in and on QtScript's wrapper of the same object.
struct Pair {
  const char* what;
  const char* function;
  QScriptValue standIn;
  QScriptValue qtWrapper;
  double goal;  // 0: shown only
  std::vector<double> standInTimes;
  std::vector<double> qtTimes;
  std::vector<double> ratios;
};

double timeLoop(QScriptEngine* engine, const char* function, const QScriptValue& object, bool* ok) {
  QScriptValue loop = engine->globalObject().property(QString::fromLatin1(function));
  const double start = cpuSeconds();
  loop.call(engine->globalObject(), {object, QScriptValue(kUsesPerRound)});
  const double elapsed = cpuSeconds() - start;
  if (engine->hasUncaughtException()) {
    std::printf("%s: %s\n", function, qPrintable(engine->uncaughtException().toString()));
    engine->clearExceptions();
    *ok = false;
  }
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchProcess process(argc, argv);
  const QString folder = process.home() + QStringLiteral("/addons/");
  using extenda_test::addonEntries;
  extenda_test::writeFile(folder + QStringLiteral("30001"),
                          extenda_test::makePackage(addonEntries(1, {qMakePair(QStringLiteral("main.js"), QByteArray(kScript))},
                                                                 {qMakePair(QStringLiteral("ui/main.xml"), QByteArray(kWindow))}),
                                                    extenda_test::testKey(0).privatePem));
  auto* addon = static_cast<KsJsAddon*>(
      KsAddon::create(1, QStringLiteral("30001"), 1, QStringLiteral("bench"), nullptr, folder, KsAddon::OrdinaryUnlisted));
  if (addon == nullptr || !addon->start()) {
    std::printf("FAILED: the add-on did not start\n");
    return 1;
  }
  QScriptEngine* engine = addon->engine();
  const auto pairOf = [engine](const char* what, const char* function, const char* expression, double goal) {
    const QScriptValue standIn = engine->evaluate(QString::fromLatin1(expression));
    return Pair {what, function, standIn, engine->newQObject(KsScriptWrap::objectOf(standIn)), goal, {}, {}, {}};
  };
  std::vector<Pair> pairs {
      pairOf("(a) calls on a widget it made", "calls", "made", 2.0),
      pairOf("(b) reads on a widget it made", "reads", "made", 2.0),
      pairOf("calls on a widget of its window", "calls", "Window.rootWidget().box.label", 0),
      pairOf("reads on a widget of its window", "reads", "Window.rootWidget().box.label", 0),
      pairOf("a stream's size()", "streamReads", "new BinaryStream()", 0),
  };
  bool ok = true;
  for (const Pair& pair : pairs) ok = ok && KsScriptWrap::objectOf(pair.standIn) != nullptr;
  for (int round = 0; round < kRounds && ok; ++round) {
    for (Pair& pair : pairs) {
      // Which side goes first alternates, so that neither always runs warm.
      const bool standInFirst = round % 2 == 0;
      const double first = timeLoop(engine, pair.function, standInFirst ? pair.standIn : pair.qtWrapper, &ok);
      const double second = timeLoop(engine, pair.function, standInFirst ? pair.qtWrapper : pair.standIn, &ok);
      pair.standInTimes.push_back(standInFirst ? first : second);
      pair.qtTimes.push_back(standInFirst ? second : first);
      pair.ratios.push_back(pair.standInTimes.back() / pair.qtTimes.back());
    }
  }
  std::printf("%d rounds of %d uses, processor time per use (median):\n", kRounds, kUsesPerRound);
  for (Pair& pair : pairs) {
    if (!ok) break;
    const double ratio = median(pair.ratios);
    std::printf("%-36s stand-in %7.3f us, QtScript's wrapper %7.3f us, ratio %.2f (rounds %.2f to %.2f)",
                pair.what, median(pair.standInTimes) / kUsesPerRound * 1e6, median(pair.qtTimes) / kUsesPerRound * 1e6, ratio,
                *std::min_element(pair.ratios.begin(), pair.ratios.end()),
                *std::max_element(pair.ratios.begin(), pair.ratios.end()));
    if (pair.goal > 0) std::printf(" (%s)", ks_bench::CheckGoal(pair.what, ratio, ks_bench::Bound::AtMost, pair.goal).c_str());
    std::printf("\n");
  }
  addon->release();
  if (!ok) std::printf("FAILED\n");
  return ok ? 0 : 1;
}
