#include "runner/printers/backend_choice.h"

#include "runner/printers/fake/fake_printer_backend.h"

#ifdef _WIN32
#include "runner/printers/win32/win32_printer_backend.h"
#else
#include "runner/printers/cups/cups_printer_backend.h"
#endif

#include <cstdlib>

#ifndef VX_PRINTERS_BACKEND
#define VX_PRINTERS_BACKEND ""
#endif

namespace runner::printers {

std::shared_ptr<PrinterBackend> makePrinterBackend(std::string_view choice) {
  if (choice == "fake") return FakePrinterBackend::demo();
#ifdef _WIN32
  return std::make_shared<Win32PrinterBackend>();
#else
  return std::make_shared<CupsPrinterBackend>();
#endif
}

std::shared_ptr<PrinterBackend> configuredPrinterBackend() {
  const char* setting = std::getenv("VEXTORA_PRINTERS_BACKEND");
  return makePrinterBackend(setting ? setting : VX_PRINTERS_BACKEND);
}

}  // namespace runner::printers
