/*
 * Keeps the host's language name and add-on lists in one static state behind a mutex. Each getter
 * returns a copy taken under the lock, and each setter replaces one field.
 */
#include "ksbase/KsI18n.h"

#include <mutex>

namespace {

struct LanguageState {
  std::mutex mutex;
  QString langName { QStringLiteral("zh-CN") };
  QString blackList;
  QString whiteList;
};

LanguageState& state() {
  static LanguageState s;
  return s;
}

// Takes a pointer to member, so one locked helper serves all three fields, and the copy is made
// before the lock is released.
QString read(QString LanguageState::*field) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().*field;
}

void write(QString LanguageState::*field, const QString& value) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().*field = value;
}

}  // namespace

QString KsI18n::veyoLangName() { return read(&LanguageState::langName); }
QString KsI18n::channelAddonBlackList() { return read(&LanguageState::blackList); }
QString KsI18n::channelAddonWhiteList() { return read(&LanguageState::whiteList); }
void KsI18n::setVeyoLangName(const QString& name) { write(&LanguageState::langName, name); }
void KsI18n::setChannelAddonBlackList(const QString& ids) { write(&LanguageState::blackList, ids); }
void KsI18n::setChannelAddonWhiteList(const QString& ids) { write(&LanguageState::whiteList, ids); }
