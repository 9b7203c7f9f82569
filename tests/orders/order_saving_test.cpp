// Saving the order: the checks before writing, the numbering, the rows
// written, and the golden money path of a whole order from the product
// query to the upload payload.
#include "orders_fixture.h"

#include "backend/sync/money_text.h"
#include "backend/sync/order_payload.h"
#include "orders/linea_detalle.h"
#include "orders/order_controller.h"
#include "orders/products_flow_controller.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::OrderController;

// Saves orders through an OrderController against the test database and the fake back end, and
// checks the answer, the notices and the rows written. SetUp leaves everything a save needs except
// the lines: a database, a back end that accepts the salesperson and a user row that names one.
// Each test adds its lines and then changes one condition, such as the rows already stored, the
// address, the back end's answer or a second save. The first test also follows the amounts from
// the product list to the upload payload.
class OrderSavingTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    order.setDb(database);
    order.setApiService(api);
    answerParamsVendedor(Reply::json(Json{{"success", true}, {"ven_nombre", "Ana"}}));
    // This spelling and the "Vendedor1" of the refusals test both have to match the logged-in
    // user.
    addUser("vendedor1", "V01");
  }

  // The product is built in memory with no row in the products table, so a save does not depend on
  // one. Adding a code that is already in the order raises its quantity instead of making a new
  // line.
  void addLine(const QString& code, double precio = 10, const QString& impuesto = "S") {
    orders::Product p;
    p.producto = code;
    p.precio = precio;
    p.impuesto = impuesto;
    runTask(order.addProductToOrder(p));
  }
  // True when the order was stored, false when it was refused or failed. The address is what the
  // order stores unless an extra address of the customer has been chosen.
  bool save(const QString& cliente = "0911", std::optional<QString> direccion = std::nullopt) {
    return runTask(order.guardarOrden(cliente, direccion));
  }

  OrderController order;
};

TEST_F(OrderSavingTest, GoldenMoneyPathOfAWholeOrder) {
  addTax("IVA15", 15);
  addCustomer("0911", "IVA15");
  setDiscountPermission("S");
  addProduct("A", 12.34564, 5, "S");    // held as 12.3456, 5 %
  addProduct("B", 3.33334, 0, "N");     // held as 3.3333, untaxed
  addProduct("C", 0.1, 0, "s");         // lower-case flag: taxed
  addRange("A", 10, 20, 11.5, 8);       // 10 units of A cost 11.5 with 8 %

  // The products as the products flow lists them for the customer.
  orders::ProductsFlowController flow;
  runTask(flow.init(api, nullptr, database));
  runTask(flow.seleccionarCliente(flow.clientes().at(0)));
  ASSERT_EQ(flow.productos().size(), 3u);
  // Prices are held to four decimals before a quantity multiplies them: 3 units of B make 9.9999,
  // where the price as stored would make 10.00002.
  EXPECT_DOUBLE_EQ(flow.productos()[0].precio, 12.3456);
  EXPECT_DOUBLE_EQ(flow.productos()[1].precio, 3.3333);

  order.setDb(flow.db());
  // The discount permission and the customer's 15 % tax are loaded before the lines are added and
  // edited, as the amounts below rest on both.
  runTask(order.verificarPermisosDescuentos());
  runTask(order.cargarInfoCliente("0911"));
  // Twenty calls give three lines of 10, 3 and 7 units. The tenth unit of A reaches its range,
  // which sets the price to 11.5 and the discount to 8 %.
  for (int i = 0; i < 10; ++i) runTask(order.addProductToOrder(flow.productos()[0]));
  for (int i = 0; i < 3; ++i) runTask(order.addProductToOrder(flow.productos()[1]));
  for (int i = 0; i < 7; ++i) runTask(order.addProductToOrder(flow.productos()[2]));
  const auto lines = order.lines();
  runTask(order.editarDescuentoManual(lines[0], 10));
  runTask(order.editarBonificacion(lines[0], 2));  // 2 of 10: 20 %
  order.setNotas("Entregar en la mañana");

  // Line A: 115 gross, 8 + 10 + 20 = 38 % off, 15 % tax on the rest.
  EXPECT_NEAR(lines[0]->descuento(), 43.7, 1e-9);
  EXPECT_NEAR(lines[0]->impuesto(), 10.695, 1e-9);
  EXPECT_NEAR(lines[0]->total(), 81.995, 1e-9);
  // The items are lines, not units. The subtotal is 115 + 9.9999 + 0.7, the discount comes from A
  // alone, and the tax is 10.695 of A plus 0.105 of C, as B is untaxed. So the total is 125.6999 -
  // 43.7 + 10.8 = 92.7999.
  const orders::OrdenInfo info = order.getOrdenInfo();
  EXPECT_EQ(info.totalItems, 3);
  EXPECT_NEAR(info.subtotal, 125.6999, 1e-9);
  EXPECT_NEAR(info.descuento, 43.7, 1e-9);
  EXPECT_NEAR(info.stotal, 81.9999, 1e-9);
  EXPECT_NEAR(info.impuesto, 10.8, 1e-9);
  EXPECT_NEAR(info.total, 92.7999, 1e-9);

  ASSERT_TRUE(save("0911", QString("Av. 1 - Piso 2")));
  const auto headers = orders();
  ASSERT_EQ(headers.size(), 1u);
  const db::Ordene& h = headers[0];
  EXPECT_EQ(h.id, 1);
  EXPECT_EQ(h.noorden, "1");
  EXPECT_EQ(h.cliente, "0911");
  EXPECT_EQ(h.vendedor, "V01");  // found although the login differs in case
  EXPECT_EQ(h.notas, QString("Entregar en la mañana"));
  EXPECT_EQ(h.puntoentrega, "Av. 1 - Piso 2");
  EXPECT_EQ(h.ruta, "RUTA01");
  EXPECT_EQ(h.estado, "P");

  const auto rows = orderLines(1);
  ASSERT_EQ(rows.size(), 3u);
  struct Expected {
    const char* producto;
    double cantidad, bonificacion, precio, descuento, subtotal;
    std::optional<QString> impuesto;
    double porcentajeIva, imptosvlr, total;
  };
  // B keeps a tax rate of 0 although the customer pays 15 %, and the flag of C is stored in lower
  // case, as it came. The discount column holds the combined percentage, 38, not the amount.
  const Expected expected[] = {
      {"A", 10, 2, 11.5, 38, 115, QString("S"), 15, 10.695, 81.995},
      {"B", 3, 0, 3.3333, 0, 9.9999, QString("N"), 0, 0, 9.9999},
      {"C", 7, 0, 0.1, 0, 0.7, QString("s"), 15, 0.105, 0.805},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = expected[i];
    // Line numbers start at 1 and follow the order in which the products were added.
    EXPECT_EQ(rows[i].linea, qint64(i + 1));
    EXPECT_EQ(rows[i].producto, e.producto);
    EXPECT_NEAR(rows[i].cantidad, e.cantidad, 1e-9) << e.producto;
    EXPECT_NEAR(rows[i].bonificacion, e.bonificacion, 1e-9) << e.producto;
    EXPECT_NEAR(rows[i].precio, e.precio, 1e-9) << e.producto;
    EXPECT_NEAR(rows[i].descuento, e.descuento, 1e-9) << e.producto;
    EXPECT_NEAR(rows[i].subtotal, e.subtotal, 1e-9) << e.producto;
    EXPECT_EQ(rows[i].impuesto, e.impuesto) << e.producto;
    EXPECT_NEAR(rows[i].porcentajeIva, e.porcentajeIva, 1e-9) << e.producto;
    EXPECT_NEAR(rows[i].imptosvlr, e.imptosvlr, 1e-9) << e.producto;
    EXPECT_NEAR(rows[i].total, e.total, 1e-9) << e.producto;
    // The note belongs to the order's header; the lines get none.
    EXPECT_FALSE(rows[i].notas.has_value());
  }

  // The upload sends the totals the salesperson saw.
  const Json payload = backend::orderUploadPayload(*database, h, rows);
  EXPECT_EQ(payload["txtcliente"], "C0911");
  EXPECT_EQ(payload["txtvendedor"], "V01");
  EXPECT_EQ(payload["txtptoentrega"], "Av. 1 - Piso 2");
  EXPECT_EQ(payload["lblsubtotal"], "125.6999");
  EXPECT_EQ(payload["lbltotaldscto"], "43.7000");
  EXPECT_EQ(payload["lbltotaliva"], "10.8000");
  EXPECT_EQ(payload["lblneto"], "92.80");
  EXPECT_EQ(payload["lblneto"], backend::fixedText(info.total, 2).toStdString());
  EXPECT_EQ(payload["detalle"][0]["colimpto"], true);
  EXPECT_EQ(payload["detalle"][1]["colimpto"], false);
  EXPECT_NEAR(payload["detalle"][0]["coldsctovlr"].get<double>(), 43.7, 1e-9);

  // The dashboard and the order detail show that same total.
  double shown = 0;
  // The totals of the three rows are 81.995, 9.9999 and 0.805, which add up to the same 92.7999.
  for (const auto& row : rows) shown += orders::LineaDetalle::of(row).total;
  EXPECT_NEAR(shown, info.total, 1e-9);
}

// The id and the order number are each one more than the highest of their own column, so they can
// drift apart: an order with id 5 and number "ABC" is followed by id 6 and number "1".
TEST_F(OrderSavingTest, NumbersAndIdsAreTheNextOfTheCompanyCountedApart) {
  // One line serves all the cases, because a save through the controller leaves the lines in the
  // order.
  addLine("A");
  struct Case {
    const char* name;
    std::vector<std::pair<qint64, const char*>> existing;  // id, noorden of company 001
    const char* noorden;
    qint64 id;
  };
  const Case cases[] = {
      {"first order", {}, "1", 1},
      {"numeric maximum, not textual", {{1, "7"}, {2, "12"}}, "13", 3},
      {"letters count as 0", {{5, "ABC"}}, "1", 6},
      {"leading digits count", {{1, "15x"}}, "16", 2},
      {"a document number from the back end", {{1, "1"}, {2, "90001"}}, "90002", 3},
  };
  for (const Case& c : cases) {
    // The lines have to go too: ids come again from case to case, such as 3 in the second and the
    // last, and a line left under the same id would make the insert fail.
    database->rawExecute("DELETE FROM ordenes");
    database->rawExecute("DELETE FROM ordenes1");
    // Orders of another company never count.
    database->insert(database->ordenes(), db::Ordene{.empresaId = "002", .id = 50, .noorden = "500",
                                                     .fecha = QDateTime::currentDateTime(), .cliente = "X",
                                                     .vendedor = "V", .puntoentrega = "", .ruta = "RUTA01",
                                                     .estado = "P", .updatedAt = QDateTime::currentDateTime()}
                                              .toCompanion());
    for (const auto& [id, noorden] : c.existing) {
      database->insert(database->ordenes(), db::Ordene{.empresaId = "001", .id = id, .noorden = noorden,
                                                       .fecha = QDateTime::currentDateTime(), .cliente = "X",
                                                       .vendedor = "V", .puntoentrega = "", .ruta = "RUTA01",
                                                       .estado = "X", .updatedAt = QDateTime::currentDateTime()}
                                                .toCompanion());
    }
    ASSERT_TRUE(save()) << c.name;
    // The orders put in beforehand have the state "X" and a saved one has "P", so this finds just
    // the new order.
    const auto saved = database->rawSelectSingle("SELECT id, noorden FROM ordenes WHERE empresa_id = '001' AND estado = 'P'");
    EXPECT_EQ(saved.read<QString>("noorden"), c.noorden) << c.name;
    EXPECT_EQ(saved.read<qint64>("id"), c.id) << c.name;
  }
}

TEST_F(OrderSavingTest, NotesTaxFlagAndDeliveryPointAsStored) {
  addCustomer("0911");
  database->upsert(database->clientes2(),
                   db::Clientes2Data{.empresaId = "001", .idt = "0911", .linea = 2, .ubicacion = "Bodega",
                                     .direccion = "Calle 5", .coordenadasGps = QString("-2.1,-79.9"), .estado = "A",
                                     .updatedAt = QDateTime::currentDateTime()}
                       .toCompanion());
  addLine("A", 10, "");
  // Fills the list the cases choose from: index 0 is the customer's main address, index 1 the
  // extra one added above.
  runTask(order.cargarDirecciones("0911"));

  struct Case {
    const char* name;
    std::optional<int> chosen;  // index into direcciones
    std::optional<QString> direccion;
    const char* puntoentrega;
  };
  // The order of the cases matters. A chosen address stays chosen in the controller, so the two
  // cases without a choice have to come first.
  const Case cases[] = {
      {"nothing chosen, no address", std::nullopt, std::nullopt, ""},
      {"nothing chosen", std::nullopt, QString("Av. 9"), "Av. 9"},
      {"main address chosen: the argument", 0, QString("Av. 9"), "Av. 9"},
      {"extra address chosen: with its GPS", 1, QString("Av. 9"), "Bodega - Calle 5 | GPS: -2.1,-79.9"},
  };
  for (const Case& c : cases) {
    if (c.chosen) order.seleccionarDireccion(order.direcciones().at(*c.chosen));
    ASSERT_TRUE(save("0911", c.direccion)) << c.name;
    EXPECT_EQ(orders().back().puntoentrega, c.puntoentrega) << c.name;
  }
  EXPECT_FALSE(orders().back().notas.has_value());  // empty notes are NULL
  const auto line = orderLines(orders().back().id).at(0);
  // The line was added with an empty tax flag, which is stored as NULL and not as an empty text.
  EXPECT_FALSE(line.impuesto.has_value());
  EXPECT_EQ(line.porcentajeIva, 0);
}

// The back end's answer is checked before the user row. An answer of the wrong form, such as
// "true" as a text or a number for the message, counts as a failed connection and not as a
// refusal.
TEST_F(OrderSavingTest, RefusalsShowTheirNoticeAndWriteNothing) {
  struct Case {
    const char* name;
    Reply params;
    // An empty text is something else than none: the row is there but names no salesperson, and
    // that has a notice of its own.
    std::optional<const char*> vendedor;  // none: no usuarios row
    const char* title;
    const char* message;
  };
  const char* connection = "No se pudo verificar el vendedor. Verifica tu conexión e intenta de nuevo.";
  const Case cases[] = {
      {"back end fails", Reply::json(Json{{"message", "x"}}, 500), "V01", "Error de conexión", connection},
      {"success as text", Reply::json(Json{{"success", "true"}}), "V01", "Error de conexión", connection},
      {"message not a text", Reply::json(Json{{"success", false}, {"mensaje", 5}}), "V01", "Error de conexión",
       connection},
      {"refused without message", Reply::json(Json{{"success", false}}), "V01", "No se puede registrar la orden",
       "Error al validar vendedor. Contacta al administrador."},
      {"refused with message", Reply::json(Json{{"success", false}, {"mensaje", "Vendedor inactivo"}}), "V01",
       "No se puede registrar la orden", "Vendedor inactivo"},
      {"no user row", Reply::json(Json{{"success", true}}), std::nullopt, "Usuario no encontrado",
       "Tu usuario no está registrado en el sistema o no tiene relación con ningún vendedor. Contacta al "
       "administrador."},
      {"user without salesperson", Reply::json(Json{{"success", true}}), "", "Usuario sin vendedor",
       "Tu usuario no tiene un vendedor asignado en el sistema. Contacta al administrador."},
  };
  addLine("A");
  for (const Case& c : cases) {
    answerParamsVendedor(c.params);
    database->rawExecute("DELETE FROM usuarios");
    if (c.vendedor) addUser("Vendedor1", *c.vendedor);
    // Emptied for each case, so that a count of 1 means this save showed exactly one notice.
    notices->shown.clear();
    EXPECT_FALSE(save()) << c.name;
    ASSERT_EQ(notices->shown.size(), 1u) << c.name;
    EXPECT_EQ(notices->shown[0].title, QString::fromUtf8(c.title)) << c.name;
    EXPECT_EQ(notices->shown[0].message, QString::fromUtf8(c.message)) << c.name;
    EXPECT_EQ(notices->shown[0].durationMs, 5000);
  }
  EXPECT_TRUE(orders().empty());
  EXPECT_EQ(order.lines().size(), 1u);  // the order stays for another try

  OrderController unconfigured;
  EXPECT_FALSE(runTask(unconfigured.guardarOrden("0911", std::nullopt)));  // no database: no notice
  unconfigured.setDb(database);
  EXPECT_FALSE(runTask(unconfigured.guardarOrden("0911", std::nullopt)));  // no lines: no notice
  // Still the one notice of the last case above; the two saves of the unconfigured controller
  // added none.
  EXPECT_EQ(notices->shown.size(), 1u);
}

TEST_F(OrderSavingTest, AFailingLineInsertLeavesNoHeader) {
  // A stray line under the id the order will get makes its line insert fail.
  database->insert(database->ordenes1(), db::Ordenes1Data{.empresaId = "001", .id = 1, .linea = 1, .producto = "Z",
                                                          .updatedAt = QDateTime::currentDateTime()}
                                             .toCompanion());
  // The id is counted from the orders alone, and there are none, so this order gets id 1 and its
  // first line number 1: the very key the stray line holds.
  addLine("A");
  EXPECT_FALSE(save());
  // The header and its lines are stored together or not at all, so a failure at the lines leaves
  // no order without them.
  EXPECT_TRUE(orders().empty());
  EXPECT_TRUE(home.logged("❌ Error guardando orden: "));
}

TEST_F(OrderSavingTest, ASecondSaveWhileTheFirstRunsStoresNothingMore) {
  // The late answer holds the first save at its check with the back end, long enough for the
  // second to come in between.
  answerParamsVendedor(Reply::json(Json{{"success", true}}).after(std::chrono::milliseconds(300)));
  addLine("A");
  std::optional<bool> first;
  // The controller and the result are passed as parameters because the lambda is a temporary that
  // is gone after this statement, while the coroutine runs on; its parameters live as long as it
  // does. The task starts at once, so the save is already under way on the next line.
  auto running = [](OrderController& o, std::optional<bool>& out) -> QCoro::Task<void> {
    out = co_await o.guardarOrden("0911", std::nullopt);
  }(order, first);
  EXPECT_TRUE(order.isSaving());
  // Refused at once with false while the first save is still waiting; it neither queues nor stores
  // an order of its own.
  EXPECT_FALSE(save());  // the double tap
  ASSERT_TRUE(testsupport::waitUntil([&] { return first.has_value(); }));
  EXPECT_TRUE(*first);
  EXPECT_EQ(orders().size(), 1u);
  // The mark is taken back when the save ends, so that a later save is not refused.
  EXPECT_FALSE(order.isSaving());
}

}  // namespace
}  // namespace orderstest
