#pragma once

// A temporary home, an in-memory database, a logged-in session of company
// "E1" and the rows of one sale (id 15) and one quote (id 7), for the tests
// of the ticket printing.
#include "db/db_test_support.h"

#include "db/app_database.h"
#include "platform/key_value_store.h"
#include "printing/json_values.h"

#include <QDateTime>
#include <QTimeZone>

namespace printingtest {

using printing::Json;

class PrintingTest : public dbtest::MemoryDbTest {
 protected:
  static inline const QString kCompany = QStringLiteral("E1");
  // 2025-01-05 10:30:00 UTC, the sale's date.
  static inline const QDateTime kSaleDate = QDateTime(QDate(2025, 1, 5), QTime(10, 30), Qt::UTC);

  void SetUp() override { login(kCompany, QStringLiteral("cajero1")); }

  void login(const QString& company, const QString& user) {
    platform::KeyValueStore::instance().write(
        "user_data", Json{{"ciadefault", company.toStdString()}, {"usr_id", user.toStdString()}});
  }

  QDateTime now() const { return kSaleDate; }

  void addTill(const QString& caja, const QString& bodega) {
    db::Caja till{.empresaId = kCompany, .caja = caja, .descripcion = "Caja principal", .mensaje = "Vuelva pronto",
                  .serie = "001-002", .tipotrx = "FA", .trxdescrip = "FACTURA", .secuencial = "1000",
                  .bodega = bodega, .updatedAt = now()};
    database.insert(database.cajas(), till.toCompanion());
  }

  void addWarehouse(const QString& bodega, const QString& direccion) {
    db::Bodega row{.empresaId = kCompany, .bodega = bodega, .descripcion = "Bodega", .direccion = direccion,
                   .updatedAt = now()};
    database.insert(database.bodegas(), row.toCompanion());
  }

  void addParameters(const QString& destination = "tcp://10.0.0.5:9100", int port = 9100,
                     const QString& paper = "mm80", const QString& templatePath = "invoice.txt",
                     bool templateIsAsset = true, bool saveRendered = false) {
    db::Parametro row{.empresa = kCompany, .nombre = "Comercial Andina S.A.", .nombrecomercial = "Tienda Andina",
                      .ruc = "0990000000001", .direccion = "Av. Principal 123", .destination = destination,
                      .port = port, .paper = paper, .templatePath = templatePath,
                      .templateIsAsset = templateIsAsset, .saveRendered = saveRendered, .updatedSync = now(),
                      .updatedAt = now()};
    database.insert(database.parametros(), row.toCompanion());
  }

  void addCustomer(const QString& idt, const QString& name) {
    db::Cliente row{.empresaId = kCompany, .idt = idt, .nombreRazonsocial = name, .nombreComercial = name,
                    .direccion = "Calle 10", .telefono = "555", .email = "cliente@example.com", .cupo = 100,
                    .updatedAt = now()};
    database.insert(database.clientes(), row.toCompanion());
  }

  void addProduct(const QString& code, const QString& description, double factor = 1) {
    db::Producto row{.empresaId = kCompany, .producto = code, .descripcion = description, .marca = "Marca",
                     .medida = "UN", .factor = factor, .updatedAt = now()};
    database.insert(database.productos(), row.toCompanion());
  }

  void addPaymentForm(const QString& code, const QString& description) {
    db::FormasPagoData row{.empresaId = kCompany, .codigo = code, .descripcion = description, .indicador = "E",
                           .updatedAt = now()};
    database.insert(database.formasPago(), row.toCompanion());
  }

  void addSale(qint64 id, const QString& caja, const QString& cliente, double neto, double cambio) {
    db::VentaspData row{.empresaId = kCompany, .id = id, .fecha = now(), .caja = caja, .tipotrx = "01",
                        .cliente = cliente, .idLogin = "cajero1", .status = "C", .cambio = cambio, .neto = neto,
                        .estado = "P", .updatedAt = now()};
    database.insert(database.ventasp(), row.toCompanion());
  }

  void addSaleLine(qint64 id, qint64 linea, const QString& producto, double cantidad, double precio,
                   double descuento, double imptosvlr, const QString& fraccion = "F") {
    const double subtotal = cantidad * precio * (1 - descuento / 100);
    db::Ventasp1Data row{.empresaId = kCompany, .id = id, .linea = linea, .producto = producto, .cantidad = cantidad,
                         .fraccion = fraccion, .precio = precio, .descuento = descuento, .subtotal = subtotal,
                         .imptosvlr = imptosvlr, .total = subtotal + imptosvlr, .numfra = 1, .updatedAt = now()};
    database.insert(database.ventasp1(), row.toCompanion());
  }

  void addPayment(qint64 id, qint64 linea, const QString& forma, double monto) {
    db::Ventasp2Data row{.empresaId = kCompany, .id = id, .linea = linea, .formaspago = forma, .monto = monto,
                         .updatedAt = now()};
    database.insert(database.ventasp2(), row.toCompanion());
  }

  void addQuoteLine(const QString& company, qint64 id, qint64 linea, const QString& producto, double cantidad,
                    double precio, const QString& notas = QString()) {
    db::CarttempData row{.empresaId = company, .id = id, .linea = linea, .cliente = "", .idLogin = "cajero1",
                         .caja = "001", .producto = producto, .cantidad = cantidad, .precio = precio,
                         .subtotal = cantidad * precio, .impuesto = false, .total = cantidad * precio,
                         .notas = notas.isEmpty() ? std::nullopt : std::optional<QString>(notas), .status = "P",
                         .updatedAt = now()};
    database.insert(database.carttemp(), row.toCompanion());
  }

  void addUser(const QString& login, const QString& caja) {
    db::Usuario row{.login = login, .nombres = "Ana", .apellidos = "Pérez", .pin = "x", .caja = caja,
                    .empresaId = kCompany, .updatedAt = now()};
    database.insert(database.usuarios(), row.toCompanion());
  }

  // Sale 15 of till "001": three lines (taxed, untaxed, discounted), two payments.
  void seedSale() {
    addParameters();
    addTill("001", "01");
    addWarehouse("01", "Sucursal Norte");
    addCustomer("0912345678", "Juan Pérez");
    addProduct("P1", "Café molido 500g");
    addProduct("P2", "Pan integral", 12);
    addProduct("P3", "Leche entera 1L");
    addPaymentForm("EF", "Efectivo");
    addPaymentForm("TC", "Tarjeta");
    addSale(15, "001", "0912345678", 20.12, 0.5);
    addSaleLine(15, 1, "P1", 2, 4.5, 0, 1.08);
    addSaleLine(15, 2, "P2", 1, 3.25, 0, 0, "C");
    addSaleLine(15, 3, "P3", 4, 2.5, 10, 1.08);
    addPayment(15, 1, "EF", 10);
    addPayment(15, 2, "TC", 10.12);
  }

  dbtest::TimeZoneScope _zone{"UTC"};
};

}  // namespace printingtest
