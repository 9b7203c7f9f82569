#pragma once

#include <QObject>
#include <QString>

namespace backend {

// Tells what keeps master data in memory (the order area's customer list,
// the till's search tab) that a synchronisation cycle has ended, and what it
// stored of its company: customers, and the catalogue rows the till's
// product screens show (products, prices, stock and the tills that choose
// the price list and the warehouse). A list read before, or while the
// download was storing them in chunks, is then out of date. Every cycle that
// ran ends with one notice, whatever its outcome.
class SyncEvents : public QObject {
  Q_OBJECT
 public:
  static SyncEvents& instance();

  void announceCycleEnded(const QString& company, bool customersStored, bool catalogueStored = false) {
    emit cycleEnded(company, customersStored, catalogueStored);
  }

 signals:
  void cycleEnded(const QString& company, bool customersStored, bool catalogueStored);
};

}  // namespace backend
