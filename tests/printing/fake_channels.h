#pragma once

// Handlers for the printers channel and the USB channel that record their
// calls and answer as a test sets them up, or never. Removed again on
// destruction.
#include "platform/channels/channel_registry.h"
#include "printing/channel_call.h"
#include "printing/native_printer.h"
#include "printing/windows_printer_service.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace printingtest {

class FakeChannel {
 public:
  using Answer = std::function<platform::MethodReply(const platform::MethodCall&)>;

  explicit FakeChannel(std::string name, Answer answer) : _name(std::move(name)), _answer(std::move(answer)) {
    platform::ChannelRegistry::instance().setHandler(_name, [this](const platform::MethodCall& call) {
      calls.push_back(call);
      return _answer(call);
    });
  }
  ~FakeChannel() { platform::ChannelRegistry::instance().removeHandler(_name); }
  FakeChannel(const FakeChannel&) = delete;
  FakeChannel& operator=(const FakeChannel&) = delete;

  // The methods called, in order.
  std::vector<std::string> methods() const {
    std::vector<std::string> names;
    for (const auto& call : calls) names.push_back(call.method);
    return names;
  }

  std::vector<platform::MethodCall> calls;

 private:
  std::string _name;
  Answer _answer;
};

// A channel that takes every call and answers none, as a print system that
// hangs. While it is there a print step waits only `budget` for its printer
// (print_deadline.h). The calls it holds are let go with it.
class SilentChannel {
 public:
  explicit SilentChannel(std::string name, std::chrono::milliseconds budget = std::chrono::milliseconds(50))
      : _name(std::move(name)) {
    printing::setPrintTimeBudget(budget);
    platform::ChannelRegistry::instance().setHandler(
        _name, platform::MethodHandler([this](const platform::MethodCall& call, platform::MethodResult result) {
          std::lock_guard lock(_mutex);
          _held.emplace_back(call, std::move(result));
        }));
  }
  ~SilentChannel() {
    platform::ChannelRegistry::instance().removeHandler(_name);
    printing::setPrintTimeBudget(printing::kPrintTimeBudget);
  }
  SilentChannel(const SilentChannel&) = delete;
  SilentChannel& operator=(const SilentChannel&) = delete;

  // The methods called, in order.
  std::vector<std::string> methods() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> names;
    for (const auto& [call, result] : _held) names.push_back(call.method);
    return names;
  }
  // Whether each call held so far has had its reply (the time-out's, or one of
  // the answers below).
  std::vector<bool> replied() const {
    std::lock_guard lock(_mutex);
    std::vector<bool> done;
    for (const auto& [call, result] : _held) done.push_back(result.replied());
    return done;
  }
  // The print system answers the calls of `method`: whether each reply still counted.
  std::vector<bool> answer(const std::string& method, const platform::MethodReply& reply) {
    std::lock_guard lock(_mutex);
    std::vector<bool> counted;
    for (const auto& [call, result] : _held) {
      if (call.method == method) counted.push_back(result.reply(reply));
    }
    return counted;
  }
  // The print system answers at last: whether each reply still counted.
  std::vector<bool> answerAll(const platform::MethodReply& reply) {
    std::lock_guard lock(_mutex);
    std::vector<bool> counted;
    for (const auto& [call, result] : _held) counted.push_back(result.reply(reply));
    return counted;
  }

 private:
  std::string _name;
  mutable std::mutex _mutex;
  std::vector<std::pair<platform::MethodCall, platform::MethodResult>> _held;
};

// What the ticket printing says of a Windows printer that is off or does not answer.
inline QString windowsPrinterOffline(const QString& name) {
  return QStringLiteral("La impresora \"%1\" está apagada o desconectada. Enciéndala/conéctela e imprima "
                        "nuevamente desde el listado de ventas.")
      .arg(name);
}

// The printers channel of the desktop program with one printer that is on or off.
inline FakeChannel::Answer windowsPrinters(bool offline, bool accept = true) {
  return [offline, accept](const platform::MethodCall& call) {
    if (call.method == "isPrinterOffline") return platform::MethodReply::success(offline);
    if (call.method == "printTextToPrinter" || call.method == "printToPrinter") {
      return platform::MethodReply::success(accept);
    }
    return platform::MethodReply::notImplemented();
  };
}

}  // namespace printingtest
