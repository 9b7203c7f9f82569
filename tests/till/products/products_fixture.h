#pragma once

// A till over a seeded catalogue: company "001", login "ana" on till "002"
// (price list "L2", warehouse "B2"), and helpers that write products with
// their price and stock.
#include "../till_fixture.h"

#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "pos/product.h"

#include <QDateTime>

namespace producttest {

inline const QDateTime kBase = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::LocalTime);

struct Item {
  const char* code;
  const char* descripcion = "Producto";
  const char* clase = "C";
  std::optional<double> precio = 10.0;  // none: no price row in the till's list
  std::optional<double> stock = 5.0;    // none: no stock row in the till's warehouse
  int age = 0;                          // minutes before the newest update
  const char* estado = "A";
  const char* codbarra = "";
  const char* marca = "M";
  double factor = 1.0;
};

class ProductsTest : public tilltest::TillTest {
 protected:
  void SetUp() override {
    TillTest::SetUp();
    backend::AuthStorage::setUserData(tilltest::Json{{"ciadefault", "001"}, {"usr_id", "ana"}});
    database();
  }

  void user(const char* caja = "002", const char* empresa = "001") {
    db::UsuariosCompanion c;
    c.login = QStringLiteral("ana");
    c.nombres = c.apellidos = c.pin = c.telefono = c.vendedor = c.supervisor = QStringLiteral("x");
    c.caja = QString::fromLatin1(caja);
    c.empresaId = QString::fromLatin1(empresa);
    c.archivoImagen = qint64(0);
    c.updatedAt = kBase;
    database().upsert(database().usuarios(), c);
  }

  void till(const char* caja = "002", const char* lista = "L2", const char* bodega = "B2") {
    db::Caja row{.empresaId = "001", .caja = QString::fromLatin1(caja), .tipotrx = "FA", .bodega = QString::fromLatin1(bodega),
                 .porcentajeIva = 12.0, .tipoPrecio = QString::fromLatin1(lista), .updatedAt = kBase};
    database().upsert(database().cajas(), row.toCompanion());
  }

  // The product in company "001", priced in `lista` and stocked in `bodega`.
  void item(const Item& i, const char* lista = "L2", const char* bodega = "B2", const char* empresa = "001") {
    db::Producto row{.empresaId = QString::fromLatin1(empresa), .producto = QString::fromLatin1(i.code),
                     .descripcion = QString::fromUtf8(i.descripcion), .clase = QString::fromUtf8(i.clase),
                     .marca = QString::fromUtf8(i.marca), .medida = "UNIDAD", .impuesto = "S",
                     .codbarra = QString::fromLatin1(i.codbarra), .factor = i.factor, .estado = QString::fromLatin1(i.estado),
                     .updatedAt = kBase.addSecs(-60 * i.age)};
    database().upsert(database().productos(), row.toCompanion());
    if (i.precio) {
      db::Precio p{QString::fromLatin1(empresa), row.producto, QString::fromLatin1(lista), "P", *i.precio, 0.0, kBase};
      database().upsert(database().precios(), p.toCompanion());
    }
    if (i.stock) {
      db::StockData s{.empresaId = QString::fromLatin1(empresa), .producto = row.producto, .bodega = QString::fromLatin1(bodega),
                      .existencia = *i.stock, .updatedAt = kBase};
      database().upsert(database().stock(), s.toCompanion());
    }
  }

  static QStringList codes(const std::vector<pos::Product>& products) {
    QStringList out;
    for (const auto& p : products) out << p.producto();
    return out;
  }
};

}  // namespace producttest
