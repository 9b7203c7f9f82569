/*
 * Rethrows the held exception to read its message, so the pointer must not be null.
 */
#include "shell/error_text.h"

#include <stdexcept>

namespace shell {

QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace shell
