#include "db/pin_digest.h"

#include <sodium.h>

namespace db {

namespace {

// Limits chosen so that one check stays well under 100 ms on a till PC, while
// still making a search over all 10 000 four-digit PINs take minutes.
constexpr unsigned long long kOpsLimit = 3;
constexpr size_t kMemLimit = 16u * 1024u * 1024u;

bool ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

QString PinDigest::make(const QString& pin) {
  if (!ready()) return {};
  const QByteArray clear = pin.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clear.constData(), static_cast<unsigned long long>(clear.size()), kOpsLimit, kMemLimit) !=
      0) {
    return {};
  }
  return QString::fromLatin1(out);
}

bool PinDigest::verify(const QString& pin, const QString& digest) {
  if (digest.isEmpty() || digest == QLatin1String(kPlaceholder)) return false;
  if (!ready()) return false;
  const QByteArray stored = digest.toLatin1();
  if (stored.size() >= crypto_pwhash_STRBYTES) return false;
  const QByteArray clear = pin.toUtf8();
  return crypto_pwhash_str_verify(stored.constData(), clear.constData(),
                                  static_cast<unsigned long long>(clear.size())) == 0;
}

}  // namespace db
