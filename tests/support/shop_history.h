/*
 * Fills a database with rows computed from counters, without randomness, so that equal settings
 * give equal data. Customers are written first, then the past days' sales, the pending ones and
 * last the orders. Sales and orders name their customers through the same number-to-identifier
 * function that seeded them, so they match as long as there is at least one customer. Rows gather
 * in vectors and go out in large batches, headers before their lines, and what stays below a
 * threshold is flushed after the loops.
 */
#pragma once

// The records a busy shop leaves behind, for the tests and benchmarks that
// check what years of history cost: customers, every day's sales (closed,
// sent and stamped by that day's close) with their lines and payments, sent
// orders with their lines, and today's sales still to send. Company "001",
// till "002", login "ana".
#include "db/app_database.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <vector>

namespace testsupport {

// The date is fixed instead of read from the clock, so the rows do not change from run to run. The
// defaults give 365 * 411 = 150 015 past sales, plus the 300 pending.
struct ShopHistory {
  int days = 365;
  int salesPerDay = 411;      // 150 000 a year
  int linesPerSale = 8;       // every other sale one fewer: 7.5 on average (1.13 million a year)
  int orders = 30000;         // sent
  int customers = 20008;
  int todaysPending = 300;    // today's sales, closed and not yet sent
  QDateTime today = QDateTime(QDate(2026, 12, 18), QTime(9, 0));
};

inline const QString kHistoryCompany = QStringLiteral("001");
inline const QString kHistoryTill = QStringLiteral("002");
inline const QString kHistoryLogin = QStringLiteral("ana");

// The customer number `i` of the seeded shop and its legal name.
inline QString historyCustomerIdt(int i) { return QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0')); }
// The number picks the words like digits: 50 gives surnames 1 and 0 and name 1, so "CASTRO VARGAS
// JOSE 50". The words repeat after 7 * 7 * 6 = 294 customers, and the number at the end keeps the
// names distinct. `i` must not be negative, as it indexes the arrays.
inline QString historyCustomerName(int i) {
  static const char* const surnames[] = {"VARGAS", "CASTRO", "ANDRADE", "LUNA", "MORA", "PAREDES", "SALAZAR"};
  static const char* const names[] = {"MARIA", "JOSE", "ANA", "LUIS", "ROSA", "JUAN"};
  return QStringLiteral("%1 %2 %3 %4")
      .arg(QLatin1String(surnames[i % 7]), QLatin1String(surnames[(i / 7) % 7]), QLatin1String(names[(i / 49) % 6]))
      .arg(i);
}

// Writes `h` into `database` in large transactions (a year takes seconds).
inline void seedShopHistory(db::AppDatabase& database, const ShopHistory& h) {
  const QString& emp = kHistoryCompany;
  // The callers go on filling the same vector, so it must be emptied here, or the next flush would
  // write its rows again.
  const auto flush = [&database](auto& rows, auto& table) {
    if (rows.empty()) return;
    database.batch([&](db::Batch& b) { b.upsertAll(table, rows); });
    rows.clear();
  };
  {
    std::vector<db::ClientesCompanion> rows;
    for (int i = 0; i < h.customers; ++i) {
      const QString idt = historyCustomerIdt(i);
      rows.push_back(db::Cliente{.empresaId = emp, .idt = idt, .tipoiden = "C", .cliente = "C" + idt,
                                 .nombreRazonsocial = historyCustomerName(i), .nombreComercial = historyCustomerName(i),
                                 .direccion = "Av. 1", .vendedor = "V01", .tipoPrecio = "01", .impuesto = "IVA",
                                 .estado = "A", .updatedAt = h.today}
                         .toCompanion());
      // Rows come one at a time, so the size meets 20000 exactly; the default 20008 customers
      // leave 8 for the flush below.
      if (rows.size() == 20000) flush(rows, database.clientes());
    }
    flush(rows, database.clientes());
  }
  std::vector<db::VentaspCompanion> sales;
  std::vector<db::Ventasp1Companion> lines;
  std::vector<db::Ventasp2Companion> payments;
  // One counter runs through past and pending sales, so no two share an id.
  qint64 id = 0;
  const auto sale = [&](const QDateTime& when, qint64 close, const char* estado) {
    ++id;
    // The remainder stays within the seeded numbers, 0 to customers - 1; the max avoids a division
    // by zero in a shop without customers.
    auto header = db::VentaspCompanion::insert({.empresaId = emp, .id = id, .fecha = when, .caja = kHistoryTill,
                                                .tipotrx = "FA", .cliente = historyCustomerIdt(int(id % std::max(1, h.customers))),
                                                .idLogin = kHistoryLogin, .status = "C", .neto = 12.5,
                                                .estado = QString::fromLatin1(estado), .nocierre = close,
                                                .updatedAt = when});
    sales.push_back(header);
    // Odd ids get the shorter sale: 7 lines for id 1, 8 for id 2.
    const int count = h.linesPerSale - int(id % 2);
    for (int l = 1; l <= count; ++l) {
      lines.push_back(db::Ventasp1Companion::insert(
          {.empresaId = emp, .id = id, .linea = l, .producto = QStringLiteral("P%1").arg(l * 7 % 100, 4, 10, QLatin1Char('0')),
           .cantidad = 1, .precio = 1.5, .subtotal = 1.5, .total = 1.68, .updatedAt = when}));
    }
    payments.push_back(db::Ventasp2Companion::insert(
        {.empresaId = emp, .id = id, .linea = 1, .formaspago = "EF", .monto = 12.5, .updatedAt = when}));
    // Tested after a whole sale, so its header, lines and payment leave in the same round. By
    // default the first round comes after sale 6667, with 50 002 lines.
    if (lines.size() >= 50000) {
      flush(sales, database.ventasp());
      flush(lines, database.ventasp1());
      flush(payments, database.ventasp2());
    }
  };
  for (int day = 0; day < h.days; ++day) {
    // Day 0 is the oldest, 365 days back with close 1; the last is yesterday with close 365. Sales
    // a minute apart run from 9:00 to 15:50.
    const QDateTime when = h.today.addDays(day - h.days);
    for (int s = 0; s < h.salesPerDay; ++s) sale(when.addSecs(s * 60), day + 1, "E");
  }
  // Close 0 belongs to none of the days above, whose closes start at 1.
  for (int s = 0; s < h.todaysPending; ++s) sale(h.today.addSecs(s * 30), 0, "P");
  flush(sales, database.ventasp());
  flush(lines, database.ventasp1());
  flush(payments, database.ventasp2());

  std::vector<db::OrdenesCompanion> orders;
  std::vector<db::Ordenes1Companion> orderLines;
  for (int o = 1; o <= h.orders; ++o) {
    // Orders are ten minutes apart and the last falls on `today`, so 30 000 reach back about 208
    // days. Widening before the multiplication keeps a large count from overflowing int.
    const QDateTime when = h.today.addSecs(-qint64(h.orders - o) * 600);
    auto header = db::OrdenesCompanion::insert({.empresaId = emp, .id = o, .noorden = QString::number(o),
                                                .fecha = when, .cliente = historyCustomerIdt(o % std::max(1, h.customers)),
                                                .vendedor = "V01", .puntoentrega = "", .estado = "X",
                                                .updatedAt = when});
    orders.push_back(header);
    for (int l = 1; l <= 3; ++l) {
      orderLines.push_back(db::Ordenes1Companion::insert(
          {.empresaId = emp, .id = o, .linea = l, .producto = "P0001", .cantidad = 2, .precio = 1.5, .subtotal = 3,
           .total = 3.36, .updatedAt = when}));
    }
    if (orderLines.size() >= 30000) {
      flush(orders, database.ordenes());
      flush(orderLines, database.ordenes1());
    }
  }
  flush(orders, database.ordenes());
  flush(orderLines, database.ordenes1());
}

}  // namespace testsupport
