#include "printing/channel_call.h"

#include "platform/method_channel.h"

#include <cstdint>
#include <vector>

namespace printing {
namespace {

std::chrono::milliseconds& currentTimeout() {
  static std::chrono::milliseconds timeout = kChannelCallTimeout;
  return timeout;
}

}  // namespace

std::chrono::milliseconds channelCallTimeout() { return currentTimeout(); }
void setChannelCallTimeout(std::chrono::milliseconds timeout) { currentTimeout() = timeout; }

QCoro::Task<Json> channelCall(const char* channel, const char* method, Json arguments) {
  const platform::MethodChannel target(QString::fromLatin1(channel), currentTimeout());
  auto call = target.invokeMethod(QString::fromLatin1(method), std::move(arguments));
  Json reply = co_await std::move(call);
  co_return reply;
}

Json channelBytes(const QByteArray& bytes) {
  return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace printing
