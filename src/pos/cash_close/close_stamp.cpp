#include "pos/cash_close/close_stamp.h"

#include "db/app_database.h"
#include "db/kept_states.h"
#include "platform/failure_text.h"
#include "platform/log.h"

#include <algorithm>
#include <exception>

namespace pos {

namespace {

const QString kLogPrefix = QStringLiteral("[CIERRE] ");

// Sales stamped in one statement at most: SQLite bounds the values of one.
constexpr std::size_t kStampChunk = 500;

QString keptKey(const UnansweredClose& close) { return QStringLiteral("cierre/") + close.id; }

// "cierre de caja 57 (caja 002, fecha 2026-03-07, efectivo $1250.50)"
QString named(const UnansweredClose& close) {
  return QStringLiteral("cierre de caja %1 (%2)").arg(close.numCierre).arg(close.describe());
}

void logStamped(const UnansweredClose& close) {
  platform::logLine(kLogPrefix + QStringLiteral("Las ventas del ") + named(close) +
                    QStringLiteral(" quedaron marcadas con su número."));
}

// Kept until the database takes it: the sales stamped, then the close's
// entry goes.
void keepTheStamp(db::AppDatabase& database, const UnansweredClose& close) {
  if (db::KeptStates::keepsWrite(database, keptKey(close))) return;
  db::KeptStates::keepWrite(
      database, keptKey(close),
      {.write =
           [close](db::AppDatabase& into) {
             stampSales(into, close);
             UnansweredCloses::remove(close);
             logStamped(close);
           },
       .what = QStringLiteral("el número del ") + named(close) + QStringLiteral(" en sus ventas"),
       .ifLost = {QStringLiteral("las ventas del cierre de caja %1 quedarán sin ese número en este equipo; la "
                                 "pantalla de cierre lo indicará y las marcará cuando haya espacio")
                      .arg(close.numCierre),
                  QStringLiteral("las ventas del ") + named(close) +
                      QStringLiteral(" quedan sin ese número en este equipo; la pantalla de cierre lo indica y las "
                                     "marca cuando haya espacio")}});
}

}  // namespace

std::vector<qint64> salesOfTheClose(db::AppDatabase& database, const QString& empresa, const QString& caja) {
  std::vector<qint64> earlier;
  for (const UnansweredClose& answered : UnansweredCloses::of(empresa, caja)) {
    earlier.insert(earlier.end(), answered.ventas.begin(), answered.ventas.end());
  }
  const db::VentaspTable& t = database.ventasp();
  std::vector<qint64> ids;
  for (const db::VentaspData& sale :
       database.select(t)
           .where(t.empresaId.eq(empresa) && t.caja.eq(caja) && t.status.eq(QStringLiteral("C")) &&
                  (t.estado.eq(QStringLiteral("E")) || t.id.isIn(db::KeptStates::saleIds(database, empresa))) &&
                  t.nocierre.eq(0) && t.id.notIn(earlier))
           .get()) {
    ids.push_back(sale.id);
  }
  return ids;
}

void stampSales(db::AppDatabase& database, const UnansweredClose& close) {
  const db::VentaspTable& t = database.ventasp();
  db::VentaspCompanion stamp;
  stamp.nocierre = close.numCierre;
  database.transaction([&] {
    for (std::size_t from = 0; from < close.ventas.size(); from += kStampChunk) {
      const std::vector<qint64> chunk(close.ventas.begin() + from,
                                      close.ventas.begin() + std::min(close.ventas.size(), from + kStampChunk));
      database.update(t, t.empresaId.eq(close.empresa) && t.id.isIn(chunk) && t.nocierre.eq(0), stamp);
    }
  });
}

StoredAnswer storeCloseAnswer(db::AppDatabase& database, const UnansweredClose& posted, const Json& report) {
  UnansweredClose close = posted;
  close.numCierre = closeNumber(report);
  if (close.empresa.isEmpty() || close.numCierre < 1) {
    UnansweredCloses::clear(close.empresa, close.caja);
    platform::logLine(kLogPrefix + QStringLiteral("Cierre de caja procesado (%1); sus ventas quedaron sin número de "
                                                  "cierre.")
                                       .arg(close.describe()));
    if (close.numCierre < 1) return {};
    return {platform::ProgramQuit::Ending::answerNotStored,
            QStringLiteral("el cierre de caja en camino recibió su respuesta, pero sus ventas quedaron sin su número "
                           "de cierre")};
  }
  std::exception_ptr failure;
  try {
    close.ventas = salesOfTheClose(database, close.empresa, close.caja);
    stampSales(database, close);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    UnansweredCloses::clear(close.empresa, close.caja);
    platform::logLine(kLogPrefix +
                      QStringLiteral("Cierre de caja %1 procesado (%2).").arg(close.numCierre).arg(close.describe()));
    return {};
  }
  // The back end has closed the till: its number is kept, and written on
  // the sales as soon as the database takes it.
  UnansweredCloses::answered(close);
  keepTheStamp(database, close);
  platform::logLine(kLogPrefix +
                    QStringLiteral("Cierre de caja %1 procesado (%2); sus ventas aún no se pueden marcar con ese número "
                                   "en este equipo: %3. Se marcarán en cuanto haya espacio en el disco.")
                        .arg(close.numCierre)
                        .arg(close.describe(), platform::failureText(failure)));
  return {platform::ProgramQuit::Ending::answerKept,
          QStringLiteral("el servidor procesó el ") + named(close) +
              QStringLiteral(", pero sus ventas aún no se pueden marcar con ese número en este equipo")};
}

void stampAnsweredCloses(db::AppDatabase& database, const QString& empresa, const QString& caja) {
  for (const UnansweredClose& close : UnansweredCloses::of(empresa, caja)) {
    // One kept this run is written by the kept states.
    if (close.numCierre < 1 || db::KeptStates::keepsWrite(database, keptKey(close))) continue;
    try {
      stampSales(database, close);
    } catch (...) {
      keepTheStamp(database, close);
      continue;
    }
    UnansweredCloses::remove(close);
    logStamped(close);
  }
}

}  // namespace pos
