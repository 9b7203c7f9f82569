/*
 * Stores an order as a header row followed by its line rows, all inside one transaction callback
 * whose result is handed back to the caller. The header and the lines are tied together by the
 * company and the new id.
 */
#include "orders/order_writer.h"

#include "db/app_database.h"
#include "db/document_numbers.h"

namespace orders {

OrderWriter::Written OrderWriter::write(db::AppDatabase& database, const OrderToWrite& order) {
  return database.transaction([&] {
    Written written;
    // Both values are taken before any insert and reused below, so each line carries the id of its
    // header.
    written.noorden = db::nextOrdenNumero(database, order.company);
    written.id = db::nextOrdenId(database, order.company);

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
      // Raised before use, so three lines become 1, 2 and 3 in the order of the list.
      row.linea = ++linea;
      row.producto = line->product().producto;
      row.cantidad = line->cantidad;
      row.bonificacion = line->bonificacion();
      row.precio = line->precio;
      row.descuento = line->combinedPercentage();
      row.subtotal = line->gross();
      // A product with an empty `impuesto` leaves the column unset.
      if (!line->product().impuesto.isEmpty()) row.impuesto = std::optional<QString>(line->product().impuesto);
      // The rate the line's tax amount was computed with, so that the upload
      // (which derives the VAT from this column) sends the total shown here.
      row.porcentajeIva = taxed ? line->porcentajeImpuesto() : 0.0;
      row.imptosvlr = line->impuesto();
      row.total = line->total();
      // The clock is read for each row, so the times within one order can differ slightly.
      row.updatedAt = QDateTime::currentDateTime();
      database.insert(database.ordenes1(), row);
    }
    return written;
  });
}

}  // namespace orders
