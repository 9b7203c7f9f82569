#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace ui {
class MyText;
}

namespace till {

class ConfigController;

// The point-of-sale settings page (the shell's fourth tab): the session's
// company with "Cambiar" (the company switch), the company's data read only,
// the receipt-printer settings with save and test, the offline PIN and the
// logout. Its controller is registered by type while the page lives; the
// page starts it (database, API service, company, installed printers) once
// it is on its way to the window, unless `startController` is false (a page
// that shows a controller filled by hand).
class ConfigScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ConfigScreen(QWidget* parent = nullptr, bool startController = true);
  ~ConfigScreen() override;

  ConfigController& controller() { return *_controller; }

 private:
  QWidget* buildContent();
  void rebuild();

  std::shared_ptr<ConfigController> _controller;
  QStackedWidget* _pages = nullptr;
  ui::MyText* _companyName = nullptr;
  ui::MyText* _companyRuc = nullptr;
  QLineEdit* _nombre = nullptr;
  QLineEdit* _ruc = nullptr;
  QLineEdit* _direccion = nullptr;
  QLineEdit* _ciudad = nullptr;
  QComboBox* _printers = nullptr;
  QToolButton* _refresh = nullptr;
  QProgressBar* _printersLoading = nullptr;
  QLabel* _noPrinters = nullptr;
  QLineEdit* _alias = nullptr;
  QLineEdit* _destination = nullptr;
  QLineEdit* _port = nullptr;
  QComboBox* _paper = nullptr;
  QWidget* _save = nullptr;
  QLabel* _saveText = nullptr;
  QProgressBar* _saving = nullptr;
  QLineEdit* _pin = nullptr;
  QLineEdit* _pinConfirm = nullptr;
  QAction* _eye = nullptr;
  ui::MyText* _pinCounter = nullptr;
  ui::MyText* _pinConfirmCounter = nullptr;
  ui::MyText* _pinError = nullptr;
  ui::MyText* _pinConfirmError = nullptr;
};

}  // namespace till
