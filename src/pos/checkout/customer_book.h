#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace db {
class AppDatabase;
}

namespace pos {

// The checkout's customers: the search of the first page and the write of a
// customer made by the new-customer form.
class CustomerBook {
 public:
  CustomerBook() = delete;

  static constexpr int kSearchLimit = 5;

  // Search rows ("empresaId", "idt", "cliente", "nombreRazonsocial",
  // "nombreComercial", "direccion", "email", "cupo", "consumo", "telefono")
  // of the company whose identification, legal or trade name contains `text`;
  // at most five.
  static std::vector<QVariantMap> buscar(db::AppDatabase& database, const QString& empresa, const QString& text);

  // Writes (or rewrites) the customer of the new-customer map to `clientes`
  // with every column; the map's "estado" ("P") makes it wait for the upload.
  static void guardarNuevo(db::AppDatabase& database, const QVariantMap& customer,
                           const QDateTime& now = QDateTime::currentDateTime());
};

}  // namespace pos
