#pragma once

#include "orders/order_controller.h"
#include "orders/order_line_card.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;

namespace orders {

class OrderScreenController;
class ProductsFlowController;
class ProgressDialog;

// The order being taken, for the customer chosen in the products flow: its
// lines with prices, discounts and quantity controls, the customer's data,
// the delivery point and the notes, the totals and the save. Narrow windows
// (600 wide or less) show one column with circular buttons for the delivery
// points, the notes and the save; wider ones add the delivery-point and notes
// sections, and a wide landscape window shows two panels, the save under the
// left one's scrolling sections. The one column scrolls on a window too low
// for it, keeping its line list two lines high and the bottom bar in place. The order itself lives in the run's
// OrderController; after a save the screen shows the stored order, closed,
// until it leaves.
class OrderScreen : public QWidget {
  Q_OBJECT
 public:
  explicit OrderScreen(QWidget* parent = nullptr);
  ~OrderScreen() override;

  OrderScreenController& screenController() const { return *_screen; }
  OrderLayout layoutKind() const { return _kind; }
  static OrderLayout layoutFor(const QSize& size);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void buildBody();
  void refreshSlots();
  // The one-column layouts' line list stays high enough for its first two lines.
  void keepTwoLines();
  QWidget* clienteSection();
  QWidget* totalsSection();
  QWidget* notasSection();
  QWidget* bottomBar();
  QWidget* tabletHeader();
  QWidget* saveButton(bool block);
  QWidget* emptyLines();
  void guardarOrden();
  // The order has lines and the screen takes saves.
  bool canSave() const;
  void showSaving();
  // Everything but the way back is disabled while the screen is closed to edits.
  void showClosed();

  OrderController& _order;
  ProductsFlowController& _flow;
  std::unique_ptr<OrderScreenController> _screen;
  OrderLayout _kind = OrderLayout::narrow;
  // What the body was built for; a change rebuilds it, anything else only
  // refreshes its parts.
  bool _builtPermission = false;
  std::vector<OrderController::LinePtr> _builtLines;
  bool _built = false;
  bool _totalsOpen = false;
  QVBoxLayout* _page = nullptr;
  QVBoxLayout* _titleSlot = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bottomSlot = nullptr;
  QVBoxLayout* _clienteSlot = nullptr;
  QVBoxLayout* _totalsSlot = nullptr;
  QVBoxLayout* _headerSlot = nullptr;
  QVBoxLayout* _saveSlot = nullptr;
  QVBoxLayout* _notesCountSlot = nullptr;
  QPlainTextEdit* _notes = nullptr;
  QScrollArea* _linesScroll = nullptr;  // of the one-column layouts
  QPointer<QWidget> _clearButton;
  QPointer<QWidget> _bottomBar;
  std::vector<OrderLineCard*> _cards;
  QPointer<ProgressDialog> _savingDialog;
};

}  // namespace orders
