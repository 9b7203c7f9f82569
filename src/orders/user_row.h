#pragma once

#include <QString>

namespace db {
class AppDatabase;
}

namespace orders {

// What the order area writes into the user's `usuarios` row after an online login.
struct UserRowValues {
  QString login;  // as typed, trimmed
  QString company;
  QString nombres;
  QString apellidos;
  QString vendedor;  // the salesperson's name as the back end gives it
  QString supervisor;
  qint64 archivo = 0;
};

// Finds the row whatever the letter case of its login. A new row gets the
// typed login, the placeholder PIN and phone and till "00"; an existing row
// keeps its login, PIN, phone and till.
void writeUserRow(db::AppDatabase& database, const UserRowValues& values);

}  // namespace orders
