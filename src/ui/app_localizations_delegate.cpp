/*
 * Reduces a locale to its language code, which decides both whether it is offered and which
 * language the notifier loads.
 */
#include "app_localizations_delegate.h"

#include "app_notifier.h"
#include "language.h"

namespace ui {
namespace {

// QLocale names read language_TERRITORY, so "es_MX" gives "es".
QString languageCode(const QLocale& locale) { return locale.name().section(QLatin1Char('_'), 0, 0); }

}  // namespace

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) {
  return Language::getLanguagesCodes().contains(languageCode(locale));
}

void AppLocalizationsDelegate::load(const QLocale& locale) {
  // The QPointer turns null once the notifier is destroyed.
  if (!_notifier) return;
  _notifier->changeLanguage(Language::getLanguageFromCode(languageCode(locale)));
}

}  // namespace ui
