// Prints how many 1 KiB web-socket messages per second an add-on's script echoes through its
// "WebSocket" object and the host's connection component to a Qt WebSockets server on 127.0.0.1,
// next to a bare QWebSocket echoing the same payloads with the same server in the same run, and
// the ratio. One message is in flight at a time: each answer sends the next.

#include "BenchProcess.h"
#include "addon/KsJsAddon.h"
#include "script/KsScriptObjectManager.h"
#include "scriptproxy/KsWebSocketProxy.h"
#include "support/TestFiles.h"
#include "support/TestOpConnection.h"
#include "support/WebSocketEchoServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScriptEngine>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kMessages = 2000;
constexpr int kPayloadBytes = 1024;
constexpr int kDeadlineMs = 120000;

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs the event loop until the condition holds; false when the deadline passed first.
bool spinUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > kDeadlineMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

// The script's side: it answers every echo with the next message until its count is done.
const QByteArray kScript =
    "var ws = Sys.getObject('WebSocket');\n"
    "var payload = new BinaryStream();\n"
    "(function() { var text = ''; for (var i = 0; i < 1024; ++i) text += 'x'; payload.writeRaw(text); })();\n"
    "var left = 0;\n"
    "ws.connected.connect(function() { Bench.connected = true; });\n"
    "ws.messageArrived.connect(function(msg) {\n"
    "  if (msg.size() != 1025) { Bench.failed = true; }\n"
    "  if (--left > 0) ws.send(payload); else Bench.done = true;\n"
    "});\n"
    "function go(n) { left = n; ws.send(payload); }\n"
    "function main() { ws.connect(); }\n";

class BenchState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool connected MEMBER connected)
  Q_PROPERTY(bool done MEMBER done)
  Q_PROPERTY(bool failed MEMBER failed)

 public:
  bool connected { false };
  bool done { false };
  bool failed { false };
};

// Messages per second through the add-on; 0 when a round failed.
double throughTheAddon(const QString& root) {
  const QString folder = root + QStringLiteral("/addons/ws/");
  extenda_test::writeFile(folder + QStringLiteral("30001"),
                          extenda_test::makePackage(extenda_test::addonEntries(1, {qMakePair(QStringLiteral("main.js"), kScript)}),
                                                    extenda_test::testKey(0).privatePem));
  auto* addon = static_cast<KsJsAddon*>(
      KsAddon::create(1, QStringLiteral("30001"), 1, QStringLiteral("bench"), nullptr, folder, KsAddon::OrdinaryUnlisted));
  if (addon == nullptr) return 0;
  BenchState state;
  addon->addGlobalObject("Bench", &state, QScriptEngine::QtOwnership);
  addon->start();
  std::vector<double> rates;
  if (spinUntil([&] { return state.connected; })) {
    for (int round = 0; round < kRounds && !state.failed; ++round) {
      state.done = false;
      const auto start = Clock::now();
      addon->callScript(QStringLiteral("go"), {QScriptValue(kMessages)});
      if (!spinUntil([&] { return state.done; })) break;
      rates.push_back(kMessages / std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  addon->release();
  return rates.size() == kRounds && !state.failed ? median(rates) : 0;
}

// Messages per second of a bare QWebSocket echoing the same payloads; 0 when a round failed.
double bareSocket(const QUrl& url) {
  const QByteArray payload(kPayloadBytes, 'x');
  QWebSocket socket;
  bool connected = false;
  int left = 0;
  bool failed = false;
  QObject::connect(&socket, &QWebSocket::connected, [&] { connected = true; });
  QObject::connect(&socket, &QWebSocket::binaryMessageReceived, [&](const QByteArray& message) {
    failed = failed || message.size() != kPayloadBytes;
    if (--left > 0) socket.sendBinaryMessage(payload);
  });
  socket.open(url);
  std::vector<double> rates;
  if (spinUntil([&] { return connected; })) {
    for (int round = 0; round < kRounds; ++round) {
      left = kMessages;
      const auto start = Clock::now();
      socket.sendBinaryMessage(payload);
      if (!spinUntil([&] { return left == 0; })) break;
      rates.push_back(kMessages / std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  return rates.size() == kRounds && !failed ? median(rates) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchProcess process(argc, argv);

  WebSocketEchoServer server;
  TestOpConnection::registerFactory(true);
  TestOpConnection::setServerUrl(server.url());
  KsWebSocketProxy registered;
  getScriptObjectManager()->registeScriptObjectProxy(&registered);

  const double addon = throughTheAddon(process.home());
  const double bare = bareSocket(server.url());
  std::printf("median of %d rounds of %d echoed %d-byte messages, one in flight\n", kRounds, kMessages, kPayloadBytes);
  std::printf("web socket: add-on script through the proxy %.0f messages/s, bare QWebSocket %.0f messages/s, "
              "ratio %.2f (target >= 0.5)%s\n",
              addon, bare, bare > 0 ? addon / bare : 0.0, addon > 0 && bare > 0 ? "" : "  (FAILED)");
  return addon > 0 && bare > 0 ? 0 : 1;
}

#include "ExtendaWebSocketBench.moc"
