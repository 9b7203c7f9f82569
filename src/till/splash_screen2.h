#pragma once

#include <QPointer>
#include <QWidget>

class QProgressBar;
class QPushButton;
class QLabel;

namespace ui {
class MyText;
}

namespace till {

class SplashScreen2Controller;

// The data-loading page: greets the session's user and, once the database is
// there, registers the data-loading controller, whose step replaces this page
// with the tab shell. When the database cannot be opened, or a read fails, it
// says so and offers "Reintentar" (the opening or the step again) and the way
// back to the login, which logs out.
class SplashScreen2 : public QWidget {
  Q_OBJECT
 public:
  // `startLoading` false: the page waits for `bind` (screenshots).
  explicit SplashScreen2(QWidget* parent = nullptr, bool startLoading = true);

  // Shows `controller`'s step: its failure, and the retry and the way back.
  void bind(SplashScreen2Controller* controller);
  // The database could not be opened: says why, with the retry and the way back.
  void openingFailed(const QString& error);

 private:
  // Awaits the database (`again`: opens it anew after a failed opening), then
  // registers and binds the controller.
  void openDatabase(bool again);
  void trace(const QString& text);
  void rebuild();

  QPointer<SplashScreen2Controller> _controller;
  QString _openingFailure;
  QLabel* _waiting = nullptr;
  QProgressBar* _spinner = nullptr;
  QWidget* _failurePanel = nullptr;
  ui::MyText* _failure = nullptr;
};

}  // namespace till
