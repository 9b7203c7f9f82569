#pragma once

// A checkout fixture: the selling fixture with a user on till "001", a cart
// holding an open sale, payment forms, customers, and the checkout's
// controller and state over the cart.
#include "pos/cart_controller.h"
#include "pos/checkout/check_out_controller.h"
#include "pos/checkout/checkout_state.h"

#include "../pos_fixture.h"
#include "support/fake_printer.h"

#include <memory>
#include <utility>
#include <vector>

namespace checkouttest {

using postest::kWhen;

class CheckoutTest : public postest::PosTest {
 protected:
  explicit CheckoutTest(Storage storage = Storage::memory) : PosTest(storage) {
    user("001");
    till("001", 0);
    // Tickets go to a printer on this machine unless a test sets another.
    printerAt(defaultPrinter.destination(), defaultPrinter.port());
    controller.onInit();
    QObject::connect(&controller, &pos::CheckOutController::pageRequested,
                     [this](int page) { controller.onPageChanged(page); });
  }

  void form(const char* codigo, const char* indicador, const char* ctamayor = "", const char* estado = "A",
            const char* descripcion = nullptr, double recargo = 0) {
    db::FormasPagoData row{.empresaId = "001", .codigo = QString::fromLatin1(codigo),
                           .descripcion = QString::fromUtf8(descripcion ? descripcion : codigo),
                           .indicador = QString::fromLatin1(indicador), .recargo = recargo,
                           .ctamayor = QString::fromLatin1(ctamayor), .estado = QString::fromLatin1(estado),
                           .updatedAt = kWhen};
    database->upsert(database->formasPago(), row.toCompanion());
  }

  // The company's ticket printer at `destination` (80 mm, the invoice template).
  void printerAt(const QString& destination, int port) {
    db::Parametro params{.empresa = "001", .nombrecomercial = "Tienda Sol", .destination = destination,
                         .port = port, .paper = "mm80", .templatePath = "invoice.txt", .templateIsAsset = true,
                         .updatedSync = kWhen, .updatedAt = kWhen};
    database->upsert(database->parametros(), params.toCompanion());
  }

  void cliente(const char* idt, const char* nombre, double cupo = 0, double consumo = 0, const char* cta = "",
               const char* empresa = "001") {
    db::Cliente row{.empresaId = QString::fromLatin1(empresa), .idt = QString::fromLatin1(idt),
                    .nombreRazonsocial = QString::fromUtf8(nombre), .nombreComercial = QString::fromUtf8(nombre),
                    .direccion = "Av. Central", .email = "c@x.ec", .consumo = consumo, .cupo = cupo,
                    .ctamayorcliente = QString::fromLatin1(cta), .estado = "A", .updatedAt = kWhen};
    database->upsert(database->clientes(), row.toCompanion());
  }
  std::optional<db::Cliente> storedCliente(const char* idt) {
    const auto& t = database->clientes();
    return database->select(t).where(t.empresaId.eq("001") && t.idt.eq(QString::fromLatin1(idt))).getSingleOrNull();
  }
  std::vector<db::Ventasp2Data> payments(qint64 venta) {
    const auto& t = database->ventasp2();
    return database->select(t).where(t.empresaId.eq("001") && t.id.eq(venta)).orderBy({t.linea.asc()}).get();
  }
  // The sale's payment rows: these forms and amounts, numbered from 1.
  void expectPayments(qint64 venta, const std::vector<std::pair<const char*, double>>& expected) {
    const auto rows = payments(venta);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].linea, qint64(i + 1));
      EXPECT_EQ(rows[i].formaspago, QString::fromLatin1(expected[i].first));
      EXPECT_EQ(rows[i].monto, expected[i].second);
    }
  }
  double existencia(const char* code) {
    const auto& t = database->stock();
    return database->select(t).where(t.producto.eq(QString::fromLatin1(code))).getSingle().existencia;
  }

  // An open sale of one product line; returns its id.
  qint64 sale(double precio, double cantidad = 1, double existencia = 100) {
    const pos::Product p = product("P1", precio, 0, existencia, 1, false);
    cart().agregarProductoAlCarrito(p, pos::Cart::caja(), cantidad);
    return *cart().activeVentaId();
  }

  pos::CartController& cart() { return pos::CartController::instance(); }
  pos::CheckoutState& state() {
    if (!_state) {
      _state = std::make_unique<pos::CheckoutState>(cart(), controller);
      _state->cargarFormasPago();
      _state->cargarTotalCarrito();
    }
    return *_state;
  }
  QStringList noticeTexts() const {
    QStringList texts;
    for (const auto& n : notices->shown) texts << n.message;
    return texts;
  }

  testsupport::FakePrinter defaultPrinter;
  pos::CheckOutController controller;

 private:
  std::unique_ptr<pos::CheckoutState> _state;
};

}  // namespace checkouttest
