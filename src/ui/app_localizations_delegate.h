#pragma once

#include <QLocale>
#include <QPointer>

namespace ui {

class AppNotifier;

// Turns the locale chosen for the application into a language load on the
// application-wide notifier.
class AppLocalizationsDelegate {
 public:
  explicit AppLocalizationsDelegate(AppNotifier* notifier) : _notifier(notifier) {}

  // True when the locale's language code is one of the offered languages.
  static bool isSupported(const QLocale& locale);
  // Starts the notifier's language change for the locale's language (English
  // when it is not offered) and returns without waiting for it.
  void load(const QLocale& locale);

 private:
  QPointer<AppNotifier> _notifier;
};

}  // namespace ui
