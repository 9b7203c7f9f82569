#pragma once

// The Windows print spooler: printers of the user (local and network
// connections), raw jobs through the spooler and text jobs drawn with GDI.
#include "runner/printers/printer_backend.h"

namespace runner::printers {

class Win32PrinterBackend : public PrinterBackend {
 public:
  std::vector<std::string> installedPrinters() override;
  std::optional<std::string> defaultPrinter() override;
  // Offline when the printer cannot be opened, its status shows an error or
  // offline, or it is set to work offline. A paused or busy printer is not.
  bool queryPrinterOffline(const std::string& name) override;
  bool canOpenPrinter(const std::string& name) override;
  // One RAW document; every byte is written.
  bool runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  // The text in 10-point Consolas inside 120-pixel margins, lines broken only
  // at the text's own line breaks, as many pages as the lines need.
  bool runTextPrintJob(const std::string& name, const std::string& text) override;
};

}  // namespace runner::printers
