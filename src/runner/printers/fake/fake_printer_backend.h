#pragma once

// A print system in memory: printers with their state, and a record of every
// job handed to them. Used by the tests and by the demo run
// (VEXTORA_PRINTERS_BACKEND=fake). Safe to use from job threads.
#include "runner/printers/printer_backend.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace runner::printers {

class FakePrinterBackend : public PrinterBackend {
 public:
  struct Printer {
    std::string name;
    bool offline = false;
    bool opens = true;
  };
  struct Job {
    std::string printer;
    std::vector<std::uint8_t> bytes;  // a raw job's payload
    std::string text;                 // a text job's text
    bool isText = false;
  };

  FakePrinterBackend(std::vector<Printer> printers = {}, std::optional<std::string> defaultName = std::nullopt);

  // The printers the demo run offers: one ready receipt printer, the default.
  static std::shared_ptr<FakePrinterBackend> demo();

  std::vector<std::string> installedPrinters() override;
  std::optional<std::string> defaultPrinter() override;
  bool queryPrinterOffline(const std::string& name) override;
  bool canOpenPrinter(const std::string& name) override;
  bool runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
  bool runTextPrintJob(const std::string& name, const std::string& text) override;

  // Jobs wait here while the gate is closed (to see that a job outlives its call).
  void setGateOpen(bool open);
  // The jobs finished so far, in the order they finished.
  std::vector<Job> jobs() const;
  // Waits until `count` jobs have finished; false on time-out.
  bool waitForJobs(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // How often the printer was opened (by canOpenPrinter).
  int openCount() const;

 private:
  const Printer* find(const std::string& name) const;
  bool record(Job job);

  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::vector<Printer> _printers;
  std::optional<std::string> _default;
  std::vector<Job> _jobs;
  bool _gateOpen = true;
  int _opens = 0;
};

}  // namespace runner::printers
