#pragma once

// What the printers channel needs of the machine's print system: the printers
// it knows, its default, whether a printer can take a job now, and the two
// kinds of job. Free of Qt; one implementation per print system (cups/,
// win32/) and a recording one for tests and the demo (fake/).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner::printers {

// The document name of every job.
inline constexpr const char* kJobDocumentName = "Vextora Ticket POS";

class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;

  // The printers' names in the print system's order; empty when there are none
  // or they cannot be listed.
  virtual std::vector<std::string> installedPrinters() = 0;
  // The default printer's name; nothing when there is none or it cannot be asked.
  virtual std::optional<std::string> defaultPrinter() = 0;
  // True when the printer counts as offline: unknown, unreachable, in error,
  // or set to work offline. An empty name counts as offline.
  virtual bool queryPrinterOffline(const std::string& name) = 0;
  // True when the print system opens the printer. An empty name cannot be opened.
  virtual bool canOpenPrinter(const std::string& name) = 0;

  // The jobs run on a worker thread of their own, on their own copies of the
  // data, possibly several at once. True when the job was handed over whole.
  virtual bool runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
  virtual bool runTextPrintJob(const std::string& name, const std::string& text) = 0;
};

}  // namespace runner::printers
