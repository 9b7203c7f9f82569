/*
 * Reads one company's customers as `ClienteInfo` rows, either the head of the list or those
 * matching a text. Both queries sort by legal name, cut at the limit and run through `read`.
 * Company and search text are bound as arguments and never become part of the SQL.
 */
#include "orders/local_customers.h"

#include "db/app_database.h"

#include <QStringList>

namespace orders {

namespace {

std::vector<ClienteInfo> read(db::AppDatabase& database, const QString& sql, const std::vector<db::SqlValue>& args) {
  std::vector<ClienteInfo> list;
  for (const auto& row : database.rawSelect(sql, args, {&database.clientes()})) list.push_back(ClienteInfo::fromRow(row));
  return list;
}

}  // namespace

std::vector<ClienteInfo> LocalCustomers::list(db::AppDatabase& database, const QString& company, int limit) {
  const QString sql = QStringList{QStringLiteral("SELECT * FROM clientes"), QStringLiteral("WHERE empresa_id = ?"),
                                  QStringLiteral("ORDER BY nombre_razonsocial ASC"),
                                  QStringLiteral("LIMIT ") + QString::number(limit)}
                          .join(QLatin1Char('\n'));
  return read(database, sql, {company});
}

std::vector<ClienteInfo> LocalCustomers::find(db::AppDatabase& database, const QString& company, const QString& text,
                                              int limit) {
  const QString q = text.toLower().trimmed();
  // A blank search, spaces included, gives the plain list and not an empty result.
  if (q.isEmpty()) return list(database, company, limit);
  // vx_lower lower-cases as QString does (SQLite's LOWER only A to Z); instr
  // takes every character of the text as itself.
  QStringList tests;
  // The arguments follow the order of the question marks: the company first, then the text once
  // for each column tested.
  std::vector<db::SqlValue> args{company};
  for (const char* column : {"nombre_razonsocial", "nombre_comercial", "idt", "cliente", "vendedor"}) {
    tests << QStringLiteral("instr(vx_lower(%1), ?) > 0").arg(QLatin1String(column));
    args.emplace_back(q);
  }
  // The brackets keep the OR tests together; without them AND would bind to the first test alone
  // and other companies' customers would match.
  const QString sql = QStringLiteral("SELECT * FROM clientes WHERE empresa_id = ? AND (%1) "
                                     "ORDER BY nombre_razonsocial ASC LIMIT %2")
                          .arg(tests.join(QStringLiteral(" OR ")))
                          .arg(limit);
  return read(database, sql, args);
}

}  // namespace orders
