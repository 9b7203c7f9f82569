#pragma once

// The handlers of the named method channels, by channel name. The program
// registers the channels it answers (the printers channel); the application
// module calls them through `MethodChannel`. A handler answers through the
// call's `MethodResult`, at once or later from a thread of its own, so that
// slow work (the print system's calls, a print job) never holds the caller.
#include "platform/channels/channel_export.h"
#include "platform/channels/method_call.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The one reply to one call. Copies share it: the first reply counts, later
// ones are ignored. Replying is allowed from any thread. A call whose every
// copy is gone without a reply is answered with the error "no_reply".
class VX_CHANNELS_EXPORT MethodResult {
 public:
  using Deliver = std::function<void(MethodReply)>;

  explicit MethodResult(Deliver deliver);

  void reply(MethodReply reply) const;
  bool replied() const;

 private:
  struct State;
  std::shared_ptr<State> _state;
};

// A handler that answers through the result when it likes.
using MethodHandler = std::function<void(const MethodCall&, MethodResult)>;
// A handler that answers at once with its return value.
using ImmediateHandler = std::function<MethodReply(const MethodCall&)>;

class VX_CHANNELS_EXPORT ChannelRegistry {
 public:
  static ChannelRegistry& instance();

  // Replaces the channel's handler; an empty handler removes it.
  void setHandler(const std::string& channel, MethodHandler handler);
  void setHandler(const std::string& channel, ImmediateHandler handler);
  void removeHandler(const std::string& channel);
  bool hasHandler(const std::string& channel) const;

  // Hands the call to the channel's handler, which replies through `result`;
  // false (and no reply) when no handler answers the channel. A handler that
  // throws before it replied gives an error reply with code "error".
  bool call(const std::string& channel, const MethodCall& call, MethodResult result) const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, MethodHandler> _handlers;
};

}  // namespace platform
