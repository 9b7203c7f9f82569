#include "runner/printers/printers_channel.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace runner::printers {

namespace {

using platform::ChannelValue;
using platform::MethodReply;

MethodReply invalid(const char* message) { return MethodReply::error("invalid_arguments", message); }

// The bytes of a "bytes" entry: a byte array as it is; a plain list element by
// element, each integer giving its lowest 8 bits and anything else skipped.
// Nothing for any other value.
std::optional<std::vector<std::uint8_t>> payloadBytes(const ChannelValue& value) {
  if (value.is_binary()) return std::vector<std::uint8_t>(value.get_binary().begin(), value.get_binary().end());
  if (!value.is_array()) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const ChannelValue& element : value) {
    if (element.is_number_unsigned()) {
      bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>() & 0xFF));
    } else if (element.is_number_integer()) {
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(element.get<std::int64_t>()) & 0xFF));
    }
  }
  return bytes;
}

// The jobs started and not yet ended, over all channels.
struct RunningJobs {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};

RunningJobs& runningJobs() {
  static auto* jobs = new RunningJobs;  // never destroyed: detached jobs may end after exit begins
  return *jobs;
}

}  // namespace

bool waitForRunningJobs(std::chrono::milliseconds timeout) {
  RunningJobs& jobs = runningJobs();
  std::unique_lock lock(jobs.mutex);
  return jobs.ended.wait_for(lock, timeout, [&] { return jobs.count == 0; });
}

bool startDetachedThread(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

PrintersChannel::PrintersChannel(std::shared_ptr<PrinterBackend> backend, JobStarter startJob)
    : _backend(std::move(backend)), _startJob(std::move(startJob)) {}

void PrintersChannel::handlePrintersCall(const platform::MethodCall& call, platform::MethodResult result) const {
  if (call.method == "getInstalledPrinters") {
    askOnWorker(std::move(result), [backend = _backend] {
      ChannelValue names = ChannelValue::array();
      for (const std::string& name : backend->installedPrinters()) names.push_back(name);
      return MethodReply::success(std::move(names));
    }, MethodReply::success(ChannelValue::array()));
  } else if (call.method == "getDefaultPrinter") {
    askOnWorker(std::move(result), [backend = _backend] {
      const std::optional<std::string> name = backend->defaultPrinter();
      return MethodReply::success(name ? ChannelValue(*name) : ChannelValue(nullptr));
    }, MethodReply::success(nullptr));
  } else if (call.method == "isPrinterOffline") {
    isPrinterOffline(call.arguments, std::move(result));
  } else if (call.method == "printToPrinter") {
    printToPrinter(call.arguments, std::move(result));
  } else if (call.method == "printTextToPrinter") {
    printTextToPrinter(call.arguments, std::move(result));
  } else {
    result.reply(MethodReply::notImplemented());
  }
}

void PrintersChannel::isPrinterOffline(const ChannelValue& arguments, platform::MethodResult result) const {
  if (!arguments.is_object()) return result.reply(invalid("Expected a map with printerName"));
  const auto name = arguments.find("printerName");
  if (name == arguments.end() || !name->is_string()) return result.reply(invalid("printerName must be a string"));
  askOnWorker(std::move(result), [backend = _backend, printer = name->get<std::string>()] {
    return MethodReply::success(backend->queryPrinterOffline(printer));
  }, MethodReply::success(true));
}

void PrintersChannel::printToPrinter(const ChannelValue& arguments, platform::MethodResult result) const {
  if (!arguments.is_object()) return result.reply(invalid("Expected a map with printerName and bytes"));
  const auto name = arguments.find("printerName");
  const auto bytesEntry = arguments.find("bytes");
  if (name == arguments.end() || bytesEntry == arguments.end()) {
    return result.reply(invalid("Missing printerName or bytes"));
  }
  if (!name->is_string()) return result.reply(invalid("printerName must be a string"));
  std::optional<std::vector<std::uint8_t>> bytes = payloadBytes(*bytesEntry);
  if (!bytes) return result.reply(invalid("bytes must be a list or Uint8List"));

  std::string printer = name->get<std::string>();
  // The job owns its copies: the call's values may be gone before it runs.
  auto job = [backend = _backend, printer, bytes = std::move(*bytes)] { backend->runRawPrintJob(printer, bytes); };
  printOnWorker(std::move(printer), std::move(result), std::move(job));
}

void PrintersChannel::printTextToPrinter(const ChannelValue& arguments, platform::MethodResult result) const {
  if (!arguments.is_object()) return result.reply(invalid("Expected a map with printerName and text"));
  const auto name = arguments.find("printerName");
  const auto text = arguments.find("text");
  if (name == arguments.end() || text == arguments.end()) return result.reply(invalid("Missing printerName or text"));
  if (!name->is_string() || !text->is_string()) return result.reply(invalid("printerName and text must be strings"));

  std::string printer = name->get<std::string>();
  std::string body = text->get<std::string>();
  if (body.empty()) return result.reply(MethodReply::success(false));  // the printer is not even opened
  auto job = [backend = _backend, printer, body = std::move(body)] { backend->runTextPrintJob(printer, body); };
  printOnWorker(std::move(printer), std::move(result), std::move(job));
}

void PrintersChannel::askOnWorker(platform::MethodResult result, std::function<MethodReply()> ask,
                                  MethodReply unanswered) const {
  const bool started = _startJob([result, ask = std::move(ask), unanswered] {
    try {
      result.reply(ask());
    } catch (...) {
      result.reply(unanswered);
    }
  });
  if (!started) result.reply(std::move(unanswered));
}

void PrintersChannel::printOnWorker(std::string printer, platform::MethodResult result,
                                    std::function<void()> job) const {
  RunningJobs& jobs = runningJobs();
  {
    std::lock_guard lock(jobs.mutex);
    ++jobs.count;
  }
  auto end = [&jobs] {
    std::lock_guard lock(jobs.mutex);
    --jobs.count;
    jobs.ended.notify_all();
  };
  const bool started = _startJob([backend = _backend, printer = std::move(printer), result, job = std::move(job), end] {
    bool ready = false;
    try {
      ready = backend->canOpenPrinter(printer) && !backend->queryPrinterOffline(printer);
    } catch (...) {
    }
    result.reply(MethodReply::success(ready));
    if (ready) {
      try {
        job();
      } catch (...) {
        // The caller was told the job started; how it ends is not reported.
      }
    }
    end();
  });
  if (!started) {
    end();
    result.reply(MethodReply::success(false));
  }
}

bool registerPrintersChannel(std::shared_ptr<PrinterBackend> backend) {
  platform::ChannelRegistry& registry = platform::ChannelRegistry::instance();
  if (registry.hasHandler(kPrintersChannelName)) return false;
  auto channel = std::make_shared<const PrintersChannel>(std::move(backend));
  registry.setHandler(kPrintersChannelName,
                      platform::MethodHandler([channel](const platform::MethodCall& call, platform::MethodResult result) {
                        channel->handlePrintersCall(call, std::move(result));
                      }));
  return true;
}

}  // namespace runner::printers
