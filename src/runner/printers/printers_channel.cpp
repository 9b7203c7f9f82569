#include "runner/printers/printers_channel.h"

#include "platform/channels/channel_registry.h"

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

MethodReply PrintersChannel::handlePrintersCall(const platform::MethodCall& call) const {
  if (call.method == "getInstalledPrinters") {
    ChannelValue names = ChannelValue::array();
    for (const std::string& name : _backend->installedPrinters()) names.push_back(name);
    return MethodReply::success(std::move(names));
  }
  if (call.method == "getDefaultPrinter") {
    const std::optional<std::string> name = _backend->defaultPrinter();
    return MethodReply::success(name ? ChannelValue(*name) : ChannelValue(nullptr));
  }
  if (call.method == "isPrinterOffline") return isPrinterOffline(call.arguments);
  if (call.method == "printToPrinter") return printToPrinter(call.arguments);
  if (call.method == "printTextToPrinter") return printTextToPrinter(call.arguments);
  return MethodReply::notImplemented();
}

MethodReply PrintersChannel::isPrinterOffline(const ChannelValue& arguments) const {
  if (!arguments.is_object()) return invalid("Expected a map with printerName");
  const auto name = arguments.find("printerName");
  if (name == arguments.end() || !name->is_string()) return invalid("printerName must be a string");
  return MethodReply::success(_backend->queryPrinterOffline(name->get<std::string>()));
}

MethodReply PrintersChannel::printToPrinter(const ChannelValue& arguments) const {
  if (!arguments.is_object()) return invalid("Expected a map with printerName and bytes");
  const auto name = arguments.find("printerName");
  const auto bytesEntry = arguments.find("bytes");
  if (name == arguments.end() || bytesEntry == arguments.end()) return invalid("Missing printerName or bytes");
  if (!name->is_string()) return invalid("printerName must be a string");
  std::optional<std::vector<std::uint8_t>> bytes = payloadBytes(*bytesEntry);
  if (!bytes) return invalid("bytes must be a list or Uint8List");

  std::string printer = name->get<std::string>();
  if (!ready(printer)) return MethodReply::success(false);
  // The job owns its copies: the call's values may be gone before it runs.
  const bool started = start([backend = _backend, printer = std::move(printer), bytes = std::move(*bytes)] {
    backend->runRawPrintJob(printer, bytes);
  });
  return MethodReply::success(started);
}

MethodReply PrintersChannel::printTextToPrinter(const ChannelValue& arguments) const {
  if (!arguments.is_object()) return invalid("Expected a map with printerName and text");
  const auto name = arguments.find("printerName");
  const auto text = arguments.find("text");
  if (name == arguments.end() || text == arguments.end()) return invalid("Missing printerName or text");
  if (!name->is_string() || !text->is_string()) return invalid("printerName and text must be strings");

  std::string printer = name->get<std::string>();
  std::string body = text->get<std::string>();
  if (body.empty() || !ready(printer)) return MethodReply::success(false);
  const bool started = start([backend = _backend, printer = std::move(printer), body = std::move(body)] {
    backend->runTextPrintJob(printer, body);
  });
  return MethodReply::success(started);
}

bool PrintersChannel::ready(const std::string& name) const {
  return _backend->canOpenPrinter(name) && !_backend->queryPrinterOffline(name);
}

bool PrintersChannel::start(std::function<void()> job) const {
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
  const bool started = _startJob([job = std::move(job), end] {
    job();
    end();
  });
  if (!started) end();
  return started;
}

bool registerPrintersChannel(std::shared_ptr<PrinterBackend> backend) {
  platform::ChannelRegistry& registry = platform::ChannelRegistry::instance();
  if (registry.hasHandler(kPrintersChannelName)) return false;
  auto channel = std::make_shared<const PrintersChannel>(std::move(backend));
  registry.setHandler(kPrintersChannelName,
                      [channel](const platform::MethodCall& call) { return channel->handlePrintersCall(call); });
  return true;
}

}  // namespace runner::printers
