/*
 * Carries theme and language changes from the stored preference or a caller into AppTheme's static
 * state, then to the application and its listeners. State is set first; notifyListeners() then
 * pushes it to Qt and emits the signal.
 */
#include "app_notifier.h"

#include "app_theme.h"

#include "platform/key_value_store.h"
#include "platform/log.h"

namespace ui {

AppNotifier::AppNotifier(QObject* parent) : QObject(parent) { init(); }

void AppNotifier::init() {
  const auto stored = platform::PreferencesStore::instance().read("theme_mode");
  QString text = QStringLiteral("null");
  // A stored value that is not a string is passed on as its JSON text; a missing one as "null".
  if (stored) text = stored->is_string() ? QString::fromStdString(stored->get<std::string>()) : QString::fromStdString(stored->dump());
  AppTheme::changeTheme(toThemeType(text));
  // During construction nobody is connected yet, so here the push to the application is what
  // counts.
  notifyListeners();
}

void AppNotifier::updateTheme(ThemeType themeType) {
  AppTheme::changeTheme(themeType);
  notifyListeners();
  updateInStorage(themeType);
}

void AppNotifier::updateInStorage(ThemeType themeType) {
  // The theme is applied either way; a choice the file did not take is
  // written with the next preference, or lost at a restart.
  if (!platform::PreferencesStore::instance().write("theme_mode", storageName(themeType).toStdString())) {
    platform::logLine(QStringLiteral("[MyApp] el tema elegido no se pudo guardar en este equipo; vale hasta cerrar "
                                     "el programa"));
  }
}

QCoro::Task<void> AppNotifier::changeLanguage(Language language) {
  AppTheme::setTextDirection(language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
  co_await Language::changeLanguage(language);
  notifyListeners();
}

void AppNotifier::notifyListeners() {
  // Applied before the signal, so that slots rebuild under the new palette and direction.
  AppTheme::applyToApplication();
  emit changed();
}

}  // namespace ui
