#pragma once

#include "orders/dashboard_controller.h"

#include <QPointer>
#include <QWidget>

#include <qcorotask.h>

#include <functional>
#include <set>

class QLabel;
class QLineEdit;
class QDialog;
class QToolButton;
class QVBoxLayout;

namespace orders {


// Tab 0 of the order area's shell: the company's orders (stored ones not yet
// accepted, then the back end's), the summary by period and state, the
// search box and each row's "Ver" and "Enviar". Shows the DashboardController
// registered under "dashboard_controller", registering its own when there is none.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(QWidget* parent = nullptr);
  ~DashboardScreen() override;

  DashboardController* controller() const { return _controller; }

  // Makes the order detail page that a row's "Ver" opens; set by the page that shows it.
  using DetailPage = std::function<QWidget*(qint64 localId, const QString& empresaId, const QString& estado)>;
  static void setDetailPage(DetailPage page);

 private:
  QCoro::Task<void> start();
  void rebuild();
  void rebuildSummary(QVBoxLayout* column);
  QWidget* makeRow(const OrdenData& orden);
  QWidget* makeEmptyState();
  void showSending();
  void refreshLogo();

  QPointer<DashboardController> _controller;
  QLabel* _logo = nullptr;
  QToolButton* _refresh = nullptr;
  QLineEdit* _search = nullptr;
  QToolButton* _clearSearch = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyColumn = nullptr;
  QWidget* _list = nullptr;
  QVBoxLayout* _listColumn = nullptr;
  QPointer<QDialog> _sendingDialog;
  std::set<QString> _expandedGroups;
};

}  // namespace orders
