#pragma once

#include <QTimer>
#include <QWidget>

#include <qcorotask.h>

#include <chrono>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace orders {

class CustomerSearchSelection;
class OrderController;
class ProductsFlowController;
struct Product;

// Tab 1 of the order area's shell: the customer choice and, once a customer
// is chosen, the product search with its barcode field, an information banner
// and the products that can be sold to the customer, a page at a time (more
// as the list is scrolled to its end). Each row adds its product to the order
// or opens its detail; the floating button opens the order screen. The rows
// of a page are built in slices between frames, from the top, so that the
// window never waits for a whole page. The data live in the run's
// ProductsFlowController, which this page prepares after its first frame and
// again after the controller was reset.
class ProductsFlowScreen : public QWidget {
  Q_OBJECT
 public:
  // The time one slice of rows may take (a row or two past it at most).
  static constexpr std::chrono::microseconds kRowSliceBudget{4000};
  // The side of a row's picture box, in device-independent pixels.
  static constexpr int kPictureSide = 56;

  explicit ProductsFlowScreen(QWidget* parent = nullptr);
  ~ProductsFlowScreen() override;

  ProductsFlowController& controller() const { return *_controller; }
  bool isInitializing() const { return _isInitializing; }
  // The rows of the list built so far.
  int builtRows() const { return _shownRows; }
  // Another slice budget (tests: none, a row a slice).
  void setRowSliceBudget(std::chrono::microseconds budget) { _rowSliceBudget = budget; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> initController();
  void rebuild();
  void rebuildProducts();
  // Builds the next slice of the list's rows; the rest follow after the events waiting.
  void buildRows();
  void showWhole(QWidget* box);
  QWidget* productRow(const Product& product, int index);
  void goToOrder();
  void openProduct(const Product& product);
  void placeFloatingButton();

  ProductsFlowController* _controller;
  OrderController* _orderController;
  bool _isInitializing = true;
  QStackedWidget* _states = nullptr;
  QWidget* _titleBar = nullptr;
  QString _titleCompany;
  CustomerSearchSelection* _clienteSection = nullptr;
  QWidget* _searchBar = nullptr;
  QLineEdit* _searchField = nullptr;
  QLineEdit* _barcodeField = nullptr;
  QLabel* _banner = nullptr;
  QScrollArea* _listScroll = nullptr;
  QVBoxLayout* _listColumn = nullptr;
  QToolButton* _orderButton = nullptr;
  // What the list shows, so that a next page only adds its rows.
  int _shownRows = 0;
  QString _shownKey;
  QTimer _rowSlices;  // the next slice of rows
  std::chrono::microseconds _rowSliceBudget = kRowSliceBudget;
};

}  // namespace orders
