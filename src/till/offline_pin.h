#pragma once

#include "backend/json_text.h"
#include "db/tables/usuarios.h"

#include <QString>
#include <QStringList>

#include <qcorotask.h>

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

  // "El PIN no puede ser "4826"": the dialog and the settings refuse it alike.
  static QString refusedMessage();

  // The dialog's check: trims `text`; the refused PIN gives its message.
  static std::optional<QString> checkEntry(QString& text);

  // The rows a PIN is checked against: the row of `login` (compared
  // exactly) when it is given, every row otherwise; rows holding the no-PIN
  // placeholder are left out.
  static std::vector<db::Usuario> candidates(db::AppDatabase& database, const QString& login);

  // The indexes of the `digests` that verify `pin`. Each check costs tens of
  // milliseconds, so they run on a worker thread with their own copies; the
  // result comes back to the caller's thread.
  static QCoro::Task<std::vector<int>> matchingDigests(QString pin, QStringList digests);

  // The session map of an offline login: exactly "usr_id", "usr_nombre",
  // "usr_apellido", "ciadefault" and "cianomcomp" (the company's `parametros`
  // `nombre`, empty when it has no row).
  static backend::Json sessionMap(db::AppDatabase& database, const db::Usuario& user);
};

}  // namespace till
