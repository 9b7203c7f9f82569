#include "api_exception.h"

namespace backend {

ApiException::ApiException(QString message, int statusCode)
    : _message(std::move(message)), _statusCode(statusCode), _what(toString().toStdString()) {}

QString ApiException::toString() const {
  return QStringLiteral("ApiException(statusCode: %1, message: %2)").arg(_statusCode).arg(_message);
}

NetworkException::NetworkException(QString code, QString message)
    : _code(std::move(code)), _message(std::move(message)), _what(toString().toStdString()) {}

QString NetworkException::toString() const {
  return QStringLiteral("NetworkException(code: %1, message: %2)").arg(_code, _message);
}

}  // namespace backend
