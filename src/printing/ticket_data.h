#pragma once

// What a sale or quote ticket shows, read from the local database for the
// session's company. Rows travel in their JSON form; the totals are worked
// out from the lines, not taken from stored totals.
#include "printing/json_values.h"

#include "db/tables/bodegas.h"
#include "db/tables/parametros.h"

#include <QString>

#include <optional>

namespace db {
class AppDatabase;
}

namespace printing {

struct SaleTicketData {
  Json venta;                   // `ventasp` row + till entries + customer entries + totals
  Json detalles = Json::array();  // `ventasp1` rows (+ product entries), by line
  Json pagos = Json::array();     // `ventasp2` rows (+ "descripcion" of the payment form), by line
  std::optional<db::Parametro> parametros;
  std::optional<db::Bodega> bodega;
};

struct QuoteTicketData {
  Json proforma;                // first `carttemp` row of the quote with the quote's totals
  Json detalles = Json::array();  // `carttemp` rows (+ product entries), by line
  std::optional<db::Parametro> parametros;
  std::optional<db::Bodega> bodega;
};

class TicketData {
 public:
  // None when the sale header, or its till row, is not found.
  static std::optional<SaleTicketData> loadVenta(db::AppDatabase& database, qint64 ventaId, const QString& caja);
  // None when the quote has no rows in the session's company.
  static std::optional<QuoteTicketData> loadProforma(db::AppDatabase& database, qint64 proformaId);

  // The company's `parametros` row; none when missing or unreadable.
  static std::optional<db::Parametro> parametros(db::AppDatabase& database, const QString& empresa);
  // The warehouse of a till: the till's "bodega" (or "bod"), else the
  // company's first warehouse; none when there is none or on any failure.
  static std::optional<db::Bodega> warehouseForTill(db::AppDatabase& database, const QString& empresa,
                                                    const QString& caja);
};

}  // namespace printing
