#pragma once

#include "till/settings_printers.h"

#include <QDateTime>

namespace till {

// The settings page's printers over the ticket printing: the installed and
// default printers from the desktop program's printers channel, and the
// printer test as a short ticket sent through the ticket service, so that it
// takes the same road (network socket, Windows printer, USB, Bluetooth) as a
// sale's ticket.
class TicketSettingsPrinters : public SettingsPrinters {
 public:
  QCoro::Task<QStringList> getInstalledPrinters() override;
  QCoro::Task<std::optional<QString>> getDefaultPrinter() override;
  QCoro::Task<bool> testPrinter(QString destination, int port, QString paper) override;

  // The markup of the test ticket for `destination` at `now`.
  static QString testTicket(const QString& destination, const QDateTime& now);
};

}  // namespace till
