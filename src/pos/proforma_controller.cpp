/*
 * Loads the saved lines of one quote into memory and runs its printing through a function the
 * caller supplies. Loading reads the carttemp rows in line order, looks up the product of each,
 * replaces the held lines and note, and then emits changed so that a view can redraw. Printing
 * does not use the loaded lines: it passes the quote's number on and turns the outcome into
 * notices.
 */
#include "pos/proforma_controller.h"

#include "db/app_database.h"
#include "pos/pos_notices.h"
#include "pos/sale_session.h"

namespace pos {

ProformaController::ProformaController(db::AppDatabase& database, qint64 proformaId, QObject* parent)
    : QObject(parent), _db(database), _proformaId(proformaId) {}

void ProformaController::cargarProforma() {
  const db::CarttempTable& t = _db.carttemp();
  // Numbers are counted per company: the quote is the session company's.
  const auto rows = _db.select(t)
                        .where(t.empresaId.eq(SaleSession::empresa()) && t.id.eq(_proformaId))
                        .orderBy({t.linea.asc()})
                        .get();
  const db::ProductosTable& productos = _db.productos();
  std::vector<ProformaLinea> lineas;
  for (const db::CarttempData& row : rows) {
    const auto producto = _db.select(productos)
                              .where(productos.empresaId.eq(row.empresaId) && productos.producto.eq(row.producto))
                              .getSingleOrNull();
    // Quantity, price and subtotal are those saved with the quote; description, tax mark and
    // factor come from the product as it is now.
    lineas.push_back({row.producto, producto ? producto->descripcion : row.producto, row.cantidad, row.precio,
                      producto && producto->impuesto == QLatin1String("S"), row.subtotal,
                      row.fraccion == QLatin1String("F"), producto ? producto->factor : 1.0});
  }
  _lineas = std::move(lineas);
  // A null note on the first row becomes an empty text, so a quote with lines has a note value in
  // every case.
  _notas = rows.empty() ? std::nullopt : std::optional<QString>(rows.front().notas.value_or(QString()));
  emit changed();
}

QCoro::Task<void> ProformaController::imprimir(ProformaPrint print) {
  showNotice(QString(), QStringLiteral("Imprimiendo..."));
  try {
    if (!print) throw std::runtime_error("no hay impresión configurada");
    // The coroutine owns its by-value copy of print, which therefore stays alive while the task is
    // suspended.
    const QVariantMap result = co_await print(_db, _proformaId);
    const QString message = result.value(QStringLiteral("message")).toString();
    // A result map without "ok" converts to false and is reported as an error.
    if (result.value(QStringLiteral("ok")).toBool()) {
      showNotice(QString(), message.isEmpty() ? QStringLiteral("Ticket impreso correctamente") : message);
    } else {
      showNotice(QString(),
                 QStringLiteral("Error al imprimir: ") + (message.isEmpty() ? QStringLiteral("desconocido") : message));
    }
  } catch (const std::exception& e) {
    showNotice(QString(), QStringLiteral("Excepción imprimiendo ticket: ") + QString::fromUtf8(e.what()));
  }
}

}  // namespace pos
