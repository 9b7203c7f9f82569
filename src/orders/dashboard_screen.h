#pragma once

#include "orders/dashboard_controller.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <memory>
#include <set>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace orders {

class ProgressDialog;


// Tab 0 of the order area's shell: the company's orders (stored ones not yet
// accepted, then the back end's), the summary by period and state, the
// search box and each row's "Ver" (the order detail) and "Enviar". Each page
// has its own DashboardController, registered under "dashboard_controller"
// in place of an older page's, so that the shell and the order screen reach
// the dashboard on screen.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(QWidget* parent = nullptr);
  ~DashboardScreen() override;

  DashboardController* controller() const { return _controller.get(); }

 private:
  QCoro::Task<void> start();
  void rebuild();
  void rebuildSummary(QVBoxLayout* column);
  QWidget* makeRow(const OrdenData& orden);
  QWidget* makeEmptyState();
  void showSending();
  void refreshLogo();

  std::shared_ptr<DashboardController> _controller;
  QLabel* _logo = nullptr;
  QToolButton* _refresh = nullptr;
  QLineEdit* _search = nullptr;
  QToolButton* _clearSearch = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyColumn = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listColumn = nullptr;
  QPointer<ProgressDialog> _sendingDialog;
  std::set<QString> _expandedGroups;
};

}  // namespace orders
