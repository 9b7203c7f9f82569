#pragma once

// The print service of tickets. Each caller (checkout, quote screen, cash
// close, sales list) makes its own instance, loads the printer parameters
// right before each print and passes their fields to one of the three jobs.
// Jobs never throw: every outcome is a PrintResult. The service and the
// database must outlive the job the caller awaits.
#include "printing/paper_width.h"
#include "printing/print_deadline.h"
#include "printing/print_result.h"
#include "printing/printer_params.h"
#include "printing/ticket_data.h"

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace db {
class AppDatabase;
}

namespace printing {

class TicketService {
 public:
  TicketService() = default;

  // The user-facing text of the last failed send; cleared by every send.
  const std::optional<QString>& lastErrorMessage() const { return _lastErrorMessage; }

  // ---- Parameters ----
  // The session company's printer settings; defaults for anything missing. Never throws.
  QCoro::Task<PrinterParams> loadPrinterParams(db::AppDatabase& database);

  // ---- Templates and rendering ----
  QCoro::Task<QString> loadTemplateForPaper(QString path, PaperWidth paper);
  QCoro::Task<QString> loadTemplateFromFile(QString path);
  QString renderTemplate(const QString& templateText, const Json& header, const Json& items, const Json& payments,
                         const Json& parameters, const Json& warehouse, const QString& notes) const;

  // ---- Ticket data ----
  QCoro::Task<std::optional<SaleTicketData>> loadVentaData(db::AppDatabase& database, qint64 ventaId, QString caja);
  QCoro::Task<std::optional<QuoteTicketData>> loadProformaData(db::AppDatabase& database, qint64 proformaId);

  // ---- Output forms ----
  QCoro::Task<QByteArray> convertToEscPosBytes(QString text, PaperWidth paper);
  QString toWindowsPrintableText(const QString& text, PaperWidth paper) const;

  // ---- Routing and transports ----
  // Sends to the destination's printer; false with lastErrorMessage set (or
  // not, as the kind of failure says). Never throws. Every wait of the send
  // (each channel call, or the network connection and write) shares one
  // print budget from its start (print_deadline.h): its answer comes within
  // that, whatever the printer does.
  QCoro::Task<bool> printToDestination(QByteArray bytes, QString destination, PaperWidth paper, int port, QString text);
  QCoro::Task<bool> printToNetworkPrinter(QString destination, int port, QByteArray bytes, PrintDeadline deadline = {});

  // ---- Jobs ----
  QCoro::Task<PrintResult> printVentaById(QString caja, db::AppDatabase& database, QString destination,
                                          PaperWidth paper, int port, bool saveRendered, bool templateIsAsset,
                                          QString templatePath, qint64 ventaId);
  QCoro::Task<PrintResult> printProformaById(qint64 proformaId, db::AppDatabase& database, QString destination,
                                             PaperWidth paper, int port, bool saveRendered, QString templatePath);
  QCoro::Task<PrintResult> printRawTicketText(QString destination, PaperWidth paper, int port,
                                              std::optional<QString> savePath, QString text, bool saveRendered);
  // Writes the text to `path`, replacing it; returns the path. Throws when it cannot.
  QString saveRenderedToFile(const QString& text, const QString& path);

 private:
  QCoro::Task<bool> printToWindowsPrinter(PaperWidth paper, QString name, QString text, QByteArray bytes,
                                         PrintDeadline deadline);
  QCoro::Task<bool> isUsbPrinterConnected(std::optional<int> vendorId, std::optional<int> productId,
                                          PrintDeadline deadline);
  QCoro::Task<bool> printToUsb(QByteArray bytes, std::optional<int> vendorId, std::optional<int> productId,
                               PrintDeadline deadline);
  QCoro::Task<bool> printToBluetooth(QString address, QByteArray bytes, PrintDeadline deadline);
  // The rendered text's copy when asked for, its ESC/POS bytes, the send and its result.
  QCoro::Task<PrintResult> sendRendered(QString text, std::optional<QString> copyPath, QString destination,
                                        PaperWidth paper, int port, QString sentMessage, QString failedMessage);

  std::optional<QString> _lastErrorMessage;
};

}  // namespace printing
