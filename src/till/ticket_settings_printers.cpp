/*
 * Answers the settings page's printer questions through the Windows printer service and tests a
 * printer by sending a small ticket through the ticket service. The calls are coroutines, so the
 * page is not blocked while they wait.
 */
#include "till/ticket_settings_printers.h"

#include "printing/paper_width.h"
#include "printing/print_result.h"
#include "printing/ticket_service.h"
#include "printing/windows_printer_service.h"
#include "platform/log.h"

#include <QDateTime>

namespace till {

QCoro::Task<QStringList> TicketSettingsPrinters::getInstalledPrinters() {
  auto listing = printing::WindowsPrinterService::getInstalledPrinters();
  co_return co_await std::move(listing);
}

QCoro::Task<std::optional<QString>> TicketSettingsPrinters::getDefaultPrinter() {
  auto asking = printing::WindowsPrinterService::getDefaultPrinter();
  co_return co_await std::move(asking);
}

// Both values go into one arg call, so a "%2" inside the destination is printed as it is and not
// replaced by the time.
QString TicketSettingsPrinters::testTicket(const QString& destination, const QDateTime& now) {
  return QStringLiteral(
             "[C]<b>PRUEBA DE IMPRESORA</b>\n"
             "[C]Vextora Desktop\n"
             "\n"
             "[L]Destino: %1\n"
             "[L]Fecha: %2\n"
             "\n"
             "[C]La impresora responde correctamente.\n")
      .arg(destination, now.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// The strings are taken by value and the service is a local, so they live in the coroutine's frame
// until the sending ends. The caller gets only success or failure; the reason goes to the log.
QCoro::Task<bool> TicketSettingsPrinters::testPrinter(QString destination, int port, QString paper) {
  printing::TicketService service;
  auto sending = service.printRawTicketText(destination, printing::parsePaper(paper), port, std::nullopt,
                                            testTicket(destination, QDateTime::currentDateTime()), false);
  const printing::PrintResult result = co_await std::move(sending);
  if (!result.ok) platform::logLine(QStringLiteral("[Config] prueba de impresora: ") + result.message);
  co_return result.ok;
}

}  // namespace till
