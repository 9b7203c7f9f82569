/*
 * Passes each value through std::string to the win32 functions and copies the result back by
 * pointer and size, so zero bytes inside it survive; an absent result stays absent.
 */
#include "secret_store_dpapi.h"

#include "win32/dpapi.h"

namespace platform {
namespace {

std::optional<QByteArray> toBytes(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return QByteArray(value->data(), static_cast<qsizetype>(value->size()));
}

}  // namespace

std::optional<QByteArray> DpapiSecretStore::protect(const QByteArray& clear) {
  return toBytes(win32::dpapiProtect(clear.toStdString()));
}

std::optional<QByteArray> DpapiSecretStore::unprotect(const QByteArray& sealed) {
  return toBytes(win32::dpapiUnprotect(sealed.toStdString()));
}

}  // namespace platform
