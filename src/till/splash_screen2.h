#pragma once

#include <QWidget>

namespace till {

// The data-loading page: greets the session's user and, once the database is
// there, registers the data-loading controller, whose step replaces this page
// with the tab shell.
class SplashScreen2 : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen2(QWidget* parent = nullptr);

 private:
  void trace(const QString& text);
};

}  // namespace till
