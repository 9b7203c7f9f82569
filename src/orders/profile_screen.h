#pragma once

#include <QWidget>

#include <qcorotask.h>

#include <memory>

class QLineEdit;
class QStackedWidget;

namespace ui {
class MyText;
}

namespace orders {

class ProfileController;

// Tab 2 of the order area's shell: the current company with its "Cambiar",
// the company's data read-only and the "Log Out".
class ProfileScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileScreen(QWidget* parent = nullptr);
  ~ProfileScreen() override;

  ProfileController& controller() { return *_controller; }

 private:
  QCoro::Task<void> start();
  void rebuild();

  std::unique_ptr<ProfileController> _controller;
  QStackedWidget* _states = nullptr;
  ui::MyText* _companyName = nullptr;
  ui::MyText* _companyRuc = nullptr;
  QLineEdit* _nombre = nullptr;
  QLineEdit* _ruc = nullptr;
  QLineEdit* _direccion = nullptr;
  QLineEdit* _ciudad = nullptr;
};

}  // namespace orders
