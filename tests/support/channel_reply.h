#pragma once

// Waiting for the reply of a channel handler that may answer from a thread of
// its own. Free of Qt: the Windows tests use it too.
#include "platform/channels/channel_registry.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace testsupport {

// Calls `send` with a fresh result and waits for its reply, at most `timeout`;
// a missing reply comes back as the error "test_timeout".
inline platform::MethodReply replyOf(const std::function<void(platform::MethodResult)>& send,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  auto promise = std::make_shared<std::promise<platform::MethodReply>>();
  std::future<platform::MethodReply> future = promise->get_future();
  send(platform::MethodResult([promise](platform::MethodReply reply) { promise->set_value(std::move(reply)); }));
  if (future.wait_for(timeout) != std::future_status::ready) {
    return platform::MethodReply::error("test_timeout", "no reply in time");
  }
  return future.get();
}

}  // namespace testsupport
