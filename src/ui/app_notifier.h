#pragma once

#include "language.h"
#include "theme_type.h"

#include <QObject>

#include <qcorotask.h>

namespace ui {

// The application-wide change notifier of theme, language and direction. The
// root and the launcher screens rebuild on `changed()`.
class AppNotifier : public QObject {
  Q_OBJECT
 public:
  // Runs init() at once: the stored theme is in force before the first page.
  explicit AppNotifier(QObject* parent = nullptr);

  // Reads "theme_mode" from the preferences store, applies it and notifies
  // (also when it is light).
  void init();
  // Switches the theme, notifies, then stores "theme_mode".
  void updateTheme(ThemeType themeType);
  void updateInStorage(ThemeType themeType);
  // Sets the direction of the language at once, loads its translations and
  // "lang_code", then notifies whatever the load's outcome.
  QCoro::Task<void> changeLanguage(Language language);
  // Gives the application the state in force and emits changed().
  void notifyListeners();

 signals:
  void changed();
};

}  // namespace ui
