#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QPushButton;

namespace db {
class AppDatabase;
}

namespace ui {
class MyText;
}

namespace till {

class HomeController;
struct VentaItem;

// The till's first tab: the recent sales of the cashier with the filter
// chips, a refresh, the reprint of a ticket and "Cerrar caja". Registers its
// HomeController by type (the cart page finds it for the till's description).
class HomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit HomeScreen(std::shared_ptr<db::AppDatabase> database, QWidget* parent = nullptr);
  ~HomeScreen() override;

  HomeController& controller() { return *_controller; }
  QString cajaDescripcion() const { return _cajaDescripcion; }

  // The date of a sale as the list shows it: "dd/MMM/yy" (English month
  // abbreviation) in local time; empty without one.
  static QString fechaText(const std::optional<qint64>& millis);
  // "$" and the amount with two decimals.
  static QString moneyText(double amount);

 private:
  void rebuild();
  QWidget* tile(const VentaItem& item, int index);
  void print(int index);

  HomeController* _controller = nullptr;
  QString _cajaDescripcion;
  ui::MyText* _tradeName = nullptr;
  ui::MyText* _title = nullptr;
  QLabel* _logo = nullptr;
  std::vector<QPushButton*> _chips;
  QStackedWidget* _pages = nullptr;
  QVBoxLayout* _list = nullptr;
};

}  // namespace till
