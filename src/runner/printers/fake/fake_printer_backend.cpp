/*
 * Answers printer questions from a list held in memory and records the jobs it is given. Raw and
 * text jobs both end in record(), which holds each one until the gate is open and then appends it.
 * One mutex guards the state, and one condition variable serves both the jobs held at the gate and
 * the callers waiting for a job count.
 */
#include "runner/printers/fake/fake_printer_backend.h"

namespace runner::printers {

FakePrinterBackend::FakePrinterBackend(std::vector<Printer> printers, std::optional<std::string> defaultName)
    : _printers(std::move(printers)), _default(std::move(defaultName)) {}

std::shared_ptr<FakePrinterBackend> FakePrinterBackend::demo() {
  return std::make_shared<FakePrinterBackend>(std::vector<Printer>{{"Demo Receipt Printer"}},
                                              std::string("Demo Receipt Printer"));
}

// The caller must already hold _mutex, which cannot be locked twice by one thread. Null means an
// unknown name.
const FakePrinterBackend::Printer* FakePrinterBackend::find(const std::string& name) const {
  for (const Printer& printer : _printers) {
    if (printer.name == name) return &printer;
  }
  return nullptr;
}

std::vector<std::string> FakePrinterBackend::installedPrinters() {
  std::lock_guard lock(_mutex);
  std::vector<std::string> names;
  for (const Printer& printer : _printers) names.push_back(printer.name);
  return names;
}

std::optional<std::string> FakePrinterBackend::defaultPrinter() {
  std::lock_guard lock(_mutex);
  return _default;
}

bool FakePrinterBackend::queryPrinterOffline(const std::string& name) {
  std::lock_guard lock(_mutex);
  const Printer* printer = find(name);
  return !printer || printer->offline;
}

bool FakePrinterBackend::canOpenPrinter(const std::string& name) {
  std::lock_guard lock(_mutex);
  // Counted before the lookup, so failed attempts add one too.
  ++_opens;
  const Printer* printer = find(name);
  return printer && printer->opens;
}

bool FakePrinterBackend::runRawPrintJob(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  return record(Job{name, bytes, {}, false});
}

bool FakePrinterBackend::runTextPrintJob(const std::string& name, const std::string& text) {
  return record(Job{name, {}, text, true});
}

bool FakePrinterBackend::record(Job job) {
  std::unique_lock lock(_mutex);
  // Waiting releases the mutex, so setGateOpen() can get in. The printer name is not checked: a
  // job for an unknown printer is recorded too.
  _changed.wait(lock, [this] { return _gateOpen; });
  _jobs.push_back(std::move(job));
  // Callers may wait for different counts, so waking just one could pick one whose count is not
  // reached yet.
  _changed.notify_all();
  return true;
}

void FakePrinterBackend::setGateOpen(bool open) {
  std::lock_guard lock(_mutex);
  _gateOpen = open;
  _changed.notify_all();
}

std::vector<FakePrinterBackend::Job> FakePrinterBackend::jobs() const {
  std::lock_guard lock(_mutex);
  return _jobs;
}

bool FakePrinterBackend::waitForJobs(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(_mutex);
  return _changed.wait_for(lock, timeout, [&] { return _jobs.size() >= count; });
}

int FakePrinterBackend::openCount() const {
  std::lock_guard lock(_mutex);
  return _opens;
}

}  // namespace runner::printers
