#pragma once

// Handlers for the printers channel and the USB channel that record their
// calls and answer as a test sets them up. Removed again on destruction.
#include "platform/channels/channel_registry.h"
#include "printing/native_printer.h"
#include "printing/windows_printer_service.h"

#include <functional>
#include <string>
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
