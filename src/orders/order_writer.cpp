#include "orders/order_writer.h"

#include "db/app_database.h"

namespace orders {
namespace {

qint64 nextValue(db::AppDatabase& database, const char* sql, const char* column, const QString& company) {
  const auto row = database.rawSelectSingleOrNull(QString::fromLatin1(sql), {company}, {&database.ordenes()});
  if (!row) return 1;
  return row->readNullable<qint64>(QString::fromLatin1(column)).value_or(1);
}

}  // namespace

qint64 OrderWriter::nextNoorden(db::AppDatabase& database, const QString& company) {
  return nextValue(database,
                   "SELECT COALESCE(MAX(CAST(noorden AS INTEGER)), 0) + 1 as siguiente_orden FROM ordenes "
                   "WHERE empresa_id = ?",
                   "siguiente_orden", company);
}

qint64 OrderWriter::nextId(db::AppDatabase& database, const QString& company) {
  return nextValue(database, "SELECT COALESCE(MAX(id), 0) + 1 as siguiente_id FROM ordenes WHERE empresa_id = ?",
                   "siguiente_id", company);
}

OrderWriter::Written OrderWriter::write(db::AppDatabase& database, const OrderToWrite& order) {
  return database.transaction([&] {
    Written written;
    written.noorden = QString::number(nextNoorden(database, order.company));
    written.id = nextId(database, order.company);

    db::OrdenesCompanion header;
    header.empresaId = order.company;
    header.id = written.id;
    header.noorden = written.noorden;
    header.fecha = QDateTime::currentDateTime();
    header.cliente = order.cliente;
    header.vendedor = order.vendedor;
    if (order.notas && !order.notas->isEmpty()) header.notas = std::optional<QString>(*order.notas);
    header.puntoentrega = order.puntoentrega;
    header.ruta = QStringLiteral("RUTA01");
    header.estado = QStringLiteral("P");
    header.updatedAt = QDateTime::currentDateTime();
    database.insert(database.ordenes(), header);

    qint64 linea = 0;
    for (const auto& line : order.lines) {
      const bool taxed = line->product().isTaxed();
      db::Ordenes1Companion row;
      row.empresaId = order.company;
      row.id = written.id;
      row.linea = ++linea;
      row.producto = line->product().producto;
      row.cantidad = line->cantidad;
      row.bonificacion = line->bonificacion();
      row.precio = line->precio;
      row.descuento = line->combinedPercentage();
      row.subtotal = line->gross();
      if (!line->product().impuesto.isEmpty()) row.impuesto = std::optional<QString>(line->product().impuesto);
      // The rate the line's tax amount was computed with, so that the upload
      // (which derives the VAT from this column) sends the total shown here.
      row.porcentajeIva = taxed ? line->porcentajeImpuesto() : 0.0;
      row.imptosvlr = line->impuesto();
      row.total = line->total();
      row.updatedAt = QDateTime::currentDateTime();
      database.insert(database.ordenes1(), row);
    }
    return written;
  });
}

}  // namespace orders
