/*
 * Makes one method-channel call within what is left of a print deadline, and wraps bytes as a JSON
 * binary value for its arguments. A spent deadline throws before the channel is built.
 */
#include "printing/channel_call.h"

#include "platform/method_channel.h"

#include <cstdint>
#include <vector>

namespace printing {

QCoro::Task<Json> channelCall(const char* channel, const char* method, Json arguments, PrintDeadline deadline) {
  const std::chrono::milliseconds left = deadline.remaining();
  if (left <= std::chrono::milliseconds(0)) {
    throw platform::PlatformException(QStringLiteral("timeout"),
                                      QStringLiteral("No time left for %1 on channel %2")
                                          .arg(QString::fromLatin1(method), QString::fromLatin1(channel)));
  }
  // The timeout is the same reading of the clock that was tested above, so it is above zero here.
  const platform::MethodChannel target(QString::fromLatin1(channel), left);
  auto call = target.invokeMethod(QString::fromLatin1(method), std::move(arguments));
  Json reply = co_await std::move(call);
  co_return reply;
}

Json channelBytes(const QByteArray& bytes) {
  return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace printing
