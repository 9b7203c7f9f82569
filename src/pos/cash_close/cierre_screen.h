#pragma once

// The screen on which the cashier closes the till: what the close covers, the
// till's payment-form summary, the four totals the cashier enters, and
// "Procesar" / "Cancelar". Data and the close belong to CierreController.
#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <memory>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace pos {

class CierreController;

class CierreScreen : public QWidget {
  Q_OBJECT
 public:
  // Uses the CierreController of the service locator, or makes one over the
  // provider container's ApiService and the registered database and
  // registers it for as long as this screen lives.
  explicit CierreScreen(QWidget* parent = nullptr);
  ~CierreScreen() override;

  CierreController& controller() const { return *_controller; }

  // Sets "Total efectivo en caja" to a breakdown's total.
  void applyBreakdown(double total);
  QCoro::Task<void> openBreakdown();
  QCoro::Task<void> procesar();
  QCoro::Task<void> cancelar();

 private:
  QWidget* buildForm();
  QWidget* buildUnansweredNotice();
  QWidget* buildActions();
  void rebuild();
  void rebuildFormasPago();
  void syncLocalFieldsWithController();
  void showMessage(const QString& title, const QString& text);
  QCoro::Task<void> reload();

  QPointer<CierreController> _controller;
  bool _fieldsSynced = false;
  QStackedWidget* _pages = nullptr;
  // Says that earlier closes of the till got no answer that settled them.
  QWidget* _unanswered = nullptr;
  QLabel* _unansweredTitle = nullptr;
  QLabel* _unansweredText = nullptr;
  QLabel* _error = nullptr;
  QLabel* _total = nullptr;
  QLabel* _desde = nullptr;
  QLabel* _hasta = nullptr;
  QLabel* _periodo = nullptr;
  QVBoxLayout* _formasPagoBox = nullptr;
  QWidget* _formasPago = nullptr;
  QLineEdit* _proveedor = nullptr;
  QLineEdit* _cajaChica = nullptr;
  QLineEdit* _cobros = nullptr;
  QLineEdit* _efectivo = nullptr;
  QWidget* _actions = nullptr;
  QWidget* _procesar = nullptr;
  QLabel* _procesarCaption = nullptr;
  QWidget* _procesarBusy = nullptr;
};

}  // namespace pos
