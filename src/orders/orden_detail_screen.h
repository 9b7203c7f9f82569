#pragma once

#include <QWidget>

#include <qcorotask.h>

#include <memory>

class QVBoxLayout;

namespace db {
struct Ordenes1Data;
}

namespace orders {

class OrdenDetailController;

// The read-only view of one stored order, opened by a dashboard row's "Ver":
// the order and its customer with its commercial terms, the notes, every
// line with its discount and tax, and the totals. "Reintentar" reloads after
// a failure.
class OrdenDetailScreen : public QWidget {
  Q_OBJECT
 public:
  OrdenDetailScreen(qint64 localId, QString empresaId, QString estado, QWidget* parent = nullptr);
  ~OrdenDetailScreen() override;

  OrdenDetailController& controller() const { return *_controller; }

 private:
  QCoro::Task<void> load();
  void rebuild();
  QWidget* orderCard();
  QWidget* linesCard();
  QWidget* totalsCard();
  QWidget* lineItem(const db::Ordenes1Data& line, int index);

  std::unique_ptr<OrdenDetailController> _controller;
  QVBoxLayout* _titleSlot = nullptr;
  QVBoxLayout* _bodySlot = nullptr;
};

}  // namespace orders
