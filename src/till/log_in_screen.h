#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QHBoxLayout;

namespace till {

class LogInController;

// The cashier's login page: login id, password (with show/hide and a shake on
// refusal), "Recordar mis datos", "Ingresar" and the offline PIN entry. Its
// controller is registered under "log_in_controller" while the page lives.
// While the local database cannot be opened, a notice above the form says so,
// and where, with "Reintentar".
class LogInScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LogInScreen(QWidget* parent = nullptr);
  ~LogInScreen() override;

  LogInController& controller() { return *_controller; }
  bool showPassword() const { return _showPassword; }

 private:
  void rebuild();
  void shakePassword();
  void animateArrow(bool forward);

  std::shared_ptr<LogInController> _controller;
  bool _showPassword = false;
  QLineEdit* _loginId = nullptr;
  QLineEdit* _password = nullptr;
  QAction* _eyeAction = nullptr;
  QToolButton* _eye = nullptr;
  QLabel* _loginIdError = nullptr;
  QLabel* _passwordError = nullptr;
  QCheckBox* _remember = nullptr;
  QPushButton* _pinButton = nullptr;
  QLabel* _pinLock = nullptr;
  QWidget* _databasePanel = nullptr;
  QLabel* _databaseMessage = nullptr;
  QWidget* _databaseRetry = nullptr;
  QHBoxLayout* _passwordRow = nullptr;
  QHBoxLayout* _arrowRow = nullptr;
  QPointer<QVariantAnimation> _shake;
  QPointer<QVariantAnimation> _arrow;
  bool _arrowShownForward = false;
};

}  // namespace till
