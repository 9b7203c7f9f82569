#pragma once

// The handlers of the named method channels, by channel name. The program
// registers the channels it answers (the printers channel); the application
// module calls them through `MethodChannel`. Handlers answer on the calling
// thread; long work (a print job) goes to a thread of the handler's own.
#include "platform/channels/channel_export.h"
#include "platform/channels/method_call.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

using MethodHandler = std::function<MethodReply(const MethodCall&)>;

class VX_CHANNELS_EXPORT ChannelRegistry {
 public:
  static ChannelRegistry& instance();

  // Replaces the channel's handler; an empty handler removes it.
  void setHandler(const std::string& channel, MethodHandler handler);
  void removeHandler(const std::string& channel);
  bool hasHandler(const std::string& channel) const;

  // The handler's reply, or nothing when no handler answers the channel.
  // A handler that throws gives an error reply with code "error".
  std::optional<MethodReply> call(const std::string& channel, const MethodCall& call) const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, MethodHandler> _handlers;
};

}  // namespace platform
