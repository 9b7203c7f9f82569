/*
 * Keeps the fixed list of offered languages, matches codes and system locales against it, and
 * carries out a language change. Lookups return references into that one list, so they stay valid
 * while the program runs. A change goes through the translator first and reaches the preferences
 * store afterwards.
 */
#include "language.h"

#include "app_theme.h"
#include "translator.h"

#include "platform/key_value_store.h"
#include "platform/log.h"

#include <QRegularExpression>

namespace ui {

Language::Language(QString code, bool isRTL, QString languageName)
    : _code(std::move(code)), _isRTL(isRTL), _languageName(std::move(languageName)) {}

QString Language::toString() const {
  // The three values are filled in together, so a percent sign inside one is not taken for a
  // placeholder.
  return QStringLiteral("Language{locale: %1, isRTL: %2, languageName: %3}")
      .arg(_code, _isRTL ? QStringLiteral("true") : QStringLiteral("false"), _languageName);
}

const QList<Language>& Language::languages() {
  // The order matters: both lookups fall back to the first entry, so English has to stay at the
  // head.
  static const QList<Language> all = {
      Language(QStringLiteral("en"), false, QStringLiteral("English")),
      Language(QStringLiteral("hi"), false, QStringLiteral("Hindi")),
      Language(QStringLiteral("ar"), true, QStringLiteral("Arabic")),
      Language(QStringLiteral("fr"), false, QStringLiteral("French")),
      Language(QStringLiteral("zh"), false, QStringLiteral("Chinese")),
  };
  return all;
}

QList<QLocale> Language::getLocales() {
  QList<QLocale> locales;
  for (const Language& l : languages()) locales << l.locale();
  return locales;
}

QStringList Language::getLanguagesCodes() {
  QStringList codes;
  for (const Language& l : languages()) codes << l.code();
  return codes;
}

const Language& Language::getLanguageFromCode(const QString& code) {
  for (const Language& l : languages()) {
    if (l.code() == code) return l;
  }
  return languages().first();
}

const Language& Language::resolve(const QStringList& preferredLocales) {
  // The user's order wins over the list's: for "es-EC", "fr-FR", "en-US", Spanish is not offered,
  // so French is returned although English comes earlier in the list.
  for (const QString& name : preferredLocales) {
    // "es-EC", "ar_EG", "zh-Hans-CN": the language code is the first part.
    const QString code = name.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0).toLower();
    for (const Language& l : languages()) {
      if (l.code() == code) return l;
    }
  }
  return languages().first();
}

QCoro::Task<bool> Language::changeLanguage(Language language) {
  const QString code = language.code();
  co_await Translator::changeLanguage(language);
  // Every start loads the language: the file is written (and synced to disk)
  // only when the choice changes.
  platform::JsonFileStore& store = platform::PreferencesStore::instance();
  // The comparison runs first, so an unchanged code never reaches write. A failed write is only
  // logged: the language is already loaded, and the result is still true.
  if (store.readString("lang_code") != code && !store.write("lang_code", code.toStdString())) {
    // Nothing reads it back; the next start writes it again.
    platform::logLine(QStringLiteral("[MyApp] el idioma no se pudo guardar en este equipo: ") + code);
  }
  co_return true;
}

Qt::Alignment Language::autoDirection() {
  return AppTheme::textDirection() == Qt::LeftToRight ? (Qt::AlignRight | Qt::AlignVCenter)
                                                       : (Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace ui
