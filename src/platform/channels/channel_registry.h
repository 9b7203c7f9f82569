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
  struct State;

 public:
  using Deliver = std::function<void(MethodReply)>;

  // The caller's end of a call. It does not keep the call open (a handler
  // that drops every copy of its result still answers "no_reply"), and it
  // can end the call: `stopWaiting` gives the call `reply` unless it has its
  // reply already, after which the handler's replies are ignored and
  // `replied()` tells the handler so. Usable from any thread.
  class VX_CHANNELS_EXPORT Waiter {
   public:
    // True when `reply` is the call's reply (it had none yet).
    bool stopWaiting(MethodReply reply) const;

   private:
    friend class MethodResult;
    explicit Waiter(std::weak_ptr<State> state) : _state(std::move(state)) {}
    std::weak_ptr<State> _state;
  };

  explicit MethodResult(Deliver deliver);

  // True when this is the reply that counts; false when the call had its
  // reply already (an earlier one, or the caller stopped waiting).
  bool reply(MethodReply reply) const;
  bool replied() const;
  Waiter waiter() const;

 private:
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
