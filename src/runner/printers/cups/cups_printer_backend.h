#pragma once

// The printers of a CUPS scheduler, the Linux counterpart of the Windows
// spooler: raw jobs go as "application/vnd.cups-raw", text jobs as
// "text/plain" (which the queue's filters lay out on its pages).
#include "runner/printers/cups/cups_library.h"
#include "runner/printers/printer_backend.h"

#include <memory>
#include <mutex>

namespace runner::printers {

class CupsPrinterBackend : public PrinterBackend {
 public:
  // `server` names the scheduler: a socket path ("/run/cups/cups.sock"), a
  // host, or host:port. Empty: the user's own scheduler as libcups finds it
  // (CUPS_SERVER, client.conf, the local one). libcups is opened by `soname`
  // the first time it is needed; without it there are no printers and no job
  // is taken.
  explicit CupsPrinterBackend(std::string server = {}, std::string soname = kCupsSoname);

  std::vector<std::string> installedPrinters() override;
  std::optional<std::string> defaultPrinter() override;
  // Offline: unknown, not accepting jobs, or a state reason that says the
  // printer is offline or in error. A stopped (paused) queue is not offline:
  // it keeps the job until it is resumed.
  bool queryPrinterOffline(const std::string& name) override;
  bool canOpenPrinter(const std::string& name) override;
  bool runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  bool runTextPrintJob(const std::string& name, const std::string& text) override;

 private:
  // libcups, opened on first use; null when it cannot be.
  const CupsLibrary* cups();
  bool submit(const std::string& name, const char* format, const char* data, std::size_t size);

  std::string _server;
  std::string _soname;
  std::once_flag _opened;
  std::unique_ptr<const CupsLibrary> _cups;
};

}  // namespace runner::printers
