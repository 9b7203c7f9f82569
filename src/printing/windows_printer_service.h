#pragma once

// The printers channel that the desktop program answers for the Windows
// spooler ("vextoradesktop/windows_printers").
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace printing {

// Every call ends after channelCallTimeout() without a reply as an error
// reply would (channel_call.h).
class WindowsPrinterService {
 public:
  static constexpr const char* kChannel = "vextoradesktop/windows_printers";

  // The names of the installed printers; on an error reply (or none in time)
  // a one-item list "Error: <message>". Other failures (no handler) reach
  // the caller.
  static QCoro::Task<QStringList> getInstalledPrinters();
  // The default printer's name; none on an error reply or without one.
  static QCoro::Task<std::optional<QString>> getDefaultPrinter();
  // True when the printer is offline, cannot be opened, answers nothing or
  // the reply is an error.
  static QCoro::Task<bool> isPrinterOffline(QString printerName);
  // True only when the program accepted and started the job.
  static QCoro::Task<bool> printToPrinter(QByteArray bytes, QString printerName);
  static QCoro::Task<bool> printTextToPrinter(QString printerName, QString text);
};

}  // namespace printing
