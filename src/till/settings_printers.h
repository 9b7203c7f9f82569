#pragma once

#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

namespace till {

// What the settings page needs of the ticket printing: the installed
// printers, the default one and a printer test. The start-up registers an
// implementation by type in the service locator; without one, no printers are
// listed and the printer test fails.
class SettingsPrinters {
 public:
  virtual ~SettingsPrinters() = default;
  // The names the printers channel reports; a channel failure may come as one
  // entry "Error: " followed by the reason.
  virtual QCoro::Task<QStringList> getInstalledPrinters() = 0;
  // The default printer's name, or none.
  virtual QCoro::Task<std::optional<QString>> getDefaultPrinter() = 0;
  // Whether the printer at `destination` (a printer destination text: tcp://,
  // printer://, usb://, ...) and `port` answered a short test ticket.
  virtual QCoro::Task<bool> testPrinter(QString destination, int port, QString paper) = 0;
};

}  // namespace till
