#pragma once

// The printers channel "vextoradesktop/windows_printers": the module's one way
// to the machine's printers. It checks the arguments of each call at once;
// everything that asks the print system (the printer list, the default, the
// open and offline checks, the jobs) runs on a detached thread of its own that
// owns copies of the printer name and the payload and replies from there, so
// that a slow or hung spooler never holds the caller's thread. A print call's
// reply says that a job was started, not that it was printed.
#include "platform/channels/channel_registry.h"
#include "platform/channels/method_call.h"
#include "runner/printers/printer_backend.h"

#include <chrono>
#include <functional>
#include <memory>

namespace runner::printers {

inline constexpr const char* kPrintersChannelName = "vextoradesktop/windows_printers";

// Starts `job` (a call to the print system, or a print job) on a thread of its
// own and lets it run on without anyone waiting for it. False when no thread
// could be started (the job does not run).
using JobStarter = std::function<bool(std::function<void()> job)>;
bool startDetachedThread(std::function<void()> job);

// Waits until no job of any channel is still being handed to its printer, at
// most `timeout`; true when none is left. The program calls it before it ends,
// so that closing it right after a ticket was sent does not cut the job off.
// A call still waiting for the print system is no job: it is not waited for.
bool waitForRunningJobs(std::chrono::milliseconds timeout);

class PrintersChannel {
 public:
  // At most this many threads of a channel ask the print system or run a job
  // at once. A print system that hangs keeps the threads it holds; once it
  // holds this many, every further call gets the reply of an unanswered print
  // system at once, rather than one more thread that may never end.
  static constexpr int kMaxWorkers = 4;

  explicit PrintersChannel(std::shared_ptr<PrinterBackend> backend, JobStarter startJob = startDetachedThread);

  // Answers one call through `result`: "getInstalledPrinters",
  // "getDefaultPrinter", "isPrinterOffline", "printToPrinter",
  // "printTextToPrinter"; any other method is not implemented. Malformed
  // arguments get an error reply with the code "invalid_arguments" at once;
  // the other replies come from the worker that asked the print system. When
  // no worker can be started (none starts, or kMaxWorkers are busy, or the
  // channel is closed) the reply is what an unanswered print system gives:
  // no printers, no default, offline, no job. A print call whose caller
  // stopped waiting before the printer was found ready starts no job.
  void handlePrintersCall(const platform::MethodCall& call, platform::MethodResult result) const;

  // The program ends: the calls still waiting for the print system get the
  // reply of an unanswered print system now, on the calling thread; their
  // workers' answers, whenever they come, are dropped and start no job; and
  // later calls start no worker. Jobs already handed over run on.
  void close() const;

 private:
  struct Workers;

  void isPrinterOffline(const platform::ChannelValue& arguments, platform::MethodResult result) const;
  void printToPrinter(const platform::ChannelValue& arguments, platform::MethodResult result) const;
  void printTextToPrinter(const platform::ChannelValue& arguments, platform::MethodResult result) const;
  // `_startJob`, false when it throws.
  bool startWorker(std::function<void()> work) const;
  // Replies with `ask()` from a worker, or with `unanswered` when none starts.
  void askOnWorker(platform::MethodResult result, std::function<platform::MethodReply()> ask,
                   platform::MethodReply unanswered) const;
  // Checks on a worker that the printer takes a job now (it opens and is not
  // offline); if so replies true and runs `job` there, else replies false.
  // Once the caller has stopped waiting, the print system is asked nothing
  // more. Counted as a running job from its reply to its end.
  void printOnWorker(std::string printer, platform::MethodResult result, std::function<void()> job) const;

  std::shared_ptr<PrinterBackend> _backend;
  JobStarter _startJob;
  std::shared_ptr<Workers> _workers;
};

// Installs a channel over `backend` in the process's channel registry, so that
// the module's `platform::MethodChannel` reaches it. Once a channel is there,
// later calls change nothing and return false.
bool registerPrintersChannel(std::shared_ptr<PrinterBackend> backend, JobStarter startJob = startDetachedThread);

// The program's end for the registered channel: it is taken out of the
// registry and closed (PrintersChannel::close).
void closePrintersChannel();

}  // namespace runner::printers
