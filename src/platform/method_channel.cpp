#include "platform/method_channel.h"

#include "platform/channels/channel_registry.h"

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <qcorofuture.h>

#include <memory>

namespace platform {
namespace {

MissingPluginException missingPlugin(const QString& method, const QString& channel) {
  return MissingPluginException(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
}

}  // namespace

PlatformException::PlatformException(QString code, QString message, ChannelValue details)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

MissingPluginException::MissingPluginException(const QString& message)
    : std::runtime_error(QStringLiteral("MissingPluginException(%1)").arg(message).toStdString()) {}

MethodChannel::MethodChannel(QString name, std::optional<std::chrono::milliseconds> timeout)
    : _name(std::move(name)), _timeout(timeout) {}

QCoro::Task<ChannelValue> MethodChannel::invokeMethod(QString method, ChannelValue arguments) const {
  const std::string channel = _name.toStdString();
  // The handler may answer later from a thread of its own: the reply comes
  // back through the future, and the task goes on on this thread.
  auto promise = std::make_shared<QPromise<MethodReply>>();
  QFuture<MethodReply> future = promise->future();
  promise->start();
  // The result is handed over, not kept: a handler that drops it unanswered
  // must be the last to hold it, so that the call still gets its reply.
  MethodResult result([promise](MethodReply reply) {
    promise->addResult(std::move(reply));
    promise->finish();
  });
  const MethodResult::Waiter waiter = result.waiter();
  // The time-out ends the call on this thread's event loop; it goes with the
  // call when the reply comes first. It runs from the call, before the
  // handler takes it: a handler that is slow to take it (its worker thread
  // slow to start on a busy machine) does not make the caller wait longer.
  QTimer timeout;
  if (_timeout) {
    timeout.setTimerType(Qt::PreciseTimer);
    timeout.setSingleShot(true);
    const std::string text = QStringLiteral("No reply to %1 on channel %2 within %3 ms")
                                 .arg(method, _name)
                                 .arg(qint64(_timeout->count()))
                                 .toStdString();
    QObject::connect(&timeout, &QTimer::timeout,
                     [waiter, text] { waiter.stopWaiting(MethodReply::error("timeout", text)); });
    timeout.start(*_timeout);
  }
  MethodCall call{method.toStdString(), std::move(arguments)};
  const bool handled = ChannelRegistry::instance().call(channel, call, std::move(result));
  if (!handled) throw missingPlugin(method, _name);
  const MethodReply reply = co_await future;
  if (reply.kind == MethodReply::Kind::NotImplemented) throw missingPlugin(method, _name);
  if (reply.kind == MethodReply::Kind::Error) {
    throw PlatformException(QString::fromStdString(reply.errorCode), QString::fromStdString(reply.errorMessage),
                            reply.errorDetails);
  }
  co_return reply.value;
}

}  // namespace platform
