#include "platform/method_channel.h"

#include "platform/channels/channel_registry.h"

namespace platform {

PlatformException::PlatformException(QString code, QString message, ChannelValue details)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

MissingPluginException::MissingPluginException(const QString& message)
    : std::runtime_error(QStringLiteral("MissingPluginException(%1)").arg(message).toStdString()) {}

MethodChannel::MethodChannel(QString name) : _name(std::move(name)) {}

QCoro::Task<ChannelValue> MethodChannel::invokeMethod(QString method, ChannelValue arguments) const {
  const std::string channel = _name.toStdString();
  const std::optional<MethodReply> reply =
      ChannelRegistry::instance().call(channel, MethodCall{method.toStdString(), std::move(arguments)});
  if (!reply || reply->kind == MethodReply::Kind::NotImplemented) {
    throw MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, _name));
  }
  if (reply->kind == MethodReply::Kind::Error) {
    throw PlatformException(QString::fromStdString(reply->errorCode), QString::fromStdString(reply->errorMessage),
                            reply->errorDetails);
  }
  co_return reply->value;
}

}  // namespace platform
