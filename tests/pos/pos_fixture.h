#pragma once

// A selling fixture: a temporary home, an in-memory database registered in
// the service locator, recording notices and navigator, a session of
// company "001" and login "ana", and helpers that seed the catalogue.
#include "backend/auth_storage.h"
#include "db/app_database.h"
#include "platform/service_locator.h"
#include "pos/product.h"

#include "support/recording_fakes.h"
#include "support/temp_home.h"

#include <QDateTime>

#include <memory>

namespace postest {

using Json = nlohmann::ordered_json;

inline const QDateTime kWhen = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::LocalTime);

class PosTest : public testsupport::HomeTest {
 protected:
  // Where the database lives: in memory, or in a file of the home's
  // documents folder (for what a disk does to it).
  enum class Storage { memory, file };

  explicit PosTest(Storage storage = Storage::memory) {
    if (storage == Storage::file) {
      database = std::make_shared<db::AppDatabase>(db::Connection::file(home.documents() + QStringLiteral("/pos.db")));
    }
    auto& locator = platform::ServiceLocator::instance();
    locator.put<db::AppDatabase>(database, {.permanent = true});
    locator.put<platform::Notices>(notices, {.permanent = true});
    locator.put<platform::Navigator>(navigator, {.permanent = true});
    session();
  }
  ~PosTest() override { platform::ServiceLocator::instance().reset(); }

  static void session(const char* empresa = "001", const char* login = "ana") {
    backend::AuthStorage::setUserData(Json{{"ciadefault", empresa}, {"usr_id", login}});
  }

  void user(const char* caja, const char* login = "ana") {
    db::UsuariosCompanion c;
    c.login = QString::fromLatin1(login);
    c.nombres = c.apellidos = c.pin = c.telefono = c.vendedor = c.supervisor = QStringLiteral("x");
    c.caja = QString::fromLatin1(caja);
    c.empresaId = QStringLiteral("001");
    c.archivoImagen = qint64(0);
    c.updatedAt = kWhen;
    database->upsert(database->usuarios(), c);
  }

  void till(const char* caja, double iva, const char* tipoPrecio = "01", const char* bodega = "01",
            const char* empresa = "001") {
    db::Caja row{.empresaId = QString::fromLatin1(empresa), .caja = QString::fromLatin1(caja), .tipotrx = "FA",
                 .bodega = QString::fromLatin1(bodega), .porcentajeIva = iva, .recargo = "R1",
                 .tipoPrecio = QString::fromLatin1(tipoPrecio), .updatedAt = kWhen};
    database->upsert(database->cajas(), row.toCompanion());
  }

  db::Producto producto(const char* code, double factor = 1.0, bool taxed = true, const char* empresa = "001") {
    db::Producto row{.empresaId = QString::fromLatin1(empresa), .producto = QString::fromLatin1(code),
                     .descripcion = QStringLiteral("Producto ") + QString::fromLatin1(code), .clase = "C",
                     .marca = "M", .medida = "UNIDAD", .impuesto = taxed ? "S" : "N", .factor = factor,
                     .estado = "A", .updatedAt = kWhen};
    database->upsert(database->productos(), row.toCompanion());
    return row;
  }

  void precio(const char* code, double precio, double descto = 0.0, const char* lista = "01",
              const char* empresa = "001") {
    db::Precio row{QString::fromLatin1(empresa), QString::fromLatin1(code), QString::fromLatin1(lista), "P", precio,
                   descto, kWhen};
    database->upsert(database->precios(), row.toCompanion());
  }

  void stock(const char* code, double existencia, const char* bodega = "01") {
    db::StockData row{.empresaId = "001", .producto = QString::fromLatin1(code), .bodega = QString::fromLatin1(bodega),
                      .existencia = existencia, .updatedAt = kWhen};
    database->upsert(database->stock(), row.toCompanion());
  }

  void rango(const char* code, double desde, double hasta, double precio, double porcentaje) {
    db::Precios2Data row{"001", QString::fromLatin1(code), desde, hasta, precio, porcentaje, kWhen};
    database->upsert(database->precios2(), row.toCompanion());
  }

  void formaPago(const char* codigo, const char* indicador, double recargo) {
    db::FormasPagoData row{.empresaId = "001", .codigo = QString::fromLatin1(codigo), .indicador = QString::fromLatin1(indicador),
                           .recargo = recargo, .estado = "A", .updatedAt = kWhen};
    database->upsert(database->formasPago(), row.toCompanion());
  }

  // A catalogue product with its price and stock, as the cart holds it.
  pos::Product product(const char* code, double precio, double descto = 0.0, double existencia = 100.0,
                       double factor = 1.0, bool taxed = true) {
    const db::Producto row = producto(code, factor, taxed);
    this->precio(code, precio, descto);
    stock(code, existencia);
    return pos::Product::fromRows(row, db::Precio{"001", row.producto, "01", "P", precio, descto, kWhen},
                                  db::StockData{.existencia = existencia}, std::nullopt);
  }

  std::vector<db::Ventasp1Data> storedLines(qint64 ventaId) {
    const auto& t = database->ventasp1();
    return database->select(t).where(t.empresaId.eq("001") && t.id.eq(ventaId)).orderBy({t.linea.asc()}).get();
  }
  std::optional<db::VentaspData> header(qint64 ventaId) {
    const auto& t = database->ventasp();
    return database->select(t).where(t.empresaId.eq("001") && t.id.eq(ventaId)).getSingleOrNull();
  }

  std::shared_ptr<db::AppDatabase> database = std::make_shared<db::AppDatabase>(db::Connection::memory());
  std::shared_ptr<testsupport::RecordingNotices> notices = std::make_shared<testsupport::RecordingNotices>();
  std::shared_ptr<testsupport::RecordingNavigator> navigator = std::make_shared<testsupport::RecordingNavigator>();
};

}  // namespace postest
