// "Authentication" and "WebSocket" as the framework component registers them, and the account
// for built-in add-ons only.

#include "addonmanager/KsAddonHelper.h"
#include "component/ExtendaInterfaces.h"
#include "component/KsComponentTable.h"
#include "scriptproxy/KsAuthenticationProxy.h"
#include "scriptproxy/KsWebSocketProxy.h"
#include "support/ScriptAddonFixture.h"

using namespace extenda_test;

namespace {

// Runs the framework entry component, looked up by name, over the script add-on fixture, so tests
// can start entry->init and then run scripts in add-ons.
class AuthenticationTest : public ScriptAddonFixture {
 protected:
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    void* out = nullptr;
    ASSERT_EQ(createComInstance("com.veyo.extenda", nullptr, &out), S_OK);
    entry = comptr<ksComponentBase>::adopt(static_cast<ksComponentBase*>(out)).query<IKSComponentEntry>(IKSComponentEntry_UUID);
    ASSERT_TRUE(entry);
  }
  // The entry is dropped before the fixture's own teardown, so its proxies are gone before the
  // fixture's services are.
  void TearDown() override {
    entry.reset();
    ScriptAddonFixture::TearDown();
  }

  // The built-in add-on 20, signed, in the program's "addons/20/".
  AddonPtr makeBuiltIn20() {
    // The package goes into the folder KsAddonHelper gives for built-in id 20, and the add-on is
    // made with the BuildIn kind.
    const QString folder = KsAddonHelper::builtInFolder(20);
    writeFile(folder + QStringLiteral("20"),
              makePackage(addonEntries(0, {qMakePair(QStringLiteral("main.js"), QByteArray("function main() {}"))}),
                          testKey(0).privatePem));
    return create(20, folder, KsAddon::BuildIn);
  }

  comptr<IKSComponentEntry> entry;
};

TEST_F(AuthenticationTest, InitRegistersTheAccountAndTheWebSocketWithoutParents) {
  // Before init, the script object manager has no "Authentication" object.
  EXPECT_EQ(getScriptObjectManager()->getObject(QStringLiteral("Authentication")), nullptr);
  ASSERT_TRUE(entry->init(root.get()));
  auto* account = qobject_cast<KsAuthenticationProxy*>(getScriptObjectManager()->getObject(QStringLiteral("Authentication")));
  auto* socket = qobject_cast<KsWebSocketProxy*>(getScriptObjectManager()->getObject(QStringLiteral("WebSocket")));
  ASSERT_NE(account, nullptr);
  ASSERT_NE(socket, nullptr);
  EXPECT_EQ(account->parent(), nullptr);
  EXPECT_EQ(socket->parent(), nullptr);
  EXPECT_FALSE(account->isAddonLevel());
  // Only the socket proxy is add-on level, and as registered here it belongs to no add-on (id 0).
  EXPECT_TRUE(socket->isAddonLevel());
  EXPECT_EQ(socket->addonId(), 0u);
  // A second init registers the same two again.
  ASSERT_TRUE(entry->init(root.get()));
  EXPECT_EQ(getScriptObjectManager()->getObject(QStringLiteral("Authentication")), account);
  // The second init returns true, logs a "twice!" warning and keeps the account proxy registered
  // by the first init.
  EXPECT_TRUE(log.contains(QStringLiteral("twice!")));
  entry->uninit();
  entry.reset();  // the proxies go with the component
  // Both objects leave the manager when the component is released, not at uninit, since uninit
  // comes first and is followed by the reset.
  EXPECT_EQ(getScriptObjectManager()->getObject(QStringLiteral("Authentication")), nullptr);
  EXPECT_EQ(getScriptObjectManager()->getObject(QStringLiteral("WebSocket")), nullptr);
}

TEST_F(AuthenticationTest, OnlyBuiltInAddonsReadTheAccountAndThePasswordIsNeverLogged) {
  common->uid = 777;
  common->accountPassword = "s3cret-Pa55";
  ASSERT_TRUE(entry->init(root.get()));
  AddonPtr ordinary = make(30001, "function main() {}");
  // An ordinary add-on gets null for "Authentication", so the account is not reachable from its
  // scripts.
  EXPECT_TRUE(run(ordinary.get(), "Sys.getObject('Authentication')").isNull());
  AddonPtr builtIn = makeBuiltIn20();
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(run(builtIn.get(), "var a = Sys.getObject('Authentication');"
                               "[a.getMyUid(), a.account(), a.password(), a.cookie(), a.cookieEx(), a.passport(),"
                               " a.isEmailLogin(), a.isDXnet(), a.getWANIp()].join('|')")
                .toString(),
            QStringLiteral("777|account|s3cret-Pa55|cookie|cookieEx|passport|false|false|0"));
  // The password set above must not appear in any captured log line, although the script read it.
  EXPECT_FALSE(log.lines().join(QLatin1Char('\n')).contains(QStringLiteral("s3cret-Pa55")));
}

TEST_F(AuthenticationTest, WithoutTheCommonServiceTheAccountIsEmpty) {
  ASSERT_TRUE(entry->init(root.get()));
  AddonPtr builtIn = makeBuiltIn20();
  ASSERT_TRUE(builtIn);
  // The host root is cleared after the add-on is made, so each account call answers empty: 0 for
  // the uid, empty text, false.
  KsServiceRoot::set(nullptr);
  EXPECT_EQ(run(builtIn.get(), "var a = Sys.getObject('Authentication');"
                               "[a.getMyUid(), a.account(), a.password(), a.isEmailLogin()].join('|')")
                .toString(),
            QStringLiteral("0|||false"));
  // Once the host is there, the account is asked and kept.
  KsServiceRoot::set(root.get());
  common->uid = 5;
  // After the root returns, the uid set on the common service is read again, so the empty answers
  // were not kept.
  EXPECT_EQ(run(builtIn.get(), "Sys.getObject('Authentication').getMyUid()").toUInt32(), 5u);
}

}  // namespace
