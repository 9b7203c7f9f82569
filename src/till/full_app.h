#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QStackedWidget;
class QToolButton;

namespace till {

class FullAppController;

// The point-of-sale tab shell: sales list, search, cart and settings, with a
// bottom bar of icons. The tab pages are the pages registered under
// `tabRoute(i)` in the navigator (a stand-in where none is registered yet).
class FullApp : public QWidget {
  Q_OBJECT
 public:
  explicit FullApp(QWidget* parent = nullptr);
  ~FullApp() override;

  FullAppController& controller() { return *_controller; }
  int currentTab() const;

  // "till.tab.home", "till.tab.search", "till.tab.cart", "till.tab.settings".
  static QString tabRoute(int index);

 private:
  void showTab(int index);
  void rebuild();

  std::shared_ptr<FullAppController> _controller;
  QStackedWidget* _tabs = nullptr;
  std::vector<QToolButton*> _bar;
};

}  // namespace till
