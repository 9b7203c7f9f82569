#pragma once

#include <QObject>
#include <QString>

namespace backend {

// Tells what keeps master data in memory (the order area's customer list)
// that a synchronisation cycle has ended, and whether it stored customers of
// its company: a list read before, or while the download was storing them in
// chunks, is then out of date. Every cycle that ran ends with one notice,
// whatever its outcome.
class SyncEvents : public QObject {
  Q_OBJECT
 public:
  static SyncEvents& instance();

  void announceCycleEnded(const QString& company, bool customersStored) { emit cycleEnded(company, customersStored); }

 signals:
  void cycleEnded(const QString& company, bool customersStored);
};

}  // namespace backend
