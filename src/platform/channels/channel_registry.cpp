/*
 * Routes a method call to the handler registered for its channel and sees that one call is
 * answered at most once. The copies of a result share one state, whose atomic flag is claimed by
 * the first reply, by a caller that stops waiting, or by the state's destructor when the last copy
 * goes. The registry's mutex guards only the handler map, not the handlers' work.
 */
#include "platform/channels/channel_registry.h"

#include <atomic>
#include <exception>

namespace platform {

struct MethodResult::State {
  explicit State(Deliver d) : deliver(std::move(d)) {}
  ~State() {
    // Nobody replied and nobody can any more: the caller still gets its answer.
    if (!done.exchange(true) && deliver) deliver(MethodReply::error("no_reply", "The handler gave no reply"));
  }
  Deliver deliver;
  std::atomic<bool> done{false};
};

MethodResult::MethodResult(Deliver deliver) : _state(std::make_shared<State>(std::move(deliver))) {}

bool MethodResult::reply(MethodReply reply) const {
  // Testing and setting the flag is one atomic step, so of two threads replying together just one
  // delivers, on its own thread.
  if (_state->done.exchange(true)) return false;
  if (_state->deliver) _state->deliver(std::move(reply));
  return true;
}

bool MethodResult::replied() const { return _state->done.load(); }

MethodResult::Waiter MethodResult::waiter() const { return Waiter(_state); }

bool MethodResult::Waiter::stopWaiting(MethodReply reply) const {
  // Held while it delivers: the handler's last copy may go meanwhile, and
  // then finds the call answered.
  const std::shared_ptr<State> state = _state.lock();
  if (!state || state->done.exchange(true)) return false;
  if (state->deliver) state->deliver(std::move(reply));
  return true;
}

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

void ChannelRegistry::setHandler(const std::string& channel, ImmediateHandler handler) {
  // Checked before wrapping: a lambda around an empty function would count as a real handler and
  // fail only when called.
  if (!handler) {
    removeHandler(channel);
    return;
  }
  setHandler(channel, MethodHandler([handler = std::move(handler)](const MethodCall& call, MethodResult result) {
               result.reply(handler(call));
             }));
}

void ChannelRegistry::removeHandler(const std::string& channel) { setHandler(channel, MethodHandler()); }

bool ChannelRegistry::hasHandler(const std::string& channel) const {
  std::lock_guard lock(_mutex);
  return _handlers.count(channel) > 0;
}

bool ChannelRegistry::call(const std::string& channel, const MethodCall& call, MethodResult result) const {
  MethodHandler handler;
  {
    // The lock ends before the handler runs. Held longer, it would deadlock a handler that calls
    // `setHandler`, as the mutex is not recursive.
    std::lock_guard lock(_mutex);
    auto it = _handlers.find(channel);
    if (it == _handlers.end()) return false;
    handler = it->second;  // a copy: the handler may replace itself while it runs
  }
  try {
    // The handler gets a copy, so `result` can still report a throw; if the handler had replied
    // before throwing, that error is ignored.
    handler(call, result);
  } catch (const std::exception& failure) {
    result.reply(MethodReply::error("error", failure.what()));
  } catch (...) {
    result.reply(MethodReply::error("error", "unknown failure"));
  }
  return true;
}

}  // namespace platform
