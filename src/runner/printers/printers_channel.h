#pragma once

// The printers channel "vextoradesktop/windows_printers": the module's one way
// to the machine's printers. It checks the arguments of each call, answers
// from the backend, and starts each print job on a detached thread of its own
// that owns copies of the printer name and the payload; the reply says that a
// job was started, not that it was printed.
#include "platform/channels/method_call.h"
#include "runner/printers/printer_backend.h"

#include <chrono>
#include <functional>
#include <memory>

namespace runner::printers {

inline constexpr const char* kPrintersChannelName = "vextoradesktop/windows_printers";

// Starts `job` on a thread of its own and lets it run on without anyone waiting
// for it. False when no thread could be started (the job does not run).
using JobStarter = std::function<bool(std::function<void()> job)>;
bool startDetachedThread(std::function<void()> job);

// Waits until no job of any channel is still being handed to its printer, at
// most `timeout`; true when none is left. The program calls it before it ends,
// so that closing it right after a ticket was sent does not cut the job off.
bool waitForRunningJobs(std::chrono::milliseconds timeout);

class PrintersChannel {
 public:
  explicit PrintersChannel(std::shared_ptr<PrinterBackend> backend, JobStarter startJob = startDetachedThread);

  // Answers one call: "getInstalledPrinters", "getDefaultPrinter",
  // "isPrinterOffline", "printToPrinter", "printTextToPrinter"; any other
  // method is not implemented. Malformed arguments get an error reply with
  // the code "invalid_arguments".
  platform::MethodReply handlePrintersCall(const platform::MethodCall& call) const;

 private:
  platform::MethodReply isPrinterOffline(const platform::ChannelValue& arguments) const;
  platform::MethodReply printToPrinter(const platform::ChannelValue& arguments) const;
  platform::MethodReply printTextToPrinter(const platform::ChannelValue& arguments) const;
  // True when the printer takes a job now: it opens and is not offline.
  bool ready(const std::string& name) const;
  // Starts `job` through the job starter, counted as running until it ends.
  bool start(std::function<void()> job) const;

  std::shared_ptr<PrinterBackend> _backend;
  JobStarter _startJob;
};

// Installs a channel over `backend` in the process's channel registry, so that
// the module's `platform::MethodChannel` reaches it. Once a channel is there,
// later calls change nothing and return false.
bool registerPrintersChannel(std::shared_ptr<PrinterBackend> backend);

}  // namespace runner::printers
