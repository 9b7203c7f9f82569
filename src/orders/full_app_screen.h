#pragma once

#include "orders/full_app_controller.h"

#include <QWidget>

#include <memory>

namespace ui {
class IconTabBar;
class SwipePages;
}  // namespace ui

namespace orders {

// The order area's shell: the orders dashboard, the products flow and the
// profile as three pages side by side (swiped, or chosen on the bar of three
// icon tabs at the bottom). Its tab logic lives in its own FullAppController,
// registered under "full_app_controller" while this is the newest shell.
class ShoppingManagerFullApp : public QWidget {
  Q_OBJECT
 public:
  explicit ShoppingManagerFullApp(int initialTab = FullAppController::Dashboard, QWidget* parent = nullptr);
  ~ShoppingManagerFullApp() override;

  // The page at rest.
  int currentPage() const;
  FullAppController* controller() const { return _controller.get(); }
  ui::SwipePages* pages() const { return _pages; }
  ui::IconTabBar* bar() const { return _bar; }

 private:
  void rebuild();

  std::shared_ptr<FullAppController> _controller;
  ui::SwipePages* _pages = nullptr;
  ui::IconTabBar* _bar = nullptr;
  int _dashboardGeneration = 0;
};

}  // namespace orders
