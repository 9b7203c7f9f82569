/*
 * Carries a print job from a stored sale, a stored quote or ready text to a PrintResult. The two
 * stored kinds load their data, choose a template and render it; from there the three jobs share
 * sendRendered, which keeps the optional copy, builds the ESC/POS bytes and lets
 * printToDestination pick the transport from the form of the destination. The transports answer
 * with a bool, and the reason for a failure travels beside it in _lastErrorMessage. That member is
 * cleared when a ticket is routed and read once the wait is over, so it describes the ticket
 * routed last.
 */
#include "printing/ticket_service.h"

#include "printing/escpos_ticket.h"
#include "printing/native_printer.h"
#include "printing/network_printer.h"
#include "printing/printer_destination.h"
#include "printing/rendered_copy.h"
#include "printing/session_values.h"
#include "printing/template_loader.h"
#include "printing/template_paths.h"
#include "printing/ticket_markup.h"
#include "printing/ticket_renderer.h"
#include "printing/windows_printer_service.h"
#include "printing/windows_text.h"

#include "db/app_database.h"
#include "platform/failure_text.h"
#include "platform/log.h"

#include <exception>
#include <functional>

namespace printing {
namespace {

// Appended directly to the failure texts below, which therefore end in a blank.
const QString kRetryAdvice = QStringLiteral("Enciéndala/conéctela e imprima nuevamente desde el listado de ventas.");

using platform::failureText;

Json rowJson(const auto& row) {
  // A missing row becomes a JSON null, the form in which TicketInputs expects an absent parameters
  // or warehouse map.
  if (!row) return nullptr;
  Json json = row->toJson();
  json.erase("imagenBlob");  // the logo: no placeholder reads it
  return json;
}

// The template of a job: the configured one, else the fallback asset.
QString templateOrFallback(const std::function<QString()>& configured, const QString& fallback, PaperWidth paper) {
  try {
    return configured();
  } catch (const std::exception& e) {
    platform::logLine(QStringLiteral("Plantilla no disponible (%1); se usa %2").arg(QString::fromUtf8(e.what()), fallback));
  }
  // Outside the try on purpose of order: if the fallback cannot be loaded either, the exception
  // goes on to the job, which reports it as its failure.
  return TemplateLoader::loadForPaper(fallback, paper);
}

// The template of a quote. The bundled invoice template is the printer
// settings' default for sales: a quote then takes the bundled quote template,
// with its title, its notes and no payment lines. Any other configured
// template serves sales and quotes alike.
QString quoteTemplatePath(const QString& configured) {
  const QString proforma = QString::fromLatin1(TemplatePaths::kProforma);
  if (configured.trimmed().isEmpty()) return proforma;
  // The comparison uses the resolved path, while a template that is kept is returned as it was
  // configured.
  if (resolveTemplatePath(configured) == QLatin1String(TemplatePaths::kInvoice)) return proforma;
  return configured;
}

}  // namespace

// ---- Parameters ----

QCoro::Task<PrinterParams> TicketService::loadPrinterParams(db::AppDatabase& database) {
  try {
    const std::optional<db::Parametro> row = TicketData::parametros(database, SessionValues::company());
    if (!row) co_return PrinterParams::defaults();
    // Starts as an empty map so that a row whose conversion fails still goes through fromRowJson.
    // The defaults are for a missing row, or for a failure outside the inner try.
    Json json = Json::object();
    try {
      json = row->toJson();
    } catch (...) {
    }
    co_return PrinterParams::fromRowJson(json);
  } catch (...) {
    co_return PrinterParams::defaults();
  }
}

// ---- Templates and rendering ----

QCoro::Task<QString> TicketService::loadTemplateForPaper(QString path, PaperWidth paper) {
  // There is no catch here: a template that cannot be loaded reaches the caller as an exception
  // when the task is awaited.
  co_return TemplateLoader::loadForPaper(path, paper);
}

QCoro::Task<QString> TicketService::loadTemplateFromFile(QString path) { co_return TemplateLoader::loadFromFile(path); }

QString TicketService::renderTemplate(const QString& templateText, const Json& header, const Json& items,
                                      const Json& payments, const Json& parameters, const Json& warehouse,
                                      const QString& notes) const {
  // No time is passed, so a header without a usable date prints the moment of this call.
  return TicketRenderer::render(templateText, TicketInputs{header, items, payments, parameters, warehouse, notes});
}

// ---- Ticket data ----

QCoro::Task<std::optional<SaleTicketData>> TicketService::loadVentaData(db::AppDatabase& database, qint64 ventaId,
                                                                        QString caja) {
  co_return TicketData::loadVenta(database, ventaId, caja);
}

QCoro::Task<std::optional<QuoteTicketData>> TicketService::loadProformaData(db::AppDatabase& database,
                                                                            qint64 proformaId) {
  co_return TicketData::loadProforma(database, proformaId);
}

// ---- Output forms ----

QCoro::Task<QByteArray> TicketService::convertToEscPosBytes(QString text, PaperWidth paper) {
  co_return EscPosTicket::fromTicket(text, paper);
}

QString TicketService::toWindowsPrintableText(const QString& text, PaperWidth paper) const {
  return WindowsText::fromTicket(text, paper);
}

// ---- Routing and transports ----

QCoro::Task<bool> TicketService::printToDestination(QByteArray bytes, QString destination, PaperWidth paper, int port,
                                                    QString text) {
  // Cleared first, so that a failure without a text of its own cannot show the reason of an
  // earlier ticket.
  _lastErrorMessage.reset();
  // One budget for every wait of this ticket.
  const PrintDeadline deadline;

  // The forms are tried in this order: Windows printer, USB, Bluetooth. Whatever none of them
  // recognises is treated as a network address.
  if (const std::optional<QString> name = resolveWindowsPrinterName(destination)) {
    try {
      auto asking = WindowsPrinterService::isPrinterOffline(*name, deadline);
      const bool offline = co_await std::move(asking);
      // An offline printer ends the job here, before anything is handed over for printing.
      if (offline) {
        _lastErrorMessage = QStringLiteral("La impresora \"%1\" está apagada o desconectada. ").arg(*name) + kRetryAdvice;
        co_return false;
      }
      auto printing = printToWindowsPrinter(paper, *name, text, bytes, deadline);
      // Awaited inside the try, so that an exception from the print lands in the catch below;
      // returning the task unawaited would let it pass by.
      co_return co_await std::move(printing);
    } catch (...) {
      // No reason is recorded, so sendRendered falls back to the job's general failure message.
      co_return false;
    }
  }

  if (isUsbDestination(destination)) {
    const std::optional<UsbIds> ids = parseUsbVendorProduct(destination);
    // Vendor and product are either both set or both empty. Without them the check accepts a
    // device that is marked as a printer, and the send gets the same empty pair.
    const std::optional<int> vendor = ids ? std::optional<int>(ids->vendorId) : std::nullopt;
    const std::optional<int> product = ids ? std::optional<int>(ids->productId) : std::nullopt;
    auto checking = isUsbPrinterConnected(vendor, product, deadline);
    const bool connected = co_await std::move(checking);
    // A failed device listing counts as connected, so this text appears only after a listing that
    // held no match.
    if (!connected) {
      _lastErrorMessage = QStringLiteral("La impresora USB no está conectada o encendida. ") + kRetryAdvice;
      co_return false;
    }
    auto printing = printToUsb(bytes, vendor, product, deadline);
    co_return co_await std::move(printing);
  }

  if (isBtDestination(destination)) {
    const std::optional<QString> address = parseBtAddress(destination);
    // An address that cannot be parsed fails without a reason of its own; the general message is
    // shown.
    if (!address) co_return false;
    auto printing = printToBluetooth(*address, bytes, deadline);
    const bool sent = co_await std::move(printing);
    if (!sent) {
      _lastErrorMessage = QStringLiteral("La impresora Bluetooth no está encendida o al alcance. ") + kRetryAdvice;
    }
    co_return sent;
  }

  auto printing = printToNetworkPrinter(destination, port, bytes, deadline);
  const bool sent = co_await std::move(printing);
  if (!sent) {
    _lastErrorMessage = QStringLiteral("No se pudo conectar con la impresora de red \"%1\". "
                                       "La impresora está apagada o desconectada de la red. ")
                            .arg(destination) +
                        kRetryAdvice;
  }
  co_return sent;
}

QCoro::Task<bool> TicketService::printToNetworkPrinter(QString destination, int port, QByteArray bytes,
                                                       PrintDeadline deadline) {
  // The destination may change the port as well as the host, so the endpoint's values are used
  // from here on and not the parameters.
  const NetworkEndpoint endpoint = networkEndpoint(destination, port);
  auto sending = NetworkPrinter::send(endpoint.host, endpoint.port, bytes, deadline);
  // Unlike the other transports, this one catches nothing: an exception passes through the routing
  // and ends in the catch of the print job.
  co_return co_await std::move(sending);
}

QCoro::Task<bool> TicketService::printToWindowsPrinter(PaperWidth paper, QString name, QString text, QByteArray bytes,
                                                       PrintDeadline deadline) {
  try {
    const QString windowsText = WindowsText::fromTicket(text, paper);
    // The Windows form of the ticket is preferred. When the conversion leaves only blanks, the
    // ESC/POS bytes are sent to the same printer instead, so both forms must be passed in.
    if (!windowsText.trimmed().isEmpty()) {
      auto printing = WindowsPrinterService::printTextToPrinter(name, windowsText, deadline);
      co_return co_await std::move(printing);
    }
    auto printing = WindowsPrinterService::printToPrinter(bytes, name, deadline);
    co_return co_await std::move(printing);
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<bool> TicketService::isUsbPrinterConnected(std::optional<int> vendorId, std::optional<int> productId,
                                                       PrintDeadline deadline) {
  try {
    auto listing = NativePrinter::listUsbDevices(deadline);
    const QList<UsbDeviceInfo> devices = co_await std::move(listing);
    if (devices.isEmpty()) co_return false;
    for (const UsbDeviceInfo& device : devices) {
      // Without a full pair of ids, the first device marked as a printer is enough. With a pair,
      // both numbers must match and the printer mark is not looked at.
      if (!vendorId || !productId) {
        if (device.isPrinter) co_return true;
      } else if (device.vendorId == *vendorId && device.productId == *productId) {
        co_return true;
      }
    }
    co_return false;
  } catch (...) {
    // Without an answer the send itself decides.
    co_return true;
  }
}

QCoro::Task<bool> TicketService::printToUsb(QByteArray bytes, std::optional<int> vendorId, std::optional<int> productId,
                                            PrintDeadline deadline) {
  try {
    // The ids are passed on even when empty, which leaves the choice of device to the native side.
    auto printing = NativePrinter::usbPrint(bytes, vendorId, productId, deadline);
    co_return co_await std::move(printing);
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<bool> TicketService::printToBluetooth(QString address, QByteArray bytes, PrintDeadline deadline) {
  try {
    auto printing = NativePrinter::btPrint(address, bytes, deadline);
    co_return co_await std::move(printing);
  } catch (...) {
    // The caller sees just false, and replaces it with the Bluetooth text about power and range.
    co_return false;
  }
}

// ---- Jobs ----

QString TicketService::saveRenderedToFile(const QString& text, const QString& path) {
  return RenderedCopy::save(text, path);
}

// The strings are taken by value because the coroutine is suspended while the printer works: its
// frame then owns them, whatever becomes of the caller's copies.
QCoro::Task<PrintResult> TicketService::sendRendered(QString text, std::optional<QString> copyPath,
                                                     QString destination, PaperWidth paper, int port,
                                                     QString sentMessage, QString failedMessage) {
  // The copy is optional: a copy that cannot be written is logged and left
  // out of the result, and the ticket still prints.
  std::optional<QString> keptPath;
  if (copyPath) {
    try {
      keptPath = saveRenderedToFile(text, *copyPath);
    } catch (const std::exception& e) {
      platform::logLine(QStringLiteral("Copia del ticket no guardada (%1); se imprime igual").arg(QString::fromUtf8(e.what())));
    }
  }
  // Bytes and text are made from the same ticket and both are handed on: a Windows printer
  // normally uses the text, the other transports use the bytes.
  const QByteArray bytes = EscPosTicket::fromTicket(text, paper);
  auto sending = printToDestination(bytes, destination, paper, port, text);
  const bool sent = co_await std::move(sending);
  PrintResult result;
  result.ok = sent;
  // A reason set by the transport wins over the job's general text. It has to be read after the
  // await, as the routing fills it in meanwhile.
  result.message = sent ? sentMessage : _lastErrorMessage.value_or(failedMessage);
  // Set even when no copy was kept; renderedPath is then none, which is how a caller tells that
  // case.
  result.hasRenderedPath = true;
  result.renderedPath = keptPath;
  co_return result;
}

QCoro::Task<PrintResult> TicketService::printVentaById(QString caja, db::AppDatabase& database, QString destination,
                                                       PaperWidth paper, int port, bool saveRendered,
                                                       bool templateIsAsset, QString templatePath, qint64 ventaId) {
  // Carries the exception out of the handler, so that the failed result is built in one place
  // after the try.
  std::exception_ptr failure;
  try {
    // The database is used only here, before the first co_await, so the reference is not needed
    // while the printer is being waited for.
    const std::optional<SaleTicketData> data = TicketData::loadVenta(database, ventaId, caja);
    if (!data) {
      // A missing sale is an ordinary failed result with its own text and does not pass through
      // the exception path.
      co_return PrintResult::failure(QStringLiteral("Venta no encontrada: %1 / caja %2").arg(ventaId).arg(caja));
    }
    // The flag chooses between an asset, with its paper variants, and a file of the settings. If
    // either cannot be loaded, the bundled invoice template takes its place and the sale still
    // prints.
    const QString templateText = templateOrFallback(
        [&] {
          return templateIsAsset ? TemplateLoader::loadForPaper(templatePath, paper)
                                 : TemplateLoader::loadFromFile(templatePath);
        },
        QString::fromLatin1(TemplatePaths::kInvoice), paper);
    // A template that renders to nothing but blanks is replaced by the notice ticket, so the
    // printer does not get an empty job. Sales pass no notes, which leaves "#notas" empty.
    const QString text = ensurePrintableContent(TicketRenderer::render(
        templateText, TicketInputs{data->venta, data->detalles, data->pagos, rowJson(data->parametros),
                                   rowJson(data->bodega), QString()}));

    // The name depends on the id alone: sale 42 gives "ticket_42.txt", and printing it again asks
    // for the same path.
    const std::optional<QString> copyPath =
        saveRendered ? std::optional<QString>(RenderedCopy::pathFor(QStringLiteral("ticket_%1.txt").arg(ventaId)))
                     : std::nullopt;
    auto sending = sendRendered(text, copyPath, destination, paper, port,
                                QStringLiteral("Impresión enviada a ") + destination,
                                QStringLiteral("Error imprimiendo en ") + destination);
    // Awaited inside the try so that an exception raised while sending also becomes a failed
    // result for the caller.
    co_return co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return PrintResult::failure(QStringLiteral("Excepción al imprimir: ") + failureText(failure));
}

QCoro::Task<PrintResult> TicketService::printProformaById(qint64 proformaId, db::AppDatabase& database,
                                                          QString destination, PaperWidth paper, int port,
                                                          bool saveRendered, QString templatePath) {
  std::exception_ptr failure;
  try {
    const std::optional<QuoteTicketData> data = TicketData::loadProforma(database, proformaId);
    if (!data) co_return PrintResult::failure(QStringLiteral("Proforma no encontrada: %1").arg(proformaId));

    const QString path = quoteTemplatePath(templatePath);
    // Here the fallback is the bundled quote template, so a configured template that fails to load
    // does not turn the quote into an invoice.
    const QString templateText = templateOrFallback([&] { return TemplateLoader::loadForPaper(path, paper); },
                                                    QString::fromLatin1(TemplatePaths::kProforma), paper);
    // The notes come from the first line of the quote, which serves as its header.
    const QString notes = textOf(lookupInMap(data->proforma, "notas"));
    // The empty payment list makes "#formapago" expand to nothing if the template contains it.
    const QString text = ensurePrintableContent(TicketRenderer::render(
        templateText, TicketInputs{data->proforma, data->detalles, Json::array(), rowJson(data->parametros),
                                   rowJson(data->bodega), notes}));

    // The prefix differs from that of sales, so sale 42 and quote 42 do not share a copy name.
    const std::optional<QString> copyPath =
        saveRendered
            ? std::optional<QString>(RenderedCopy::pathFor(QStringLiteral("proforma_%1.txt").arg(proformaId)))
            : std::nullopt;
    auto sending = sendRendered(text, copyPath, destination, paper, port,
                                QStringLiteral("Proforma enviada a ") + destination,
                                QStringLiteral("Error imprimiendo proforma en ") + destination);
    co_return co_await std::move(sending);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return PrintResult::failure(QStringLiteral("Excepción al imprimir proforma: ") + failureText(failure));
}

QCoro::Task<PrintResult> TicketService::printRawTicketText(QString destination, PaperWidth paper, int port,
                                                           std::optional<QString> savePath, QString text,
                                                           bool saveRendered) {
  std::exception_ptr failure;
  try {
    // The text is taken as already rendered: placeholders are not filled, and its alignment tokens
    // and bold tags still act as markup.
    const QString printable = ensurePrintableContent(text);
    // A copy needs both the flag and a path that is not empty. Without a path no name is made up,
    // unlike in the two jobs above.
    const std::optional<QString> copyPath = saveRendered && savePath && !savePath->isEmpty() ? savePath : std::nullopt;
    auto sending = sendRendered(printable, copyPath, destination, paper, port,
                                QStringLiteral("Impresión enviada a ") + destination,
                                QStringLiteral("Error imprimiendo en ") + destination);
    // The result is held rather than returned at once, because the copy path is removed from it
    // first; the copy itself has been written by then if it was asked for and could be saved.
    PrintResult result = co_await std::move(sending);
    result.hasRenderedPath = false;  // this job's answer carries no copy path
    result.renderedPath.reset();
    co_return result;
  } catch (...) {
    failure = std::current_exception();
  }
  co_return PrintResult::failure(QStringLiteral("Error: ") + failureText(failure));
}

}  // namespace printing
