// "WebSocket": scripts talk to a Qt WebSockets server on 127.0.0.1 through the host's connection
// component, which carries each package as one binary message.

#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "scriptproxy/KsWebSocketPackage.h"
#include "scriptproxy/KsWebSocketProxy.h"
#include "support/ScriptAddonFixture.h"
#include "support/WebSocketEchoServer.h"
#include "uiforge/KsBinaryStream.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

using namespace extenda_test;

namespace {

// The script's side: every event and message it hears is recorded as text.
const QByteArray kScript =
    "var ws = Sys.getObject('WebSocket');\n"
    "ws.connected.connect(function() { Recorder.record('connected'); });\n"
    "ws.disconnected.connect(function() { Recorder.record('disconnected'); });\n"
    "ws.errored.connect(function(reason) { Recorder.record('errored ' + reason); });\n"
    "ws.messageArrived.connect(function(msg) {\n"
    "  var bytes = []; while (!msg.atEnd()) bytes.push(msg.readRaw());\n"
    "  Recorder.record('message ' + msg.size() + ' ' + bytes.join(''));\n"
    "});\n"
    "function sendText(text) { var s = new BinaryStream(); s.writeRaw(text); ws.send(s); }\n"
    "function main() {}\n";

// A port of 127.0.0.1 that is bound but never listens: connections to it are refused, and no
// other program can take it while the test runs.
class RefusingPort {
 public:
  // Binds to port 0 on loopback so the system picks a free port, then reads that port back with
  // getsockname. listen is never called, so connections are refused. If any step fails, m_port
  // stays 0.
  RefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      m_port = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() {
    if (m_socket >= 0) close(m_socket);
  }
  quint16 port() const { return m_port; }

 private:
  int m_socket;
  quint16 m_port { 0 };
};

// Four bytes, most significant first: 100 becomes 00 00 00 64, as in the package headers below.
QByteArray bigEndian(quint32 value) {
  QByteArray bytes(4, '\0');
  qToBigEndian(value, bytes.data());
  return bytes;
}

// Fixture that points the test connection component at a local echo server, registers a WebSocket
// proxy and starts an add-on running kScript.
class WebSocketTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    server = std::make_unique<WebSocketEchoServer>();  // once the application exists
    TestOpConnection::registerFactory(true);
    TestOpConnection::setServerUrl(server->url());
    // The registered proxy acts as a template: each add-on gets its own clone of it, as the first
    // and the last two tests check.
    getScriptObjectManager()->registeScriptObjectProxy(&registered);
    addon = make(30001, kScript);
    ASSERT_TRUE(addon);
  }

  KsWebSocketProxy* socketOf(KsJsAddon* owner) {
    return qobject_cast<KsWebSocketProxy*>(KsScriptWrap::objectOf(run(owner, "ws")));
  }

  bool heard(const QString& text) {
    return ks_testing::WaitUntil([&] { return strictly(recorder.values).contains(QStringLiteral("QString ") + text); });
  }

  // Returns only after the script has heard 'connected' and the clone reports the Connected state.
  void connectScript() {
    run(addon.get(), "ws.connect();");
    ASSERT_TRUE(heard(QStringLiteral("connected")));
    ASSERT_EQ(socketOf(addon.get())->state(), KsWebSocketProxy::Connected);
  }

  std::unique_ptr<WebSocketEchoServer> server;
  KsWebSocketProxy registered;
  AddonPtr addon;
};

TEST_F(WebSocketTest, AScriptConnectsSendsAndHearsTheEchoWithItsZeroByte) {
  KsWebSocketProxy* socket = socketOf(addon.get());
  ASSERT_NE(socket, nullptr);
  EXPECT_NE(socket, &registered);
  EXPECT_EQ(socket->addonId(), 30001u);
  EXPECT_EQ(socket->parent(), addon.get());
  EXPECT_EQ(socket->state(), KsWebSocketProxy::Idle);
  connectScript();
  run(addon.get(), "sendText('ping');");
  // The size is 5 because the package adds a zero byte after "ping".
  ASSERT_TRUE(heard(QStringLiteral("message 5 ping") + QChar(0)));
  ASSERT_EQ(server->received.size(), 1);
  // The layout is kind 100, then the data length 5, then "ping\0", then the text's length without
  // its zero byte, 4.
  EXPECT_EQ(server->received[0], QByteArray::fromHex("00000064") + QByteArray::fromHex("00000005") + QByteArray("ping\0", 5) +
                                    QByteArray::fromHex("00000004"));
  EXPECT_EQ(TestOpConnection::notifiers().last()->sentPackageIds, QList<quint32> {525190});

  // A close from the server side brings the clone back to Idle.
  server->closeAll();
  ASSERT_TRUE(heard(QStringLiteral("disconnected")));
  EXPECT_EQ(socket->state(), KsWebSocketProxy::Idle);
}

TEST_F(WebSocketTest, SendingOrClosingBeforeConnectOnlyLogs) {
  run(addon.get(), "sendText('early'); ws.close();");
  // Both send and close log once each, since no connection has been made yet. No notifier is
  // created and nothing reaches the server.
  EXPECT_EQ(log.count(QStringLiteral("m_connection is NULL")), 2);
  EXPECT_TRUE(TestOpConnection::notifiers().isEmpty());
  EXPECT_TRUE(server->received.isEmpty());
}

TEST_F(WebSocketTest, OnlyUri901AndKind100ReachTheScript) {
  connectScript();
  TestConnectionNotifier* notifier = TestOpConnection::notifiers().last();
  emit notifier->dataArrived(900, KsWebSocketPackage::write("wrong uri"));
  QByteArray kind99 = KsWebSocketPackage::write("kind 99");
  // Only the first four bytes, the kind, are changed; the rest stays a well-formed package.
  kind99.replace(0, 4, bigEndian(99));
  emit notifier->dataArrived(901, kind99);
  emit notifier->dataArrived(901, KsWebSocketPackage::write("right"));
  // Only the package with uri 901 and kind 100 reaches the script. Its size is 6: five letters
  // plus the zero byte.
  EXPECT_EQ(strictly(recorder.values), (QStringList {QStringLiteral("QString connected"), QStringLiteral("QString message 6 right") + QChar(0)}));
}

TEST_F(WebSocketTest, AFailedConnectReportsAndAnotherConnectWorks) {
  const RefusingPort refusing;
  ASSERT_NE(refusing.port(), 0);
  TestOpConnection::setServerUrl(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(refusing.port())));
  run(addon.get(), "ws.connect();");
  // connect() returns while the clone is still Connecting. The refusal arrives later as 'errored',
  // and the clone goes back to Idle.
  EXPECT_EQ(socketOf(addon.get())->state(), KsWebSocketProxy::Connecting);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return strictly(recorder.values).join(QLatin1Char('|')).contains(QStringLiteral("errored")); }));
  EXPECT_EQ(strictly(recorder.values), QStringList {QStringLiteral("QString errored connect failed: 0")});
  EXPECT_EQ(socketOf(addon.get())->state(), KsWebSocketProxy::Idle);

  TestOpConnection::setServerUrl(server->url());
  connectScript();
  run(addon.get(), "sendText('after');");
  EXPECT_TRUE(heard(QStringLiteral("message 6 after") + QChar(0)));
}

TEST_F(WebSocketTest, UninitDropsTheConnectionAndAnotherConnectMakesANewOne) {
  connectScript();
  // After uninit, the send in the same script finds no connection and only logs.
  run(addon.get(), "ws.uninit(); sendText('dropped');");
  EXPECT_EQ(socketOf(addon.get())->state(), KsWebSocketProxy::Idle);
  EXPECT_TRUE(log.contains(QStringLiteral("m_connection is NULL")));
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return server->clientCount() == 0; }));  // the component went with it
  recorder.values.clear();
  connectScript();
  run(addon.get(), "sendText('again');");
  EXPECT_TRUE(heard(QStringLiteral("message 6 again") + QChar(0)));
  // Only 'again' reached the server: the new connection carried it, and the text sent after uninit
  // went nowhere.
  EXPECT_TRUE(server->received.size() == 1 && server->received[0] == KsWebSocketPackage::write("again"));
}

TEST_F(WebSocketTest, ConnectWithoutTheConnectionComponentStaysIdle) {
  TestOpConnection::registerFactory(false);
  run(addon.get(), "ws.connect();");
  // Without the connection component, connect() only logs and the clone stays Idle. A later
  // connect still works once the factory is back.
  EXPECT_TRUE(log.contains(QStringLiteral("init failure")));
  EXPECT_EQ(socketOf(addon.get())->state(), KsWebSocketProxy::Idle);
  TestOpConnection::registerFactory(true);
  connectScript();
}

TEST_F(WebSocketTest, EachAddonHasItsOwnChannel) {
  AddonPtr other = make(30002, kScript);
  EXPECT_NE(socketOf(other.get()), socketOf(addon.get()));
  // One clone per add-on.
  EXPECT_EQ(registered.clones().size(), 2);
  connectScript();
  run(other.get(), "ws.connect();");
  // Sent before its own side of the handshake has ended, the text would go nowhere.
  ASSERT_TRUE(ks_testing::WaitUntil([&] {
    return server->clientCount() == 2 && socketOf(other.get())->state() == KsWebSocketProxy::Connected;
  }));
  ASSERT_EQ(TestOpConnection::notifiers().size(), 2);
  QList<uint> ids;
  for (TestConnectionNotifier* notifier : TestOpConnection::notifiers()) ids << notifier->addonId;
  EXPECT_EQ(ids, (QList<uint> {30001, 30002}));  // each connection was told its add-on
  run(other.get(), "sendText('from other');");
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return server->received.size() == 1; }));
  EXPECT_EQ(server->received[0], KsWebSocketPackage::write("from other"));
  // The first add-on's notifier saw none of the other add-on's sends.
  EXPECT_TRUE(TestOpConnection::notifiers().first()->sentPackageIds.isEmpty());
  other.reset();  // its channel closes with it
  // Destroying the add-on also removes its clone from the registered proxy.
  EXPECT_EQ(registered.clones().size(), 1);
  ASSERT_TRUE(ks_testing::WaitUntil([&] { return server->clientCount() == 1; }));
}

struct MalformedCase {
  const char* what;
  QByteArray package;
};

TEST_F(WebSocketTest, MalformedPackagesFromTheServerAreDroppedAndAGoodOneStillArrives) {
  connectScript();
  // With echo off, only the packages sent below reach the script.
  server->echo = false;
  const QByteArray kind = bigEndian(100);
  // Each case is missing something the reader needs. For example, a length of 50 with only 5 data
  // bytes, a 3-byte data part with no trailing length, or a length given as 0x7FFFFFFF or
  // 0xFFFFFFFF.
  const MalformedCase cases[] = {
      {"empty", QByteArray()},
      {"a short header", kind + QByteArray("\x00\x00", 2)},
      {"only the kind", kind},
      {"a length past the bytes", kind + bigEndian(50) + QByteArray("short")},
      {"the largest length", kind + bigEndian(0x7FFFFFFF) + QByteArray("x")},
      {"the null marker", kind + bigEndian(0xFFFFFFFF) + bigEndian(0)},
      {"no message length", kind + bigEndian(3) + QByteArray("ab\0", 3)},
  };
  for (const MalformedCase& c : cases) server->sendToAll(c.package);
  server->sendToAll(KsWebSocketPackage::write("good"));
  ASSERT_TRUE(heard(QStringLiteral("message 5 good") + QChar(0)));
  // 2 = 'connected' and the good package: none of the malformed ones reached the script.
  EXPECT_EQ(recorder.values.size(), 2);  // connected, then the good one
  // Each dropped package logs exactly once.
  EXPECT_EQ(log.count(QStringLiteral("web socket package dropped")), static_cast<int>(std::size(cases)));
}

// Mutated packages straight into the reader: whatever it accepts fits in what it was given.
TEST(WebSocketPackageTest, MutatedPackagesNeverReadPastTheirBytes) {
  // A fixed seed makes every run apply the same mutations.
  std::mt19937 random(20240521);
  int accepted = 0;
  for (int i = 0; i < 50000; ++i) {
    // The text has 0 to 39 'm' characters, so the package has at least 13 bytes and the modulo by
    // its size below never divides by zero.
    QByteArray package = KsWebSocketPackage::write(QByteArray(static_cast<int>(random() % 40), 'm'));
    // The four mutations are: overwrite one byte, truncate, overwrite the length field at bytes 4
    // to 7, or append 0 to 7 random bytes.
    switch (random() % 4) {
      case 0:
        package[static_cast<int>(random() % package.size())] = static_cast<char>(random());
        break;
      case 1:
        package.truncate(static_cast<int>(random() % package.size()));
        break;
      case 2:
        package.replace(4, 4, bigEndian(static_cast<quint32>(random())));
        break;
      default:
        package += QByteArray(static_cast<int>(random() % 8), static_cast<char>(random()));
    }
    qint32 kind = 0;
    QByteArray data;
    QString why;
    if (KsWebSocketPackage::read(package, &kind, &data, &why)) {
      ++accepted;
      // The 12 bytes are the kind, the length and the trailing length, 4 bytes each. The data
      // includes its zero byte. For "abc": 4 + 4 + 4 ("abc\0") + 4 = 16 bytes in all, data of 4
      // bytes, and 4 + 12 = 16.
      ASSERT_LE(data.size() + 12, package.size());
    } else {
      // A refusal leaves data empty and always gives a reason.
      ASSERT_TRUE(data.isEmpty());
      ASSERT_FALSE(why.isEmpty());
    }
  }
  // Both the accepting and the refusing branches must have run at least once.
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, 50000);
}

TEST(WebSocketPackageTest, WritesKindDataWithItsZeroByteAndLength) {
  // An empty text still carries its zero byte: kind 100, length 1, 00, then a trailing length of
  // 0, 13 bytes in all.
  EXPECT_EQ(KsWebSocketPackage::write(QByteArray()), QByteArray::fromHex("00000064" "00000001" "00" "00000000"));
  qint32 kind = 0;
  QByteArray data;
  QString why;
  ASSERT_TRUE(KsWebSocketPackage::read(KsWebSocketPackage::write("abc"), &kind, &data, &why));
  EXPECT_EQ(kind, 100);
  EXPECT_EQ(data, QByteArray("abc\0", 4));
}

}  // namespace
