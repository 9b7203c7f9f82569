/*
 * Prints a saved quote in two awaited steps, loading the printer settings and then printing with
 * them, and turns the result into a map.
 */
#include "pos/proforma_ticket.h"

#include "printing/ticket_service.h"

namespace pos {

QCoro::Task<QVariantMap> printProformaTicket(db::AppDatabase& database, qint64 proformaId) {
  printing::TicketService service;
  auto loading = service.loadPrinterParams(database);
  const printing::PrinterParams params = co_await std::move(loading);
  auto printing = service.printProformaById(proformaId, database, params.destination, params.paper, params.port,
                                            params.saveRendered, params.templatePath);
  const printing::PrintResult result = co_await std::move(printing);
  QVariantMap map{{QStringLiteral("ok"), result.ok}, {QStringLiteral("message"), result.message}};
  // A null value under this key means a path was reported but is empty; otherwise the key is
  // absent.
  if (result.hasRenderedPath) {
    map.insert(QStringLiteral("renderedPath"), result.renderedPath ? QVariant(*result.renderedPath) : QVariant());
  }
  co_return map;
}

}  // namespace pos
