/*
 * Tests the add-on wrapper component, created by name through createComInstance and used through
 * its add-on interface. create or create2 builds a KsJsAddon from a package folder as a child of
 * the parent, start runs the script's main, send hands bytes to the script, and the script's
 * Sys.send comes back as the sigRecv signal. The echo script answers each message with "echo:"
 * plus the text, then records a marker, which shows whether the script kept running after its
 * send. The fixture installs packages in numbered folders, finds the made add-on by its id as
 * object name, and connects a ByteReceiver to sigRecv. The tests cover the empty wrapper, repeated
 * or failing creation, invoke, and the add-on being deleted on the last release, including a
 * release made during a send.
 */
#include "addon/KsJsAddon.h"
#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "support/HostFixture.h"
#include "support/ScriptRecorder.h"
#include "uiforge/KsBinaryStream.h"
#include "testing/WaitUntil.h"

#include <QPointer>

using namespace extenda_test;

namespace {

// Echoes every message from the host, prefixed, and records what it did.
const QByteArray kEchoScript =
    "function main() {\n"
    "  Sys.messageArrived.connect(function(m) {\n"
    "    var out = new BinaryStream();\n"
    "    out.writeString('echo:' + m.readString());\n"
    "    Sys.send(out);\n"
    "    Recorder.record('after send');\n"
    "  });\n"
    "}\n";

// Frames the text with KsBinaryStream, the same framing the script reads back with readString.
QByteArray messageOf(const QString& text) {
  QByteArray bytes;
  KsBinaryStream stream(&bytes);
  stream << text;
  return bytes;
}

class AddonWrapperTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    void* out = nullptr;
    ASSERT_EQ(createComInstance("com.veyo.addon", nullptr, &out), S_OK);
    // adopt takes over the reference that createComInstance returned instead of adding one. This
    // lets wrapper.reset() drop the last reference in the release tests.
    wrapper = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IVeyoAddon>(IVeyoAddon_UUID);
    ASSERT_TRUE(wrapper);
  }

  QString install(uint id, const KsUtility::zip::MemoryEntries& entries) {
    // The pre-increment gives each install its own folder, templates/1/, templates/2/ and so on.
    const QString folder = QStringLiteral("%1/templates/%2/").arg(QString::fromStdString(home.path().string())).arg(++m_installs);
    writeFile(folder + QString::number(id), makePackage(entries, testKey(0).privatePem));
    return folder;
  }

  QString installEcho(uint id) { return install(id, addonEntries(3, {qMakePair(QStringLiteral("main.js"), kEchoScript)})); }

  // The add-on the wrapper made under the parent, with the recorder as a global.
  KsJsAddon* madeAddon(uint id) {
    // The wrapper names the add-on after its id, so the lookup is by the id as a decimal string.
    auto* addon = parent.findChild<KsJsAddon*>(QString::number(id));
    // QtOwnership keeps the script engine from deleting the fixture's recorder.
    if (addon) addon->addGlobalObject("Recorder", &recorder, QScriptEngine::QtOwnership);
    return addon;
  }

  bool connectReceiver() {
    // A direct connection runs onRecv inside send, so received can be checked as soon as send
    // returns.
    return wrapper->connect(SIGNAL(sigRecv(quint32, QByteArray)), &receiver, SLOT(onRecv(quint32, QByteArray)),
                            Qt::DirectConnection);
  }

  QObject parent;
  ScriptRecorder recorder;
  ByteReceiver receiver;
  comptr<IVeyoAddon> wrapper;
  int m_installs { 0 };
};

TEST_F(AddonWrapperTest, EmptyWrapperAnswersNothing) {
  EXPECT_EQ(wrapper->addonId(), 0u);
  EXPECT_EQ(wrapper->version(), 0u);
  EXPECT_TRUE(wrapper->addonName().isEmpty());
  EXPECT_FALSE(wrapper->send("x", 1));
  wrapper->start();
  wrapper->stop();
  void* out = nullptr;
  // Without an add-on, queryInterface gives out no extra service interface.
  EXPECT_FALSE(wrapper->queryInterface(IExtendaService_UUID, &out));
}

TEST_F(AddonWrapperTest, HostAndScriptExchangeBytes) {
  wrapper->create2(30021, 3, QStringLiteral("tpl"), installEcho(30021), 5, &parent);
  KsJsAddon* addon = madeAddon(30021);
  ASSERT_NE(addon, nullptr);
  EXPECT_EQ(wrapper->addonId(), 30021u);
  EXPECT_EQ(wrapper->version(), 3u);
  EXPECT_EQ(wrapper->addonName(), QStringLiteral("tpl"));
  EXPECT_TRUE(addon->isTemplate());
  ASSERT_TRUE(connectReceiver());
  const QByteArray hello = messageOf(QStringLiteral("hi"));
  EXPECT_TRUE(wrapper->send(hello.constData(), static_cast<uint>(hello.size())));
  // send succeeds before start, but main has not run, so no handler exists yet and nothing is
  // echoed.
  EXPECT_TRUE(receiver.received.isEmpty());  // not started: no handler yet
  wrapper->start();
  EXPECT_TRUE(wrapper->send(hello.constData(), static_cast<uint>(hello.size())));
  ASSERT_EQ(receiver.received.size(), 1);
  EXPECT_EQ(receiver.received[0].first, 30021u);
  EXPECT_EQ(receiver.received[0].second, messageOf(QStringLiteral("echo:hi")));
  // The marker shows the script ran to the end of its handler after sending.
  EXPECT_EQ(recorder.values, QVariantList {QStringLiteral("after send")});

  EXPECT_TRUE(wrapper->disconnect(SIGNAL(sigRecv(quint32, QByteArray)), &receiver, SLOT(onRecv(quint32, QByteArray))));
  wrapper->send(hello.constData(), static_cast<uint>(hello.size()));
  // After disconnecting, a third send reaches no receiver, so the count stays at 1.
  EXPECT_EQ(receiver.received.size(), 1);
  EXPECT_FALSE(wrapper->connect(SIGNAL(noSuchSignal()), &receiver, SLOT(onRecv(quint32, QByteArray)), 0));
}

TEST_F(AddonWrapperTest, SecondCreateKeepsTheFirstAddon) {
  wrapper->create2(30022, 3, QStringLiteral("first"), installEcho(30022), 0, &parent);
  // The second create is ignored. The id, the name and the single child all stay those of the
  // first add-on.
  wrapper->create(30023, 4, QStringLiteral("second"), installEcho(30023), 0);
  EXPECT_EQ(wrapper->addonId(), 30022u);
  EXPECT_EQ(wrapper->addonName(), QStringLiteral("first"));
  EXPECT_EQ(parent.findChildren<KsJsAddon*>().size(), 1);
}

TEST_F(AddonWrapperTest, FoldersThatGiveNoAddonAreLogged) {
  // A relative folder gives no add-on, and the failure is logged with the id.
  wrapper->create2(30024, 3, QStringLiteral("t"), QStringLiteral("relative/folder"), 0, &parent);
  EXPECT_TRUE(log.contains(QStringLiteral("[Template] JS object create failure id=30024")));
  const QString noToc = install(30025, {qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}"))});
  wrapper->create2(30025, 3, QStringLiteral("t"), noToc, 0, &parent);
  EXPECT_TRUE(log.contains(QStringLiteral("[Template] JS object create failure id=30025")));
  // A package without a toc entry fails as well, and after both failures the wrapper still reports
  // id 0.
  EXPECT_EQ(wrapper->addonId(), 0u);
  // A folder without its trailing separator still names the package's folder.
  QString folder = installEcho(30026);
  // Removing the trailing '/' must still locate the package file inside that folder.
  folder.chop(1);
  wrapper->create2(30026, 3, QStringLiteral("t"), folder, 0, &parent);
  EXPECT_EQ(wrapper->addonId(), 30026u);
}

TEST_F(AddonWrapperTest, InvokeCallsTheWrappersOwnMethods) {
  ASSERT_TRUE(connectReceiver());
  quint32 id = 7;
  QByteArray bytes("abc");
  // As in Qt meta-call argument arrays, slot 0 is for the return value and stays null for a
  // signal.
  void* arguments[] = {nullptr, &id, &bytes};
  EXPECT_TRUE(wrapper->invoke("sigRecv(quint32, QByteArray)", arguments));
  ASSERT_EQ(receiver.received.size(), 1);
  EXPECT_EQ(receiver.received[0], qMakePair(quint32(7), QByteArray("abc")));
  EXPECT_FALSE(wrapper->invoke("noSuchMethod()", arguments));
  // With a null argument array the call is refused, and nothing more reaches the receiver.
  EXPECT_FALSE(wrapper->invoke("sigRecv(quint32,QByteArray)", nullptr));  // arguments it needs are missing
  EXPECT_FALSE(wrapper->invoke(nullptr, arguments));
  EXPECT_EQ(receiver.received.size(), 1);
}

TEST_F(AddonWrapperTest, LastReleaseDeletesTheAddon) {
  wrapper->create2(30027, 3, QStringLiteral("t"), installEcho(30027), 0, &parent);
  const QPointer<KsJsAddon> addon = madeAddon(30027);
  ASSERT_FALSE(addon.isNull());
  wrapper.reset();
  // Resetting the only reference deletes the add-on at once, before reset returns.
  EXPECT_TRUE(addon.isNull());
}

TEST_F(AddonWrapperTest, ReceiverReleasingTheWrapperInsideTheScriptsSendIsSafe) {
  wrapper->create2(30028, 3, QStringLiteral("t"), installEcho(30028), 0, &parent);
  const QPointer<KsJsAddon> addon = madeAddon(30028);
  ASSERT_TRUE(connectReceiver());
  wrapper->start();
  IVeyoAddon* raw = wrapper.get();
  // The extra reference moves ownership to the receiver, which releases it from inside the
  // delivery of the script's send.
  raw->addRef();
  wrapper.reset();  // the host's receiver below holds the last reference
  receiver.onReceive = [raw] { raw->release(); };
  const QByteArray hello = messageOf(QStringLiteral("bye"));
  EXPECT_TRUE(raw->send(hello.constData(), static_cast<uint>(hello.size())));
  ASSERT_EQ(receiver.received.size(), 1);
  // The empty recorder shows the script did not go on to record after the send in which its
  // wrapper was released.
  EXPECT_TRUE(recorder.values.isEmpty());  // the script stopped where it sent
  // The add-on is deleted later rather than during the send, so the test waits for the guarded
  // pointer to become null.
  EXPECT_TRUE(ks_testing::WaitUntil([&] { return addon.isNull(); }));
  EXPECT_FALSE(log.contains(QStringLiteral("[Script exception]")));
}

}  // namespace
