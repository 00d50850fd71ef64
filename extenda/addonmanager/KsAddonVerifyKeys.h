#pragma once
// The public keys that add-on packages must be signed with. No key is built in: they come from a
// settings file of up to two PEM public keys ("RSA PUBLIC KEY" or "PUBLIC KEY"), tried in file
// order, at $XDG_CONFIG_HOME/kestrin/veyo/extenda/addon-keys.pem (~/.config/... by default).
// With no file, no package verifies.

#include <QByteArray>
#include <QList>
#include <QString>

class KsAddonVerifyKeys {
 public:
  static constexpr int kMaxKeys = 2;

  static QString settingsFile();
  // The PEM blocks of the settings file, read afresh on every call; at most kMaxKeys.
  static QList<QByteArray> load();
  static QList<QByteArray> parse(const QByteArray& text);
};
