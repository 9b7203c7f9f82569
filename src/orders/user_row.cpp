/*
 * Stores a user's details after an online login, as an update of the matching row or as a new one.
 * The fields common to both cases are filled first, and the branch then decides which write is
 * made.
 */
#include "orders/user_row.h"

#include "db/app_database.h"
#include "db/pin_digest.h"

#include <QDateTime>

namespace orders {

void writeUserRow(db::AppDatabase& database, const UserRowValues& values) {
  auto& t = database.usuarios();
  const auto rows = database.rawSelect(QStringLiteral("SELECT * FROM usuarios WHERE LOWER(login) = LOWER(?)"),
                                       {values.login}, {&t});
  db::UsuariosCompanion row;
  row.nombres = values.nombres;
  row.apellidos = values.apellidos;
  row.vendedor = values.vendedor;
  row.supervisor = values.supervisor;
  row.empresaId = values.company;
  row.archivoImagen = values.archivo;
  row.updatedAt = QDateTime::currentDateTime();
  // Login, PIN, phone and till are set only for a new row. The update must not carry them, or it
  // would overwrite what the user already has.
  if (rows.empty()) {
    row.login = values.login;
    row.pin = QString::fromLatin1(db::PinDigest::kPlaceholder);
    row.telefono = QString::fromLatin1(db::PinDigest::kPlaceholder);
    row.caja = QStringLiteral("00");
    database.upsert(t, row);
    return;
  }
  // The till that a point-of-sale login or a company switch stored stays:
  // the till's offline sessions sell with it.
  database.update(t, t.login.eq(rows.front().read<QString>(QStringLiteral("login"))), row);
}

}  // namespace orders
