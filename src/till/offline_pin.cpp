#include "till/offline_pin.h"

#include "db/app_database.h"
#include "db/pin_digest.h"

namespace till {

std::optional<QString> OfflinePin::checkEntry(QString& text) {
  text = text.trimmed();
  if (text == QLatin1String(kRefusedPin)) return QStringLiteral("El PIN no puede ser \"4826\"");
  return std::nullopt;
}

std::vector<db::Usuario> OfflinePin::matchingUsers(db::AppDatabase& database, const QString& pin) {
  const db::UsuariosTable& users = database.usuarios();
  // Only rows that hold a digest can match; the placeholder is skipped without hashing.
  const auto candidates =
      database.select(users).where(users.pin.isNot(QString::fromLatin1(db::PinDigest::kPlaceholder))).get();
  std::vector<db::Usuario> matches;
  for (const db::Usuario& user : candidates) {
    if (db::PinDigest::verify(pin, user.pin)) matches.push_back(user);
  }
  return matches;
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
