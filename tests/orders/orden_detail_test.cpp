// The read-only view of a stored order.
#include "orders_fixture.h"

#include "orders/orden_detail_controller.h"
#include "orders/status_colors.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::OrdenDetailController;

// Stores an order with its lines, customer and terms, loads it through the detail controller and
// compares what the view would show: the amounts, names, due date and texts. The data has to be in
// the database before load, which runs the reading to its end and hands back the controller. The
// status chips are checked apart from this fixture, as they depend on nothing but the state's
// text.
class OrdenDetailTest : public OrdersTest {
 protected:
  void addOrder(qint64 id, const QString& cliente, std::optional<QString> notas = std::nullopt) {
    database->insert(database->ordenes(),
                     db::Ordene{.empresaId = "001", .id = id, .noorden = "42", .fecha = kFecha, .cliente = cliente,
                                .vendedor = "V01", .notas = notas, .puntoentrega = "", .ruta = "RUTA01",
                                .estado = "P", .updatedAt = QDateTime::currentDateTime()}
                         .toCompanion());
  }
  void addLine(qint64 id, qint64 linea, const QString& producto, double subtotal, double descuento,
               std::optional<QString> impuesto, double iva) {
    // The quantity is fixed at 10 and the price follows from the subtotal, so a test gives just
    // the subtotal: 1000 means 10 pieces at 100.
    database->insert(database->ordenes1(),
                     db::Ordenes1Data{.empresaId = "001", .id = id, .linea = linea, .producto = producto,
                                      .cantidad = 10, .precio = subtotal / 10, .descuento = descuento,
                                      .subtotal = subtotal, .impuesto = impuesto, .porcentajeIva = iva,
                                      .updatedAt = QDateTime::currentDateTime()}
                         .toCompanion());
  }
  void addTerm(const QString& termino, double days) {
    database->upsert(database->terminos(), db::Termino{.empresaId = "001", .termino = termino, .descripcion = "Crédito",
                                                       .cantdias = days, .estado = "A",
                                                       .updatedAt = QDateTime::currentDateTime()}
                                               .toCompanion());
    // Changes an existing row only, so the customer 0911 must be added before this is called;
    // otherwise no order would get the term.
    database->rawExecute("UPDATE clientes SET termino = ? WHERE idt = '0911'", {termino});
  }
  // Does not look at the error, so that a test can also load an order that is not there.
  std::unique_ptr<OrdenDetailController> load(qint64 id, const QString& estado = "PENDIENTE") {
    auto detail = std::make_unique<OrdenDetailController>(id, "001", estado);
    runTask(detail->loadOrdenDetail(database));
    return detail;
  }

  const QDateTime kFecha = QDateTime(QDate(2025, 3, 7), QTime(10, 0));
};

TEST_F(OrdenDetailTest, LinesAndTotalsAreThoseOfTheStoredOrder) {
  addCustomer("0911");
  addProduct("A", 100);
  addOrder(1, "0911", QString());
  addLine(1, 2, "B", 50, 0, QString("N"), 0);
  addLine(1, 1, "A", 1000, 10, QString("S"), 12);
  const auto detail = load(1);
  ASSERT_FALSE(detail->error().has_value()) << detail->error()->toStdString();
  ASSERT_EQ(detail->lineas().size(), 2u);
  EXPECT_EQ(detail->lineas()[0].producto, "A");  // by line number
  EXPECT_EQ(detail->nombresProductos().value("A"), "Producto A");
  // B was never added as a product. Its line is still listed, merely without a name, and the load
  // reports no error.
  EXPECT_FALSE(detail->nombresProductos().contains("B"));

  const auto a = orders::LineaDetalle::of(detail->lineas()[0]);
  EXPECT_NEAR(a.descuento, 100, 1e-9);
  // The tax is taken after the discount: 10% of 1000 is 100, and 12% of the remaining 900 is 108,
  // which gives a total of 1008.
  EXPECT_NEAR(a.impuesto, 108, 1e-9);
  EXPECT_EQ(OrdenDetailController::formatCurrency(a.total), "$1,008.00");
  EXPECT_FALSE(orders::LineaDetalle::of(detail->lineas()[1]).gravado);
  EXPECT_NEAR(detail->subtotal(), 1050, 1e-9);
  EXPECT_NEAR(detail->descuento(), 100, 1e-9);
  EXPECT_NEAR(detail->impuestos(), 108, 1e-9);
  // Line B adds 50 without tax, as it is marked "N": 1050 - 100 + 108 = 1058.
  EXPECT_NEAR(detail->total(), 1058, 1e-9);
  // The stored number is "42"; it is filled with zeros to six digits.
  EXPECT_EQ(detail->numeroOrden(), "000042");
  EXPECT_EQ(OrdenDetailController::formatDate(detail->orden()->fecha), "07/03/2025");
  // The amount is rounded before the thousands are grouped: 999.999 becomes 1000.00 and so gets
  // its comma.
  EXPECT_EQ(OrdenDetailController::formatCurrency(999.999), "$1,000.00");
  EXPECT_EQ(OrdenDetailController::formatCurrency(-1234.5), "$-1,234.50");
}

TEST_F(OrdenDetailTest, CustomerTermsAndDueDate) {
  addCustomer("0911");
  database->upsert(database->tipoprecio(), db::TipoprecioData{.empresaId = "001", .precio = "01", .descripcion = "PVP",
                                                              .estado = "A", .updatedAt = QDateTime::currentDateTime()}
                                               .toCompanion());
  addOrder(1, "0911");
  struct Case {
    double days;
    int shift;
  };
  // A term in days may have a fraction and is rounded to whole days: from 7 March, 2.5 leads to
  // the 10th and 1.4 to the 8th. Zero days still gives a due date, the order's own.
  for (const Case& c : {Case{2.5, 3}, Case{0, 0}, Case{1.4, 1}}) {
    // The same term is overwritten each time, so the order and customer stay as they are and a new
    // load picks up the changed days.
    addTerm("T", c.days);
    const auto detail = load(1);
    ASSERT_TRUE(detail->fechaVencimiento().has_value()) << c.days;
    EXPECT_EQ(*detail->fechaVencimiento(), kFecha.addDays(c.shift)) << c.days;
    EXPECT_EQ(detail->terminoDescripcion(), QString("Crédito"));
    EXPECT_EQ(detail->tipoPrecioDescripcion(), QString("PVP"));
  }

  addOrder(2, "");      // no customer
  addOrder(3, "0999");  // unknown customer
  // An empty and an unknown customer number end alike: without a customer there is no term, and so
  // no due date.
  for (qint64 id : {2, 3}) {
    const auto detail = load(id);
    EXPECT_FALSE(detail->cliente().has_value()) << id;
    EXPECT_FALSE(detail->fechaVencimiento().has_value()) << id;
  }
}

TEST_F(OrdenDetailTest, AMissingOrderFails) {
  // No order is stored in this test, so the load has to end with an error, a general title in
  // place of the number, and loading switched off again.
  const auto detail = load(99);
  EXPECT_EQ(detail->error(), QString("Exception: Orden no encontrada"));
  EXPECT_EQ(detail->numeroOrden(), "Detalle");
  EXPECT_FALSE(detail->isLoading());
}

TEST(OrdenDetailValues, StatusChips) {
  struct Case {
    const char* estado;
    const char* texto;
    const char* descripcion;
    QColor color;
  };
  // The lookup ignores letter case and the chip's text is in capitals, as "Autorizado" shows. A
  // state outside the known four keeps its own text and gets the general description in grey.
  const Case cases[] = {
      {"PENDIENTE", "PENDIENTE", "La orden está pendiente de procesamiento", orders::statusColors::orange()},
      {"Autorizado", "AUTORIZADO", "La orden ha sido autorizada y está lista", orders::statusColors::blue()},
      {"procesado", "PROCESADO", "La orden ha sido procesada completamente", orders::statusColors::green()},
      {"ELIMINADO", "ELIMINADO", "La orden ha sido eliminada del sistema", orders::statusColors::red()},
      {"ENVIANDO", "ENVIANDO", "Estado de la orden", orders::statusColors::grey()},
  };
  for (const Case& c : cases) {
    const auto e = orders::EstadoOrden::of(c.estado);
    EXPECT_EQ(e.texto, c.texto);
    EXPECT_EQ(e.descripcion, QString::fromUtf8(c.descripcion));
    EXPECT_EQ(e.color, c.color);
  }
}

}  // namespace
}  // namespace orderstest
