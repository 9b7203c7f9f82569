#pragma once

#include "printing/json_values.h"

#include <QList>
#include <QString>

#include <optional>

namespace printing {

// One USB device as the "usb_printer" channel lists it.
struct UsbDeviceInfo {
  int vendorId = 0;
  int productId = 0;
  QString deviceName;
  bool isPrinter = false;
  std::optional<QList<int>> interfaceClasses;

  // Absent entries take their defaults; an entry of the wrong type throws
  // std::invalid_argument.
  static UsbDeviceInfo fromMap(const Json& map);
};

}  // namespace printing
