/*
 * Tests the shared script object manager, which looks up proxies by full name and UI parent
 * widgets by object name. Each test registers objects it owns, and the fixture clears the manager
 * afterwards. The tests cover repeated names, objects deleted while still registered, clearing,
 * and the kinds a proxy reports.
 */
#include "script/KsScriptObjectManager.h"
#include "support/TestProxies.h"
#include "support/TestSupport.h"
#include "uiforge/DuiWidget.h"

#include <gtest/gtest.h>

#include <memory>

using namespace extenda_test;

namespace {

class ScriptObjectManagerTest : public ::testing::Test {
 protected:
  // The manager is one shared instance and the tests register stack objects in it, so clearing
  // here keeps one test's entries from reaching the next.
  void TearDown() override { manager->clear(); }

  KsScriptObjectManager* manager = getScriptObjectManager();
  // Captures the log for the whole test so the repeated-name message can be compared as text.
  LogCapture log;
};

TEST_F(ScriptObjectManagerTest, NewestRegistrationOfANameWins) {
  SharedTestProxy first(QStringLiteral("WebSocket"));
  SharedTestProxy second(QStringLiteral("WebSocket"));
  second.setObjectName(QStringLiteral("socket2"));
  manager->registeScriptObjectProxy(&first);
  // A null registration adds nothing and logs nothing: the only log line is for the second
  // WebSocket.
  manager->registeScriptObjectProxy(nullptr);
  manager->registeScriptObjectProxy(&second);
  EXPECT_EQ(manager->getObject(QStringLiteral("WebSocket")), &second);
  // The message names the newcomer by its objectName, socket2, not by the full name the two
  // proxies share.
  EXPECT_EQ(log.lines(), QStringList {QStringLiteral("add object socket2twice!")});
  EXPECT_EQ(manager->getObject(QStringLiteral("Nothing")), nullptr);
  // Every call returns the same manager.
  EXPECT_EQ(getScriptObjectManager(), manager);
}

TEST_F(ScriptObjectManagerTest, DeletedObjectsDropOutWithoutBeingUnregistered) {
  auto proxy = std::make_unique<SharedTestProxy>(QStringLiteral("Gone"));
  auto widget = std::make_unique<DuiWidget>();
  widget->setObjectName(QStringLiteral("panelParent"));
  manager->registeScriptObjectProxy(proxy.get());
  manager->registeScriptUIParentWidget(widget.get());
  EXPECT_EQ(manager->getObject(QStringLiteral("Gone")), proxy.get());
  EXPECT_EQ(manager->getScriptUIParent(QStringLiteral("panelParent")), widget.get());
  // The objects are deleted without being unregistered, and the lookups must then give null.
  proxy.reset();
  widget.reset();
  EXPECT_EQ(manager->getObject(QStringLiteral("Gone")), nullptr);
  EXPECT_EQ(manager->getScriptUIParent(QStringLiteral("panelParent")), nullptr);
}

TEST_F(ScriptObjectManagerTest, ClearForgetsWithoutDeleting) {
  SharedTestProxy proxy(QStringLiteral("Kept"));
  DuiWidget widget;
  widget.setObjectName(QStringLiteral("w"));
  manager->registeScriptObjectProxy(&proxy);
  manager->registeScriptUIParentWidget(&widget);
  manager->clear();
  EXPECT_EQ(manager->getObject(QStringLiteral("Kept")), nullptr);
  EXPECT_EQ(manager->getScriptUIParent(QStringLiteral("w")), nullptr);
  // clear only drops the entries, so the proxy is still usable afterwards.
  EXPECT_EQ(proxy.fullName(), QStringLiteral("Kept"));  // still alive
}

TEST_F(ScriptObjectManagerTest, ProxyKindsAnswerWhatTheyAre) {
  SharedTestProxy shared(QStringLiteral("A"));
  PerAddonTestProxy perAddon(QStringLiteral("B"));
  BuiltInOnlyTestProxy builtInOnly(QStringLiteral("C"));
  EXPECT_FALSE(shared.isAddonLevel());
  EXPECT_TRUE(perAddon.isAddonLevel());
  EXPECT_FALSE(KsScriptObjectProxy::isForBuiltInOnly(&shared));
  EXPECT_TRUE(KsScriptObjectProxy::isForBuiltInOnly(&builtInOnly));
  // isForBuiltInOnly is static and answers false for a null proxy.
  EXPECT_FALSE(KsScriptObjectProxy::isForBuiltInOnly(nullptr));
}

}  // namespace
