#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <Qt>

#include <qcorotask.h>

namespace ui {

// One offered language: a locale with a language code and no country.
class Language {
 public:
  Language(QString code, bool isRTL, QString languageName);

  const QString& code() const { return _code; }
  QLocale locale() const { return QLocale(_code); }
  bool isRTL() const { return _isRTL; }
  const QString& languageName() const { return _languageName; }

  // "Language{locale: en, isRTL: false, languageName: English}".
  QString toString() const;

  // en, hi, ar (right-to-left), fr, zh, in this order.
  static const QList<Language>& languages();
  static QList<QLocale> getLocales();
  static QStringList getLanguagesCodes();
  // The language of `code`; English when none has it.
  static const Language& getLanguageFromCode(const QString& code);
  // The language for the user's preferred locales (e.g. QLocale::uiLanguages()):
  // the first whose language code is offered; English when none is.
  static const Language& resolve(const QStringList& preferredLocales);
  // The same for the system's preferred locales.
  static const Language& resolveSystem() { return resolve(QLocale::system().uiLanguages()); }

  // Loads the language's translations, then records "lang_code" in the
  // preferences store. Yields true.
  static QCoro::Task<bool> changeLanguage(Language language);

  // Alignment that hugs the reading end: centre-right in left-to-right
  // layout, centre-left in right-to-left.
  static Qt::Alignment autoDirection();

  bool operator==(const Language& other) const = default;

 private:
  QString _code;
  bool _isRTL;
  QString _languageName;
};

}  // namespace ui
