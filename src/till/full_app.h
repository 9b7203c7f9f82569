#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QToolButton;

namespace till {

class FullAppController;
class TabPageView;
class TabStrip;

// The point-of-sale tab shell: sales list, search, cart and settings, which
// the cashier swipes between or picks in the bottom bar of icons. The tab
// pages are the pages registered under `tabRoute(i)` in the navigator (a
// stand-in where none is registered yet).
class FullApp : public QWidget {
  Q_OBJECT
 public:
  explicit FullApp(QWidget* parent = nullptr);
  ~FullApp() override;

  FullAppController& controller() { return *_controller; }
  int currentTab() const;
  TabPageView& tabs() const { return *_tabs; }

  // "till.tab.home", "till.tab.search", "till.tab.cart", "till.tab.settings".
  static QString tabRoute(int index);

 private:
  void rebuild();

  std::shared_ptr<FullAppController> _controller;
  TabPageView* _tabs = nullptr;
  TabStrip* _strip = nullptr;
  std::vector<QToolButton*> _bar;
};

}  // namespace till
