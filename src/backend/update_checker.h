#pragma once

#include "http_client.h"

#include <QObject>
#include <QPointer>

#include <array>

namespace backend {

// Asks, when the launcher starts, whether a newer version is published and
// offers it in a dialog (mandatory updates cannot be dismissed).
class UpdateChecker {
 public:
  UpdateChecker() = delete;

  // `screen`: the calling screen; the check stops quietly once it is gone.
  // Never raises; every failure ends the check without a message.
  static QCoro::Task<void> checkAndShow(QPointer<QObject> screen);

  static bool _isNewer(const QString& published, const QString& installed);
  static std::array<int, 3> _versionParts(const QString& version);
  static Json _platformPayload(const Json& manifest);
  static Json _asMap(const std::optional<Json>& body);  // throws on a text that is not JSON

  // The manifest client: 5-second time-outs, no base address, headers or interceptors.
  static HttpClient& _manifestClient();

 private:
  static QCoro::Task<void> _check(QPointer<QObject> screen);
};

}  // namespace backend
