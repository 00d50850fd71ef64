#pragma once
// The UI language of the host and its per-language lists of channel add-ons. The host sets them
// when it starts and whenever the user changes language; readers get the current values.

#include <QString>

class KsI18n {
 public:
  static QString veyoLangName();          // "zh-CN" until the host sets another
  static QString channelAddonBlackList();  // comma-separated decimal add-on ids
  static QString channelAddonWhiteList();  // comma-separated decimal add-on ids

  static void setVeyoLangName(const QString& name);
  static void setChannelAddonBlackList(const QString& ids);
  static void setChannelAddonWhiteList(const QString& ids);
};
