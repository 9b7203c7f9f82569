#pragma once

#include <QString>

#include <exception>
#include <string>

namespace backend {

// A back-end call that got an answer it cannot accept.
class ApiException : public std::exception {
 public:
  ApiException(QString message, int statusCode = -1);
  const char* what() const noexcept override { return _what.c_str(); }
  const QString& message() const { return _message; }
  int statusCode() const { return _statusCode; }
  // "ApiException(statusCode: 500, message: ...)"
  QString toString() const;

 private:
  QString _message;
  int _statusCode;
  std::string _what;
};

// A back-end call that got no answer.
class NetworkException : public std::exception {
 public:
  explicit NetworkException(QString code, QString message = QStringLiteral("Error de conexión"));
  const char* what() const noexcept override { return _what.c_str(); }
  const QString& message() const { return _message; }
  const QString& code() const { return _code; }  // "connectionError", "receiveTimeout", ...
  // "NetworkException(code: connectionError, message: Error de conexión)"
  QString toString() const;

 private:
  QString _code;
  QString _message;
  std::string _what;
};

}  // namespace backend
