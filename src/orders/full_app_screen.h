#pragma once

#include "orders/full_app_controller.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QToolButton;

namespace orders {

// The order area's shell: the orders dashboard, the products flow and the
// profile as three pages over a bar of three icon tabs. Its tab logic lives
// in the FullAppController registered under "full_app_controller".
class ShoppingManagerFullApp : public QWidget {
  Q_OBJECT
 public:
  explicit ShoppingManagerFullApp(QWidget* parent = nullptr);

  int currentPage() const;
  FullAppController* controller() const { return _controller; }

 private:
  void rebuild();
  void selectTab(int index);
  QWidget* makeDashboard();

  QPointer<FullAppController> _controller;
  QStackedWidget* _pages = nullptr;
  std::vector<QToolButton*> _bar;
  int _dashboardGeneration = 0;
};

}  // namespace orders
