// The order model over the database: adding products, quantity-range prices,
// the discount permission, the customer's tax data and delivery points.
#include "orders_fixture.h"

#include "orders/order_controller.h"
#include "orders/products_flow_controller.h"
#include "platform/service_locator.h"

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::OrderController;
using orders::Product;

// Works on an `OrderController` of its own, given the fixture's database and service directly,
// with no screens involved. Each test gets a new fixture and so starts with an empty order.
class OrderControllerTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    order.setDb(database);
    order.setApiService(api);
  }

  // The defaults make a plain taxed product at 10 without discount, so a test names only the
  // values it is about.
  Product product(const QString& code, double precio = 10, double descto = 0, const QString& impuesto = "S") {
    Product p;
    p.producto = code;
    p.precio = precio;
    p.descto = descto;
    p.impuesto = impuesto;
    return p;
  }
  void add(const Product& p) { runTask(order.addProductToOrder(p)); }
  // Shows the order as text such as "Ax2", so a single comparison covers products, quantities and
  // their sequence; fractions appear as "Bx0.5".
  QStringList codes() const {
    QStringList list;
    for (const auto& l : order.lines()) list << l->product().producto + "x" + QString::number(l->cantidad);
    return list;
  }

  OrderController order;
};

TEST_F(OrderControllerTest, AddingAgainRaisesTheQuantityAndRemovedProductsStartAnewAtTheEnd) {
  int changes = 0;
  QObject::connect(&order, &OrderController::changed, [&] { ++changes; });
  add(product("A"));
  add(product("B"));
  add(product("A"));
  EXPECT_EQ(codes(), (QStringList{"Ax2", "Bx1"}));
  order.removeProductFromOrder(product("A"));
  add(product("A"));
  EXPECT_EQ(codes(), (QStringList{"Bx1", "Ax1"}));
  // One signal for each change: four additions and one removal.
  EXPECT_EQ(changes, 5);

  runTask(order.dec(order.lines()[1]));  // quantity 1: the line goes
  EXPECT_EQ(codes(), (QStringList{"Bx1"}));
  order.setCantidad(order.lines()[0], 1.5);
  // Going from 1.5 to 0.5 leaves something, so the line stays; it goes only when nothing remains.
  runTask(order.dec(order.lines()[0]));
  EXPECT_EQ(codes(), (QStringList{"Bx0.5"}));
}

// Both ends belong to the range: 10 and 20 get its price, 9 and 21 the list price. The 10.5 shows
// that fractions inside count too.
TEST_F(OrderControllerTest, QuantityRangesPriceTheLineAtBothEndsOnly) {
  addRange("R", 10, 20, 8.5, 5);
  // The list values, 10 with 2 % discount, differ from the range's 8.5 with 5 %, so each
  // expectation tells which of the two was applied.
  add(product("R", 10, 2));
  auto line = order.lines()[0];
  struct Step {
    double cantidad;
    double precio;
    double descuento;
  };
  // Quantities are set directly, then re-priced by inc/dec from one below/above.
  const Step steps[] = {{9, 10, 2}, {10, 8.5, 5}, {10.5, 8.5, 5}, {20, 8.5, 5}, {21, 10, 2}};
  for (const Step& s : steps) {
    // Starts one below, so that `inc` lands on the quantity under test: 20 becomes 21 and leaves
    // the range.
    order.setCantidad(line, s.cantidad - 1);
    runTask(order.inc(line));
    EXPECT_EQ(line->cantidad, s.cantidad);
    EXPECT_EQ(line->precio, s.precio) << s.cantidad;
    EXPECT_EQ(line->porcentajeDescuento, s.descuento) << s.cantidad;
  }
  // Leaving the range by dec returns to the list values too.
  order.setCantidad(line, 10);
  runTask(order.dec(line));
  EXPECT_EQ(line->precio, 10);
  EXPECT_EQ(line->porcentajeDescuento, 2);
}

// A quantity that would take the line's total discount past 100 % (fewer
// units than its bonus pays for, or a range with a larger discount) is
// refused and leaves the line as it was, whether typed, by − / + or by
// adding the product again; one that lowers the discount, or keeps it, is
// taken even past 100 %.
TEST_F(OrderControllerTest, AQuantityThatTakesTheTotalDiscountPast100IsRefused) {
  // From 5 to 9 units the range's 60 % replaces the list discount of 0, so crossing either end
  // changes the total discount by 60 points.
  addRange("R", 5, 9, 8, 60);
  setDiscountPermission("S");
  // Without the permission the bonus and manual discount set below would be ignored and no case
  // could reach 100 %.
  runTask(order.verificarPermisosDescuentos());
  enum Change { dec, inc, typed, added };
  // `cantidad`, `bonus` and `manual` describe the line before the change; `typedCantidad` counts
  // only for `typed`. `taken` is the expected return value.
  struct Case {
    const char* what;
    double cantidad, bonus, manual;
    Change change;
    double typedCantidad;
    bool taken;
    double cantidadAfter;
  };
  // Taking the bonus as a share of the quantity, the figures work out as follows. Twenty bonus
  // units on 19 are about 105 %, refused; five on 10 are 50 %, taken. Going from 10 to 9 with 50 %
  // manual enters the range: 60 + 50 = 110 %, refused. Three bonus units on 2 are 150 %, but a
  // third unit brings that down to 100 %, so it is taken.
  const Case cases[] = {
      {"one unit less under twenty bonus units", 20, 20, 0, dec, 0, false, 20},
      {"one unit typed under ten bonus units", 10, 10, 0, typed, 1, false, 10},
      {"fewer units the bonus still fits", 20, 5, 0, typed, 10, true, 10},
      {"exactly 100 %", 10, 5, 50, typed, 10, true, 10},
      {"into a range of 60 % with 50 % manual", 10, 0, 50, dec, 0, false, 10},
      {"out of that range", 9, 0, 30, inc, 0, true, 10},
      {"the product added again into that range", 4, 0, 50, added, 0, false, 4},
      {"the product added again out of that range", 9, 0, 30, added, 0, true, 10},
      {"more units under a bonus already past 100 %", 2, 3, 0, inc, 0, true, 3},
      {"the last unit goes whatever the bonus", 1, 1, 0, dec, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each case a fresh line while keeping the permission loaded above.
    order.clearOrder();
    add(product("R", 10, 0));
    auto line = order.lines()[0];
    line->cantidad = c.cantidad;
    // Writing `cantidad` directly does not price the line, so one step up and one down do it: 9
    // goes to 10 at list price and back to 9 at 60 %. This has to come before the bonus and manual
    // discount, which could get these steps refused.
    runTask(order.inc(line));  // priced for the quantity
    runTask(order.dec(line));
    runTask(order.editarBonificacion(line, c.bonus));
    runTask(order.editarDescuentoManual(line, c.manual));
    // A copy of the values, since `line` refers to the live line that the change may alter.
    const orders::OrderLine before = *line;
    int changes = 0;
    // Connected after the preparation, so only the change under test is counted.
    const auto counting = QObject::connect(&order, &OrderController::changed, [&] { ++changes; });
    const bool taken = c.change == dec     ? runTask(order.dec(line))
                       : c.change == inc   ? runTask(order.inc(line))
                       : c.change == added ? runTask(order.addProductToOrder(product("R", 10, 0)))
                                           : runTask(order.setCantidad(line, c.typedCantidad));
    // The counter is local to this pass of the loop and captured by reference, while `order` lives
    // on; a connection left open would write to a dead variable.
    QObject::disconnect(counting);
    EXPECT_EQ(taken, c.taken);
    // A refusal emits nothing, so listeners are not told of a change that did not happen.
    EXPECT_EQ(changes, c.taken ? 1 : 0);
    EXPECT_EQ(line->cantidad, c.cantidadAfter);
    // In the last case the quantity drops to 0 and the line leaves the order, though its values
    // are still read through `line`.
    EXPECT_EQ(order.lines().size(), c.cantidadAfter > 0 ? 1u : 0u);
    if (!c.taken) {
      EXPECT_EQ(line->precio, before.precio);
      EXPECT_EQ(line->porcentajeDescuento, before.porcentajeDescuento);
    }
    // Taken or refused, a change of quantity never trims the bonus or the manual discount to make
    // it fit.
    EXPECT_EQ(line->bonificacion(), c.bonus);
    EXPECT_EQ(line->descuentoManual(), c.manual);
  }
}

TEST_F(OrderControllerTest, ARangeOfAnotherCompanyDoesNotApply) {
  // A quantity of 1 lies inside this range, so only the company can keep its price of 1 and its 50
  // % from applying.
  addRange("R", 1, 5, 1, 50);
  setSession("002");
  add(product("R", 10, 2));
  EXPECT_EQ(order.lines()[0]->precio, 10);
  EXPECT_EQ(order.lines()[0]->porcentajeDescuento, 2);
}

TEST_F(OrderControllerTest, DiscountPermissionNeedsExactlyS) {
  struct Case {
    std::optional<QString> stored;  // none: no parametros row
    bool allowed;
  };
  // The allowed case comes first, so the others also show that a permission already granted is
  // taken back when read again.
  const Case cases[] = {{"S", true}, {"s", false}, {"SI", false}, {"N", false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    // Removes the row of the previous case; the last case then runs with no row at all.
    database->rawExecute("DELETE FROM parametros");
    if (c.stored) setDiscountPermission(*c.stored);
    runTask(order.verificarPermisosDescuentos());
    EXPECT_EQ(order.permisosDescuentos(), c.allowed) << c.stored.value_or("none").toStdString();
  }
}

TEST_F(OrderControllerTest, BonusAndManualDiscountNeedThePermission) {
  add(product("A"));
  auto line = order.lines()[0];
  runTask(order.editarBonificacion(line, 2));
  runTask(order.editarDescuentoManual(line, 10));
  // Without the permission the edits leave the values at 0 and only write to the log.
  EXPECT_EQ(line->bonificacion(), 0);
  EXPECT_EQ(line->descuentoManual(), 0);
  EXPECT_TRUE(home.logged("❌ No tiene permisos para editar bonificaciones"));

  setDiscountPermission("S");
  runTask(order.verificarPermisosDescuentos());
  runTask(order.editarBonificacion(line, 2));
  runTask(order.editarDescuentoManual(line, 150));
  EXPECT_EQ(line->bonificacion(), 2);
  // A manual discount above 100 is cut to 100, not rejected.
  EXPECT_EQ(line->descuentoManual(), 100);
  order.clearOrder();
  EXPECT_TRUE(order.permisosDescuentos());  // clearing keeps the permission
}

TEST_F(OrderControllerTest, EmptyOrderSumsToZero) {
  const orders::OrdenInfo info = order.getOrdenInfo();
  // With no lines there is nothing to divide by or add up, and each sum must still be a plain 0.
  EXPECT_EQ(info.totalItems, 0);
  for (double v : {info.subtotal, info.descuento, info.stotal, info.impuesto, info.total}) EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(info.direccionSeleccionada.has_value());
}

TEST_F(OrderControllerTest, CustomerTaxRateReachesEveryLine) {
  addTax("IVA15", 15);
  // "I" makes the row inactive, so its 8 % must never reach a line.
  addTax("IVA8", 8, "I");
  addCustomer("0911", "IVA15");
  addCustomer("0922", "IVA8");          // only an inactive tax row
  addCustomer("0933", "IVA15", "I");    // inactive customer
  add(product("A"));
  add(product("B"));
  // Until a customer is loaded, lines carry no tax rate.
  EXPECT_EQ(order.lines()[0]->porcentajeImpuesto(), 0);

  runTask(order.cargarInfoCliente("0911"));
  for (const auto& l : order.lines()) EXPECT_EQ(l->porcentajeImpuesto(), 15);
  EXPECT_EQ(order.impuestoCliente(), QString("IVA15"));
  // A line added after the customer takes the rate at once, without another load.
  add(product("C"));
  EXPECT_EQ(order.lines()[2]->porcentajeImpuesto(), 15);

  runTask(order.cargarInfoCliente("0933"));  // not found: the rate falls to 0, nothing else changes
  EXPECT_EQ(order.porcentajeImpuestoCliente(), 0);
  EXPECT_EQ(order.clienteSeleccionadoId(), QString("0911"));
  // The order's own rate is already 0 here while its lines still hold 15: a failed load does not
  // go through the lines.
  EXPECT_EQ(order.lines()[0]->porcentajeImpuesto(), 15);
  EXPECT_TRUE(home.logged("❌ Cliente no encontrado o inactivo: 0933"));

  runTask(order.cargarInfoCliente("0922"));  // found without an active tax: rate 0, code kept
  EXPECT_EQ(order.impuestoCliente(), QString("IVA8"));
  EXPECT_EQ(order.lines()[0]->porcentajeImpuesto(), 0);

  // Loads 15 % again first, so that the 0 after clearing shows the rate was really dropped.
  runTask(order.cargarInfoCliente("0911"));
  order.clearOrder();
  add(product("D"));
  EXPECT_EQ(order.lines()[0]->porcentajeImpuesto(), 0);
  EXPECT_FALSE(order.clienteSeleccionadoId().has_value());
}

// A rate of 0 can mean "not loaded yet" or a customer who truly pays none. With "IVA0" it stays 0
// after loading, so the reload must remember which customer it has tried, or it would run again on
// each call.
TEST_F(OrderControllerTest, SafetyReloadRunsOncePerCustomerWhileTheRateIsZero) {
  addTax("IVA0", 0);
  addCustomer("0911", "IVA0");
  auto flow = std::make_shared<orders::ProductsFlowController>();
  // `verificarYCargarCliente` takes no customer, so the flow that holds the selection is
  // registered under its tag, where it can be found.
  platform::ServiceLocator::instance().put<orders::ProductsFlowController>(flow, {.tag = orders::ProductsFlowController::kTag});
  runTask(flow->init(nullptr, nullptr, database));
  runTask(flow->seleccionarCliente(flow->clientes().at(0)));

  int changes = 0;
  // Connected after the selection, so only the reloads are counted.
  QObject::connect(&order, &OrderController::changed, [&] { ++changes; });
  for (int frame = 0; frame < 3; ++frame) runTask(order.verificarYCargarCliente());
  EXPECT_EQ(changes, 1);  // one load, not one per frame
  EXPECT_EQ(order.clienteSeleccionadoId(), QString("0911"));
}

TEST_F(OrderControllerTest, DeliveryPointsListTheMainAndTheActiveExtraAddresses) {
  addCustomer("0911");
  // Writes one extra address for "0911", active unless told otherwise. An absent reference or
  // position is passed as null, not as empty text.
  auto extra = [&](qint64 linea, const QString& ubicacion, const QString& direccion, std::optional<QString> referencia,
                   std::optional<QString> gps, const QString& estado = "A") {
    database->upsert(database->clientes2(),
                     db::Clientes2Data{.empresaId = "001", .idt = "0911", .linea = linea, .ubicacion = ubicacion,
                                       .direccion = direccion, .referencia = referencia, .coordenadasGps = gps,
                                       .estado = estado, .updatedAt = QDateTime::currentDateTime()}
                         .toCompanion());
  };
  // Stored as 3, 2, 4, 5, while the result below runs 2, 5: the list does not follow the order of
  // insertion.
  extra(3, "", "", std::nullopt, "1,1");                           // nothing to show: skipped
  extra(2, "Bodega", "Calle 5", "Junto al parque", "-2.1,-79.9");
  extra(4, "", "Calle 9", std::nullopt, std::nullopt, "I");        // inactive
  extra(5, "", "Calle 7", std::nullopt, std::nullopt);

  runTask(order.cargarDirecciones("0911"));
  // Makes a choice first, so that the reload has something to clear.
  order.seleccionarDireccion(order.direccionesAlternativas().at(0));
  runTask(order.cargarDirecciones("0911"));  // reloading clears the choice
  EXPECT_FALSE(order.direccionSeleccionada().has_value());

  const auto& all = order.direcciones();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].tipo, "principal");
  EXPECT_EQ(all[0].etiqueta, "Dirección Principal");
  EXPECT_EQ(all[0].direccion, "Av. 1 - Piso 2");
  EXPECT_EQ(all[0].puntoentrega, "Av. 1 - Piso 2");
  // The label carries the stored line number, not the position in the list, and adds the location
  // in brackets only where there is one, as "Dirección 5" shows.
  EXPECT_EQ(all[1].etiqueta, "Dirección 2 (Bodega)");
  EXPECT_EQ(all[1].direccion, "Bodega - Calle 5 - Ref: Junto al parque");
  EXPECT_EQ(all[1].puntoentrega, "Bodega - Calle 5 - Ref: Junto al parque | GPS: -2.1,-79.9");
  EXPECT_EQ(all[2].etiqueta, "Dirección 5");
  EXPECT_EQ(all[2].puntoentrega, "Calle 7");
  EXPECT_EQ(order.direccionesAlternativas().size(), 2u);

  // A customer whose first address line is empty has no main address.
  database->rawExecute("UPDATE clientes SET direccion = '' WHERE idt = '0911'");
  runTask(order.cargarDirecciones("0911"));
  // The two extra addresses remain, so the first entry of the list is not always the main one.
  EXPECT_EQ(order.direcciones().size(), 2u);
  EXPECT_EQ(order.direcciones()[0].tipo, "adicional");
}

}  // namespace
}  // namespace orderstest
