/*
 * Rethrows the stored exception to tell its type by the catch clauses; `failure` must not be null.
 */
#include "platform/failure_text.h"

#include <stdexcept>

namespace platform {

QString failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("error desconocido");
  }
}

}  // namespace platform
