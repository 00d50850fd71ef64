/*
 * Three script object proxies for tests. The shared one has a name, a fired signal and an
 * invokable greeting. The per-add-on one clones itself into a fresh copy bound to the requested
 * add-on id and reports that id through owner(). The third is a shared one that adds an invokable
 * isBuildInProxy returning true.
 */
#pragma once
// Script object proxies as a host registers them: shared, per add-on, and for built-in add-ons only.

#include "script/KsAddonLevelScriptObjectProxy.h"

class SharedTestProxy : public KsScriptObjectProxy {
  Q_OBJECT

 public:
  explicit SharedTestProxy(QString name) : m_name(std::move(name)) {}
  QString fullName() override { return m_name; }
  Q_INVOKABLE QString hello() const { return QStringLiteral("shared ") + m_name; }

 signals:
  void fired(int value);

 private:
  QString m_name;
};

class PerAddonTestProxy : public KsAddonLevelScriptObjectProxy {
  Q_OBJECT

 public:
  explicit PerAddonTestProxy(QString name, uint addonId = 0) : KsAddonLevelScriptObjectProxy(addonId), m_name(std::move(name)) {}
  QString fullName() override { return m_name; }
  // The clone keeps the name and takes the new id, so each add-on's copy reports its own owner.
  KsAddonLevelScriptObjectProxy* clone(uint addonId) override { return new PerAddonTestProxy(m_name, addonId); }
  Q_INVOKABLE uint owner() const { return addonId(); }

 private:
  QString m_name;
};

class BuiltInOnlyTestProxy : public SharedTestProxy {
  Q_OBJECT

 public:
  using SharedTestProxy::SharedTestProxy;
  Q_INVOKABLE bool isBuildInProxy() const { return true; }
};
