#include "platform/channels/channel_registry.h"

#include <exception>

namespace platform {

ChannelRegistry& ChannelRegistry::instance() {
  static ChannelRegistry registry;
  return registry;
}

void ChannelRegistry::setHandler(const std::string& channel, MethodHandler handler) {
  std::lock_guard lock(_mutex);
  if (handler) {
    _handlers[channel] = std::move(handler);
  } else {
    _handlers.erase(channel);
  }
}

void ChannelRegistry::removeHandler(const std::string& channel) { setHandler(channel, nullptr); }

bool ChannelRegistry::hasHandler(const std::string& channel) const {
  std::lock_guard lock(_mutex);
  return _handlers.count(channel) > 0;
}

std::optional<MethodReply> ChannelRegistry::call(const std::string& channel, const MethodCall& call) const {
  MethodHandler handler;
  {
    std::lock_guard lock(_mutex);
    auto it = _handlers.find(channel);
    if (it == _handlers.end()) return std::nullopt;
    handler = it->second;  // a copy: the handler may replace itself while it runs
  }
  try {
    return handler(call);
  } catch (const std::exception& failure) {
    return MethodReply::error("error", failure.what());
  } catch (...) {
    return MethodReply::error("error", "unknown failure");
  }
}

}  // namespace platform
