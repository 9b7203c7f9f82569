#pragma once

#include <QString>

#include <stdexcept>

namespace backend {

// A text that failed to read as the expected data (an answer body of the
// wrong shape). Its text form names the type, as the error texts expect.
class FormatException : public std::runtime_error {
 public:
  explicit FormatException(const QString& message)
      : std::runtime_error(("FormatException: " + message).toStdString()), _message(message) {}
  const QString& message() const { return _message; }

 private:
  QString _message;
};

}  // namespace backend
