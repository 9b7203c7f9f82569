#pragma once

#include <QObject>

#include <qcorotask.h>

namespace till {

// The point-of-sale welcome page's controller: "Conectar !" opens the login page on top of it.
class SplashController : public QObject {
  Q_OBJECT
 public:
  // Pushes the login page; a failure to open it shows "Error inesperado!!".
  // Completes when the login page closes.
  QCoro::Task<void> goToLoginScreen();
};

}  // namespace till
