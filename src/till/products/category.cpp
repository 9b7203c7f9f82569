/*
 * Reads the distinct `productos.clase` values of one company by a raw select and gives them as
 * plain texts or wrapped in Category; the wrapped form takes its company from the sale session and
 * adds no order or filter.
 */
#include "till/products/category.h"

#include "db/app_database.h"
#include "pos/sale_session.h"

#include <QStringList>

namespace till {

QStringList Category::clases(db::AppDatabase& database, const QString& empresa) {
  QStringList out;
  const auto rows = database.rawSelect(QStringLiteral("SELECT DISTINCT clase FROM productos WHERE empresa_id = ?"),
                                       {db::SqlValue(empresa)}, {&database.productos()});
  for (const db::ResultRow& row : rows) out << row.read<QString>(QStringLiteral("clase"));
  return out;
}

std::vector<Category> Category::getFromDatabase(db::AppDatabase& database) {
  std::vector<Category> out;
  for (const QString& clase : clases(database, pos::SaleSession::empresa())) out.emplace_back(clase);
  return out;
}

}  // namespace till
