#include "db/document_numbers.h"

namespace db {
namespace {
qint64 maxPlusOne(AppDatabase& database, const QString& sql, const std::vector<SqlValue>& args, const QString& name,
                  const std::vector<const TableDef*>& readsFrom) {
  const std::optional<ResultRow> row = database.rawSelectSingleOrNull(sql, args, readsFrom);
  return (row ? row->readNullable<qint64>(name).value_or(0) : 0) + 1;
}
}  // namespace

qint64 nextVentaId(AppDatabase& database, const QString& empresaId) {
  return maxPlusOne(database, QStringLiteral("SELECT MAX(id) as maxid FROM ventasp WHERE empresa_id = ?"), {empresaId},
                    QStringLiteral("maxid"), {&database.ventasp()});
}

qint64 nextVentaLinea(AppDatabase& database, const QString& empresaId, qint64 ventaId) {
  return maxPlusOne(database, QStringLiteral("SELECT MAX(linea) as maxlinea FROM ventasp1 WHERE empresa_id = ? AND id = ?"),
                    {empresaId, ventaId}, QStringLiteral("maxlinea"), {&database.ventasp1()});
}

qint64 nextCarttempId(AppDatabase& database, const QString& empresaId) {
  return maxPlusOne(database, QStringLiteral("SELECT MAX(id) as maxid FROM carttemp WHERE empresa_id = ?"), {empresaId},
                    QStringLiteral("maxid"), {&database.carttemp()});
}

qint64 nextOrdenId(AppDatabase& database, const QString& empresaId) {
  return maxPlusOne(database, QStringLiteral("SELECT MAX(id) as maxid FROM ordenes WHERE empresa_id = ?"), {empresaId},
                    QStringLiteral("maxid"), {&database.ordenes()});
}

QString nextOrdenNumero(AppDatabase& database, const QString& empresaId) {
  const std::optional<ResultRow> row = database.rawSelectSingleOrNull(
      // The highest number alone in its select, so that it is read from the
      // end of the index `ordenes_numero` rather than from every order.
      QStringLiteral("SELECT COALESCE((SELECT MAX(CAST(noorden AS INTEGER)) FROM ordenes WHERE empresa_id = ?), 0) "
                     "+ 1 as siguiente_orden"),
      {empresaId}, {&database.ordenes()});
  return QString::number(row ? row->readNullable<qint64>(QStringLiteral("siguiente_orden")).value_or(1) : 1);
}

}  // namespace db
