#include "runner/printers/printers_channel.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace runner::printers {

namespace {

using platform::ChannelValue;
using platform::MethodReply;

MethodReply invalid(const char* message) { return MethodReply::error("invalid_arguments", message); }

void answer(const platform::MethodResult& result, MethodReply reply) { result.reply(std::move(reply)); }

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

// The channel the program registered, for its end (closePrintersChannel).
struct Registered {
  std::mutex mutex;
  std::shared_ptr<const PrintersChannel> channel;
};

Registered& registered() {
  static auto* channel = new Registered;  // never destroyed, as the running jobs
  return *channel;
}

}  // namespace

// The workers of one channel: how many hold a place, and the calls that wait
// for their worker's answer, each with the reply of an unanswered print system.
// Workers hold it too, so it outlives the channel while one still runs.
struct PrintersChannel::Workers {
  struct Waiting {
    platform::MethodResult result;
    MethodReply unanswered;
  };

  std::mutex mutex;
  int busy = 0;
  bool closed = false;
  std::uint64_t nextCall = 0;
  std::map<std::uint64_t, Waiting> waiting;

  // A place for one more worker and its call; none when the channel is
  // closed or every place is taken.
  std::optional<std::uint64_t> enter(const platform::MethodResult& result, const MethodReply& unanswered) {
    std::lock_guard lock(mutex);
    if (closed || busy >= kMaxWorkers) return std::nullopt;
    ++busy;
    const std::uint64_t call = nextCall++;
    waiting.emplace(call, Waiting{result, unanswered});
    return call;
  }

  // The worker's answer to its call. True when it is the call's reply and
  // `jobFollows`: the job then counts as running and keeps the worker's place
  // until jobEnded(). Otherwise the place is free again. A call answered
  // already (closed, or its caller stopped waiting) takes no answer.
  bool answer(std::uint64_t call, MethodReply reply, bool jobFollows) {
    std::lock_guard lock(mutex);
    bool replied = false;
    if (const auto it = waiting.find(call); it != waiting.end()) {
      const platform::MethodResult result = it->second.result;
      waiting.erase(it);
      replied = result.reply(std::move(reply));
    }
    if (!replied || !jobFollows) {
      --busy;
      return false;
    }
    RunningJobs& jobs = runningJobs();
    std::lock_guard counting(jobs.mutex);
    ++jobs.count;
    return true;
  }

  // Whether the caller of `call` still waits for its reply.
  bool waitedFor(std::uint64_t call) {
    std::lock_guard lock(mutex);
    const auto it = waiting.find(call);
    return it != waiting.end() && !it->second.result.replied();
  }

  void jobEnded() {
    {
      std::lock_guard lock(mutex);
      --busy;
    }
    RunningJobs& jobs = runningJobs();
    std::lock_guard lock(jobs.mutex);
    --jobs.count;
    jobs.ended.notify_all();
  }

  void close() {
    std::lock_guard lock(mutex);
    closed = true;
    for (auto& [call, entry] : waiting) entry.result.reply(entry.unanswered);
    waiting.clear();
  }
};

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
    : _backend(std::move(backend)), _startJob(std::move(startJob)), _workers(std::make_shared<Workers>()) {}

void PrintersChannel::close() const { _workers->close(); }

bool PrintersChannel::startWorker(std::function<void()> work) const {
  // A starter that throws starts nothing either; the worker's place is then
  // given back by the caller.
  try {
    return _startJob(std::move(work));
  } catch (...) {
    return false;
  }
}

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
    answer(result, MethodReply::notImplemented());
  }
}

void PrintersChannel::isPrinterOffline(const ChannelValue& arguments, platform::MethodResult result) const {
  if (!arguments.is_object()) return answer(result, invalid("Expected a map with printerName"));
  const auto name = arguments.find("printerName");
  if (name == arguments.end() || !name->is_string()) return answer(result, invalid("printerName must be a string"));
  askOnWorker(std::move(result), [backend = _backend, printer = name->get<std::string>()] {
    return MethodReply::success(backend->queryPrinterOffline(printer));
  }, MethodReply::success(true));
}

void PrintersChannel::printToPrinter(const ChannelValue& arguments, platform::MethodResult result) const {
  if (!arguments.is_object()) return answer(result, invalid("Expected a map with printerName and bytes"));
  const auto name = arguments.find("printerName");
  const auto bytesEntry = arguments.find("bytes");
  if (name == arguments.end() || bytesEntry == arguments.end()) {
    return answer(result, invalid("Missing printerName or bytes"));
  }
  if (!name->is_string()) return answer(result, invalid("printerName must be a string"));
  std::optional<std::vector<std::uint8_t>> bytes = payloadBytes(*bytesEntry);
  if (!bytes) return answer(result, invalid("bytes must be a list or Uint8List"));

  std::string printer = name->get<std::string>();
  // The job owns its copies: the call's values may be gone before it runs.
  auto job = [backend = _backend, printer, bytes = std::move(*bytes)] { backend->runRawPrintJob(printer, bytes); };
  printOnWorker(std::move(printer), std::move(result), std::move(job));
}

void PrintersChannel::printTextToPrinter(const ChannelValue& arguments, platform::MethodResult result) const {
  if (!arguments.is_object()) return answer(result, invalid("Expected a map with printerName and text"));
  const auto name = arguments.find("printerName");
  const auto text = arguments.find("text");
  if (name == arguments.end() || text == arguments.end()) return answer(result, invalid("Missing printerName or text"));
  if (!name->is_string() || !text->is_string()) return answer(result, invalid("printerName and text must be strings"));

  std::string printer = name->get<std::string>();
  std::string body = text->get<std::string>();
  if (body.empty()) return answer(result, MethodReply::success(false));  // the printer is not even opened
  auto job = [backend = _backend, printer, body = std::move(body)] { backend->runTextPrintJob(printer, body); };
  printOnWorker(std::move(printer), std::move(result), std::move(job));
}

void PrintersChannel::askOnWorker(platform::MethodResult result, std::function<MethodReply()> ask,
                                  MethodReply unanswered) const {
  const std::optional<std::uint64_t> call = _workers->enter(result, unanswered);
  if (!call) return answer(result, std::move(unanswered));
  const bool started = startWorker([workers = _workers, call = *call, ask = std::move(ask), unanswered] {
    MethodReply reply = unanswered;
    try {
      reply = ask();
    } catch (...) {
    }
    workers->answer(call, std::move(reply), false);
  });
  if (!started) _workers->answer(*call, std::move(unanswered), false);
}

void PrintersChannel::printOnWorker(std::string printer, platform::MethodResult result,
                                    std::function<void()> job) const {
  const std::optional<std::uint64_t> call = _workers->enter(result, MethodReply::success(false));
  if (!call) return answer(result, MethodReply::success(false));
  const bool started = startWorker([backend = _backend, workers = _workers, call = *call, printer = std::move(printer),
                                  job = std::move(job)] {
    bool ready = false;
    try {
      // A slow print system is not asked its second question for a caller
      // that stopped waiting meanwhile: no job follows anyway.
      ready = backend->canOpenPrinter(printer) && workers->waitedFor(call) && !backend->queryPrinterOffline(printer);
    } catch (...) {
    }
    if (!workers->answer(call, MethodReply::success(ready), ready)) return;
    try {
      job();
    } catch (...) {
      // The caller was told the job started; how it ends is not reported.
    }
    workers->jobEnded();
  });
  if (!started) _workers->answer(*call, MethodReply::success(false), false);
}

bool registerPrintersChannel(std::shared_ptr<PrinterBackend> backend, JobStarter startJob) {
  platform::ChannelRegistry& registry = platform::ChannelRegistry::instance();
  if (registry.hasHandler(kPrintersChannelName)) return false;
  auto channel = std::make_shared<const PrintersChannel>(std::move(backend), std::move(startJob));
  {
    std::lock_guard lock(registered().mutex);
    registered().channel = channel;
  }
  registry.setHandler(kPrintersChannelName,
                      platform::MethodHandler([channel](const platform::MethodCall& call, platform::MethodResult result) {
                        channel->handlePrintersCall(call, std::move(result));
                      }));
  return true;
}

void closePrintersChannel() {
  std::shared_ptr<const PrintersChannel> channel;
  {
    std::lock_guard lock(registered().mutex);
    channel = std::exchange(registered().channel, nullptr);
  }
  if (!channel) return;
  // No call reaches it any more; then the waiting ones are answered.
  platform::ChannelRegistry::instance().removeHandler(kPrintersChannelName);
  channel->close();
}

}  // namespace runner::printers
