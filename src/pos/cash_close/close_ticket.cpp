#include "pos/cash_close/close_ticket.h"

#include "printing/cierre_print_helper.h"
#include "printing/rendered_copy.h"
#include "printing/ticket_service.h"

#include <optional>

namespace pos {

QCoro::Task<void> printCloseTicket(db::AppDatabase& database, nlohmann::ordered_json counts,
                                   nlohmann::ordered_json summary) {
  auto rendering = printing::CierrePrintHelper::generateTicketFromJson(std::move(counts), std::move(summary));
  const QString text = co_await std::move(rendering);
  printing::TicketService service;
  auto loading = service.loadPrinterParams(database);
  const printing::PrinterParams params = co_await std::move(loading);
  const std::optional<QString> copy =
      params.saveRendered ? std::optional<QString>(printing::RenderedCopy::pathFor(QStringLiteral("cierre_ticket.txt")))
                          : std::nullopt;
  auto sending = service.printRawTicketText(params.destination, params.paper, params.port, copy, text, params.saveRendered);
  co_await std::move(sending);
}

}  // namespace pos
