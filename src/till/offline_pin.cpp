/*
 * Supplies the steps of a login by PIN against the local database: checking the typed text,
 * selecting the user rows, comparing digests and building the session data. The functions keep no
 * state between calls. Database reads run on the calling thread, and just the slow digest checks
 * move to the global thread pool.
 */
#include "till/offline_pin.h"

#include "db/app_database.h"
#include "db/pin_digest.h"

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcorofuture.h>

#include <memory>

namespace till {

QString OfflinePin::refusedMessage() {
  return QStringLiteral("El PIN no puede ser \"") + QLatin1String(kRefusedPin) + QLatin1Char('"');
}

// Trims the caller's text in place, also when it is accepted, so " 4826 " is refused like "4826".
std::optional<QString> OfflinePin::checkEntry(QString& text) {
  text = text.trimmed();
  if (text == QLatin1String(kRefusedPin)) return refusedMessage();
  return std::nullopt;
}

std::vector<db::Usuario> OfflinePin::candidates(db::AppDatabase& database, const QString& login) {
  const db::UsuariosTable& users = database.usuarios();
  // Only rows that hold a digest can match; the placeholder is skipped without hashing.
  db::Condition condition = users.pin.isNot(QString::fromLatin1(db::PinDigest::kPlaceholder));
  if (!login.isEmpty()) condition = users.login.eq(login) && condition;
  return database.select(users).where(condition).get();
}

// Takes its arguments by value because the coroutine outlives the call expression. The promise is
// shared because QPromise cannot be copied, while the pool's task must be. If the first and third
// of three digests match, the result is {0, 2}; no digests give an empty result.
QCoro::Task<std::vector<int>> OfflinePin::matchingDigests(QString pin, QStringList digests) {
  auto promise = std::make_shared<QPromise<std::vector<int>>>();
  QFuture<std::vector<int>> future = promise->future();
  promise->start();
  QThreadPool::globalInstance()->start([promise, pin, digests] {
    std::vector<int> matches;
    for (int i = 0; i < digests.size(); ++i) {
      if (db::PinDigest::verify(pin, digests[i])) matches.push_back(i);
    }
    // The result must be added before finish(), which completes the future and lets the waiting
    // coroutine continue.
    promise->addResult(std::move(matches));
    promise->finish();
  });
  std::vector<int> matches = co_await future;
  co_return matches;
}

backend::Json OfflinePin::sessionMap(db::AppDatabase& database, const db::Usuario& user) {
  const db::ParametrosTable& params = database.parametros();
  const auto company = database.rawSelectSingleOrNull(
      QStringLiteral("SELECT nombre FROM \"%1\" WHERE empresa = ? LIMIT 1").arg(QString::fromUtf8(params.aliasedNameUtf8())),
      {user.empresaId}, {&params});
  const QString companyName = company ? company->read<QString>(QStringLiteral("nombre")) : QString();
  return backend::Json{{"usr_id", user.login.toStdString()},
                       {"usr_nombre", user.nombres.toStdString()},
                       {"usr_apellido", user.apellidos.toStdString()},
                       {"ciadefault", user.empresaId.toStdString()},
                       {"cianomcomp", companyName.toStdString()}};
}

}  // namespace till
