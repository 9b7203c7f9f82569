#pragma once

// Which print system the program's printers channel serves: the machine's own
// (CUPS, or the Windows spooler) or the in-memory one of the demo run and the
// tests. Chosen by the installation setting VEXTORA_PRINTERS_BACKEND ("fake",
// or "cups" / "win32" / empty for the machine's own), with the build's
// default VX_PRINTERS_BACKEND.
#include "runner/printers/printer_backend.h"

#include <memory>
#include <string_view>

namespace runner::printers {

// "fake" gives the demo printers; any other choice the machine's print system.
std::shared_ptr<PrinterBackend> makePrinterBackend(std::string_view choice);
// The backend of the setting.
std::shared_ptr<PrinterBackend> configuredPrinterBackend();

}  // namespace runner::printers
