#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;

namespace ui {
class MyButton;
class MyText;
}  // namespace ui

namespace orders {

class LoginController;

// The order area's login page: login or ID, password with show/hide,
// "Recordar mis datos" and "INGRESAR". Its controller is registered under
// "login_controller" while the page lives and released with it.
class LoginScreen : public QWidget {
  Q_OBJECT
 public:
  explicit LoginScreen(QWidget* parent = nullptr);
  ~LoginScreen() override;

  LoginController& controller() { return *_controller; }

 private:
  void rebuild();

  std::shared_ptr<LoginController> _controller;
  QLineEdit* _login = nullptr;
  QLineEdit* _password = nullptr;
  QAction* _eyeAction = nullptr;
  QLabel* _loginError = nullptr;
  QLabel* _passwordError = nullptr;
  QCheckBox* _remember = nullptr;
  ui::MyButton* _button = nullptr;
  QLabel* _buttonIcon = nullptr;
  ui::MyText* _buttonLabel = nullptr;
};

}  // namespace orders
