#pragma once

// The printers channel that the desktop program answers for the Windows
// spooler ("vextoradesktop/windows_printers").
#include "printing/print_deadline.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace printing {

// Every call waits for its reply until `deadline`, by default a whole print
// budget from the call (print_deadline.h); without a reply by then it ends as
// an error reply would (channel_call.h). The calls of one print step share one
// deadline.
class WindowsPrinterService {
 public:
  static constexpr const char* kChannel = "vextoradesktop/windows_printers";

  // The names of the installed printers; on an error reply (or none in time)
  // a one-item list "Error: <message>". Other failures (no handler) reach
  // the caller.
  static QCoro::Task<QStringList> getInstalledPrinters(PrintDeadline deadline = {});
  // The default printer's name; none on an error reply or without one.
  static QCoro::Task<std::optional<QString>> getDefaultPrinter(PrintDeadline deadline = {});
  // True when the printer is offline, cannot be opened, answers nothing or
  // the reply is an error.
  static QCoro::Task<bool> isPrinterOffline(QString printerName, PrintDeadline deadline = {});
  // True only when the program accepted and started the job.
  static QCoro::Task<bool> printToPrinter(QByteArray bytes, QString printerName, PrintDeadline deadline = {});
  static QCoro::Task<bool> printTextToPrinter(QString printerName, QString text, PrintDeadline deadline = {});
};

}  // namespace printing
