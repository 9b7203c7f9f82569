#pragma once

#include <QString>

namespace db {

// The offline PIN of a `usuarios` row. The column never holds the digits: it
// holds a salted, slow one-way digest (Argon2id through libsodium), made anew
// for every row, or the placeholder of a user who has chosen no PIN yet.
class PinDigest {
 public:
  // What a user row created at login holds until its user chooses a PIN. It
  // is five digits, so no digest (which starts with "$argon2id$") equals it.
  static constexpr const char* kPlaceholder = "73591";

  // A fresh digest of `pin` (a new random salt every time, so the same PIN
  // gives different digests). Empty only when the digest library fails.
  static QString make(const QString& pin);

  // Whether `digest` is a digest of `pin`. The placeholder, an empty text and
  // anything that is no digest never verify.
  static bool verify(const QString& pin, const QString& digest);
};

}  // namespace db
