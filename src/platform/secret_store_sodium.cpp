/*
 * Seals values with one symmetric key that is read from the key file, or made and written there,
 * at the first call that needs it. Both directions go through ensureKey(), which keeps the key in
 * memory for later calls. A sealed value is the nonce followed by the authenticated cipher text,
 * so it carries all that opening needs except the key.
 */
#include "secret_store_sodium.h"

#include "log.h"
#include "whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

namespace platform {

SodiumSecretStore::SodiumSecretStore(QString keyFile) : _keyFile(std::move(keyFile)) {}

bool SodiumSecretStore::ensureKey() {
  // A failed call leaves _key empty, so the next one tries again.
  if (_key.size() == crypto_secretbox_KEYBYTES) return true;
  if (sodium_init() < 0) return false;
  // What a write of the key cut short left beside it.
  removeStrayWrites(_keyFile);
  QFile in(_keyFile);
  if (in.open(QIODevice::ReadOnly)) {
    QByteArray key = in.readAll();
    if (key.size() == crypto_secretbox_KEYBYTES) {
      _key = key;
      return true;
    }
    logLine(QStringLiteral("[SecretStore] key file %1 is damaged; stored secrets can no longer be read").arg(_keyFile));
  }
  QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
  randombytes_buf(key.data(), static_cast<size_t>(key.size()));
  QDir().mkpath(QFileInfo(_keyFile).absolutePath());
  // A key that is not on the disk whole would seal secrets that no later run
  // can open: without it nothing is protected.
  if (const std::optional<QString> failure =
          writeWholeFile(_keyFile, key, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    logLine(QStringLiteral("[SecretStore] cannot write the key file %1: %2").arg(_keyFile, *failure));
    return false;
  }
  _key = key;
  return true;
}

std::optional<QByteArray> SodiumSecretStore::protect(const QByteArray& clear) {
  if (!ensureKey()) return std::nullopt;
  // With a 24-byte nonce and a 16-byte tag, 10 clear bytes make 50.
  QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), Qt::Uninitialized);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // A fresh nonce for each call: reusing one under the same key would give away relations between
  // the clear texts.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.constData()),
                        static_cast<unsigned long long>(clear.size()), nonce,
                        reinterpret_cast<const unsigned char*>(_key.constData()));
  return out;
}

std::optional<QByteArray> SodiumSecretStore::unprotect(const QByteArray& sealed) {
  // Guards the subtractions below: 50 sealed bytes leave a cipherLen of 26 and 10 clear bytes,
  // while 40 give an empty but present result.
  if (sealed.size() < static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) return std::nullopt;
  if (!ensureKey()) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
  const auto cipherLen = static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES);
  QByteArray clear(static_cast<qsizetype>(cipherLen - crypto_secretbox_MACBYTES), Qt::Uninitialized);
  // Fails when the bytes were altered or sealed under another key.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 cipherLen, nonce, reinterpret_cast<const unsigned char*>(_key.constData())) != 0) {
    return std::nullopt;
  }
  return clear;
}

}  // namespace platform
