/*
 * Gives each test a temporary home whose verification keys hold only the first test key, and a
 * test service root that answers the common and channel services. SetUp must finish before
 * framework code queries the root. TearDown detaches the root and resets the language and the
 * channel add-on lists.
 */
#pragma once
// A fixture with a fresh home, the verification keys, and a test host set as the service root.

#include "addonmanager/KsAddonHelper.h"
#include "component/KsServiceRoot.h"
#include "ksbase/KsI18n.h"
#include "support/TestHost.h"
#include "support/TestSupport.h"
#include "testing/TempHome.h"

#include <gtest/gtest.h>

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    extenda_test::writeVerifyKeys({extenda_test::testKey(0).publicPkcs1Pem});
    root = comptr<TestServiceRoot>(new TestServiceRoot);
    channel = comptr<TestChannelService>(new TestChannelService);
    programPath = QString::fromStdString(home.path().string()) + QStringLiteral("/program/");
    common = comptr<TestCommonService>(new TestCommonService(programPath));
    // The casts choose which interface base the root stores under each service name.
    root->addService(kCommonServiceName, static_cast<IVeyoConfig*>(common.get()));
    root->addService(kChannelServiceName, static_cast<IVeyoAddonInfo*>(channel.get()));
    // Set last, once both services are added, so any query to the root finds them.
    KsServiceRoot::set(root.get());
  }
  void TearDown() override {
    // Cleared before the root member is destroyed, so the framework is not left holding the
    // released root.
    KsServiceRoot::set(nullptr);
    KsI18n::setVeyoLangName(QStringLiteral("zh-CN"));
    KsI18n::setChannelAddonBlackList(QString());
    KsI18n::setChannelAddonWhiteList(QString());
  }

  // Marks a version as installed.
  void markInstalled(uint id, uint version, const QString& md5) {
    // The marker is an empty file whose name is the version folder's path followed by '~' and the
    // md5.
    extenda_test::writeFile(KsAddonHelper::versionFolder(id, version) + QLatin1Char('~') + md5, QByteArray());
  }

  ks_testing::TempHome home;
  comptr<TestServiceRoot> root;
  comptr<TestChannelService> channel;
  comptr<TestCommonService> common;
  QString programPath;
  extenda_test::LogCapture log;
};
