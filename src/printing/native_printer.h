#pragma once

// The "usb_printer" channel: USB and Bluetooth receipt printers. The desktop
// program registers no handler for it, so every call fails with
// platform::MissingPluginException; failures reach the caller, a call without
// a reply by its deadline (by default a whole print budget from the call) as
// a PlatformException (channel_call.h).
#include "printing/print_deadline.h"
#include "printing/usb_device_info.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace printing {

class NativePrinter {
 public:
  static constexpr const char* kChannel = "usb_printer";

  static QCoro::Task<QList<UsbDeviceInfo>> listUsbDevices(PrintDeadline deadline = {});
  static QCoro::Task<bool> usbPrint(QByteArray bytes, std::optional<int> vendorId, std::optional<int> productId,
                                    PrintDeadline deadline = {});
  static QCoro::Task<bool> btPrint(QString address, QByteArray bytes, PrintDeadline deadline = {});
};

}  // namespace printing
