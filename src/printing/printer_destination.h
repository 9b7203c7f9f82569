#pragma once

// The printer destination text and what each kind of destination carries:
//   "printer://Name" or "printer:Name"   a Windows printer by name
//   "usb://0xVVVV:0xPPPP", "usb:", "/dev/bus/usb/..."   a USB printer
//   "bt://AA:BB:..", "bt:..", "AA-BB-CC-DD-EE-FF"       a Bluetooth printer
//   anything else                          a network printer: "tcp://host:port", "host:port" or "host"
// The routing tries the kinds in that order.
#include <QString>

#include <optional>

namespace printing {

struct UsbIds {
  int vendorId = 0;
  int productId = 0;
};

struct NetworkEndpoint {
  QString host;
  int port = 0;
};

// The printer name of a Windows destination; none for other kinds and for an empty name.
std::optional<QString> resolveWindowsPrinterName(const QString& destination);
bool isUsbDestination(const QString& destination);
bool isBtDestination(const QString& destination);
// The ids of "usb://0x04B8:0x0202" (case-sensitive prefix, found anywhere in the text).
std::optional<UsbIds> parseUsbVendorProduct(const QString& destination);
std::optional<QString> parseBtAddress(const QString& destination);
// Host and port of a network destination; `configuredPort` where it names none.
NetworkEndpoint networkEndpoint(const QString& destination, int configuredPort);

}  // namespace printing
