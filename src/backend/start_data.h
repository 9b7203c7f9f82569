#pragma once

#include "backend/json_text.h"
#include "db/tables/cajas.h"
#include "db/tables/usuarios.h"

#include <QDateTime>
#include <QString>

namespace db {
class AppDatabase;
}

namespace backend {

// The back end's start data of a till (the answer of
// ApiService::getDatosInicio) and how it becomes the cashier's `usuarios`
// row and the till's `cajas` row. Every writer of those two rows (the online
// login and the company switch) goes through here.
class StartData {
 public:

  // What a new `usuarios` row holds in `telefono` until the user is edited:
  // rows of the login, and rows of a company switch.
  static constexpr const char* kPhonePlaceholder = "00000";
  static constexpr const char* kSwitchPhonePlaceholder = "73591";

  // The session values that the user row takes.
  struct Session {
    QString empresa;    // "ciadefault", "000" when missing
    QString nombres;    // "usr_nombre", empty when missing
    QString apellidos;  // "usr_apellido", empty when missing
    qint64 archivo = 0;  // "archivo", 0 when missing or not a number
  };
  // From the stored session map (AuthStorage); a missing map gives the defaults.
  static Session currentSession();
  static Session sessionFrom(const Json& map);

  // "success" is false (a missing value counts as success).
  static bool refused(const Json& answer);
  // The till code "pvtcodigo" is present and not blank.
  static bool hasTill(const Json& answer);

  // A text column's value: a text as it stands, any other value in its text
  // form, missing or null as the empty text.
  static QString text(const Json& answer, const char* key);
  // "nodocmto" as the till's document sequence (db::DocumentSequence): its
  // text, or a number's plain decimal form, left-padded with "0" to 9
  // characters, then its last 9.
  static QString secuencialOf(const Json& answer);
  // A percentage or amount: an integer or real number, 0 when missing or
  // null. Throws std::invalid_argument for a value of another kind.
  static double amountOf(const Json& answer, const char* key);

  // The whole `cajas` row (an upsert). Throws std::invalid_argument when an
  // amount has the wrong kind.
  static db::CajasCompanion tillRow(const QString& empresa, const Json& answer, const QDateTime& now);
  // The row of a login seen for the first time: no PIN yet (the placeholder).
  static db::UsuariosCompanion newUserRow(const QString& login, const Session& session, const Json& answer,
                                          const QDateTime& now, const QString& phone = kPhonePlaceholder);
  // The update of an existing row: names, seller, till, supervisor, company,
  // picture and time; `login`, `pin` and `telefono` stay.
  static db::UsuariosCompanion userUpdate(const Session& session, const Json& answer, const QDateTime& now);

  // Inserts the login's row or updates the one there (login compared exactly).
  // A new row takes `phone`.
  static void writeUser(db::AppDatabase& database, const QString& login, const Session& session, const Json& answer,
                        const QDateTime& now, const QString& phone = kPhonePlaceholder);
  static void writeTill(db::AppDatabase& database, const QString& empresa, const Json& answer, const QDateTime& now);
  // Whether the `cajas` row of the company and till exists; false when it cannot be read.
  static bool hasTillRow(db::AppDatabase& database, const QString& empresa, const QString& caja);
  // Whether the login's `usuarios` row (login compared exactly) names the
  // company and the till; false when it cannot be read.
  static bool hasUserRow(db::AppDatabase& database, const QString& login, const QString& empresa,
                         const QString& caja);
  // Why a cashier without a local till row is kept out.
  static constexpr const char* kNoTillRowMessage = "Sin los datos de la caja no se puede vender: ingrese de nuevo.";
};

}  // namespace backend
