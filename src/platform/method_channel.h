#pragma once

// The application module's side of a named method channel: calls go to the
// handler the program registered under the channel's name.
#include "platform/channels/method_call.h"

#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace platform {

// An error reply: its code, message and details as the handler gave them.
class PlatformException : public std::runtime_error {
 public:
  PlatformException(QString code, QString message, ChannelValue details = nullptr);

  const QString& code() const { return _code; }
  const QString& message() const { return _message; }
  const ChannelValue& details() const { return _details; }

 private:
  QString _code;
  QString _message;
  ChannelValue _details;
};

// No handler answers the channel, or the handler does not know the method.
class MissingPluginException : public std::runtime_error {
 public:
  explicit MissingPluginException(const QString& message);
};

class MethodChannel {
 public:
  // With a `timeout`, a call that has no reply that long after it was made
  // (however long the handler took to take it) ends as the error reply
  // "timeout" (a PlatformException), and the handler's later
  // reply is ignored (its `MethodResult::replied()` says so). Without one, a
  // call waits for as long as the handler takes.
  explicit MethodChannel(QString name, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  const QString& name() const { return _name; }

  // The reply's value. Throws PlatformException for an error reply and
  // MissingPluginException when nothing answers the method.
  QCoro::Task<ChannelValue> invokeMethod(QString method, ChannelValue arguments = nullptr) const;

 private:
  QString _name;
  std::optional<std::chrono::milliseconds> _timeout;
};

}  // namespace platform
