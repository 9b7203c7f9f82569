#pragma once

#include "backend/json_text.h"
#include "db/tables/usuarios.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace till {

// The offline way in: a cashier's four-digit PIN checked against the PIN
// digests of the local `usuarios` rows, without the back end.
class OfflinePin {
 public:
  // The PIN that the login dialog refuses outright.
  static constexpr const char* kRefusedPin = "4826";

  // The dialog's check: trims `text`; the refused PIN gives its message.
  static std::optional<QString> checkEntry(QString& text);

  // The rows whose `pin` digest verifies `pin`. Rows holding the no-PIN
  // placeholder (or anything that is no digest) never match.
  static std::vector<db::Usuario> matchingUsers(db::AppDatabase& database, const QString& pin);

  // The session map of an offline login: exactly "usr_id", "usr_nombre",
  // "usr_apellido", "ciadefault" and "cianomcomp" (the company's `parametros`
  // `nombre`, empty when it has no row).
  static backend::Json sessionMap(db::AppDatabase& database, const db::Usuario& user);
};

}  // namespace till
