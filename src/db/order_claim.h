#pragma once

#include "db/app_database.h"

#include <QDateTime>
#include <QString>

namespace db {

// The sending of an order, shared by the synchronisation and the order
// area's manual send: `estado` "P" pending, "E" held by a sender, "X"
// accepted. Every change is one conditional statement, so two senders never
// hold one order. The orders that sends of this program run hold are also
// kept in memory, so that an order left "E" by a send the process never
// finished can be told from one being sent now.
class OrderClaims {
 public:
  // "P" -> "E" (with `updated_at`) while the order is still "P". True when
  // this call took it; false when another sender holds it or it is not pending.
  static bool claim(AppDatabase& database, const QString& empresaId, qint64 id,
                    const QDateTime& now = QDateTime::currentDateTime());
  // Gives a claim up: "E" -> "P", never touching an order someone moved on.
  // True when the row changed.
  static bool restore(AppDatabase& database, const QString& empresaId, qint64 id);
  // The back end accepted the order: "X", and `noorden` = `documento` when
  // that is not empty. When this write fails the order stays held, so that
  // nothing posts it again, and the write is kept (KeptStates) until the
  // database takes it; the failure is raised.
  static void accept(AppDatabase& database, const QString& empresaId, qint64 id, const QString& documento);
  // The order's final state is written: no send of this run holds it any more.
  static void release(const Database& database, const QString& empresaId, qint64 id);
  // Every "E" order of the company that no send of this run holds goes back
  // to "P"; gives the number released.
  static int releaseInterrupted(AppDatabase& database, const QString& empresaId);
  // Whether a send of this run holds the order.
  static bool isHeld(const AppDatabase& database, const QString& empresaId, qint64 id);
  // Forgets every hold and every kept state (KeptStates), as a new process
  // starts (tests only).
  static void forgetRunForTests();
};

}  // namespace db
