/*
 * Writes the synchronisation's log lines and describes exceptions held as std::exception_ptr. Each
 * description rethrows the pointer and catches it again inside the function, so callers can use it
 * outside a handler and nothing escapes from the rethrow.
 */
#include "backend/sync/sync_log.h"

#include "backend/http_types.h"
#include "platform/log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace backend {
namespace {

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. When it fails, the
// mangled name is used.
QString typeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

}  // namespace

void syncLog(const QString& text) { platform::logLine(QStringLiteral("[SYNC SERVICE] ") + text); }

void syncLogAcceptedUnstored(const QString& record, std::exception_ptr failure) {
  syncLog(record + QStringLiteral(" por el servidor, pero no se pudo guardar su estado: ") + failureWithTrace(failure) +
          QStringLiteral("\nNo se reenviará; su estado se guardará en cuanto la base de datos lo admita."));
}

// HttpFailure is caught first so that its own toString() is used instead of what(). A null pointer
// gives "null".
QString failureText(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const HttpFailure& e) {
    return e.toString();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
  return QStringLiteral("null");
}

// typeid on the caught reference yields the dynamic type, not std::exception. A null pointer or a
// thrown value of another kind leaves "unknown".
QString failureWithTrace(std::exception_ptr failure) {
  QString type = QStringLiteral("unknown");
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    type = typeName(typeid(e));
  } catch (...) {
  }
  return failureText(failure) + QStringLiteral("\n#0 ") + type;
}

bool isHttpFailure(std::exception_ptr failure) { return failureIs<HttpFailure>(failure); }

std::optional<int> httpFailureStatus(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const HttpFailure& e) {
    if (e.response()) return e.response()->statusCode;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace backend
