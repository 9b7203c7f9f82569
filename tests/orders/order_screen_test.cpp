// The order screen around the order model: opening, typed quantities and the save.
#include "orders_fixture.h"

#include "backend/sync/sync_events.h"
#include "orders/dashboard_controller.h"
#include "orders/order_screen_controller.h"
#include "orders/products_flow_controller.h"
#include "platform/service_locator.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace orderstest {
namespace {

using orders::OrderScreenController;

class OrderScreenTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    addTax("IVA15", 15);
    addCustomer("0911");
    addProduct("A", 10);
    addUser("Vendedor1", "V01");
    database->upsert(database->terminos(), db::Termino{.empresaId = "001", .termino = "T30", .descripcion = "Crédito",
                                                       .cantdias = 2.5, .estado = "A",
                                                       .updatedAt = QDateTime::currentDateTime()}
                                               .toCompanion());
    database->rawExecute("UPDATE clientes SET termino = 'T30'");
    answerParamsVendedor(Reply::json(Json{{"success", true}}));
    fake.answer("POST", ordersPath("/getListOrdenes"), Reply::json(Json::array()));
    navigator = std::make_shared<testsupport::RecordingNavigator>();
    platform::ServiceLocator::instance().put<platform::Navigator>(navigator);
    runTask(flow.init(api, nullptr, database));
    order.setApiService(api);
    page = new QWidget(&pageHolder);
    screen = std::make_unique<OrderScreenController>(order, flow, page);
  }
  void chooseCustomerAndProduct() {
    runTask(flow.seleccionarCliente(flow.clientes().at(0)));
    runTask(order.addProductToOrder(flow.productos().at(0)));
  }

  orders::ProductsFlowController flow;
  orders::OrderController order;
  std::shared_ptr<testsupport::RecordingNavigator> navigator;
  QWidget pageHolder;       // keeps the order screen's page until a navigator takes it
  QWidget* page = nullptr;
  std::unique_ptr<OrderScreenController> screen;
};

TEST_F(OrderScreenTest, ASavedOrderIsListedShownEmptiedAndLeft) {
  chooseCustomerAndProduct();
  const QDateTime before = QDateTime::currentDateTime();
  runTask(screen->open());
  EXPECT_EQ(order.porcentajeImpuestoCliente(), 15);
  EXPECT_EQ(screen->terminoDescripcion(), QString("Crédito"));
  ASSERT_TRUE(screen->fechaVencimiento().has_value());
  EXPECT_GE(before.secsTo(*screen->fechaVencimiento()), 2 * 86400);  // 2.5 days: two whole days
  EXPECT_LT(before.secsTo(*screen->fechaVencimiento()), 2 * 86400 + 60);
  EXPECT_EQ(screen->tipoPrecioDescripcion(), QString("Tipo de Precio 01"));

  auto dashboard = std::make_shared<orders::DashboardController>(database);
  platform::ServiceLocator::instance().put<orders::DashboardController>(dashboard,
                                                                        {.tag = orders::DashboardController::kTag});
  auto products = navigator->push(new QWidget, "products");
  auto pushed = navigator->push(page, "order");
  ASSERT_TRUE(runTask(screen->guardarOrden()));
  EXPECT_EQ(notices->shown.back().message, "✅ Orden guardada exitosamente!\nTotal: $11.50");
  EXPECT_EQ(orders().size(), 1u);
  EXPECT_EQ(dashboard->listaOrdenes().size(), 1u);  // listed again before the screen leaves
  EXPECT_TRUE(order.lines().empty());
  EXPECT_FALSE(flow.clienteSeleccionado().has_value());
  EXPECT_EQ(navigator->history.back(), "pop");
  EXPECT_EQ(navigator->currentRouteName(), "products");
  EXPECT_FALSE(screen->isSaving());
}

TEST_F(OrderScreenTest, ASaveClosesOnlyItsOwnPage) {
  chooseCustomerAndProduct();
  auto products = navigator->push(new QWidget, "products");
  auto pushed = navigator->push(page, "order");
  auto other = navigator->push(new QWidget, "detail");  // opened over the order screen meanwhile
  ASSERT_TRUE(runTask(screen->guardarOrden()));
  EXPECT_EQ(orders().size(), 1u);
  EXPECT_EQ(navigator->currentRouteName(), "detail");
  EXPECT_FALSE(navigator->history.contains("pop"));
}

TEST_F(OrderScreenTest, RefusedSavesKeepTheOrder) {
  EXPECT_FALSE(runTask(screen->guardarOrden()));
  EXPECT_EQ(notices->shown.back().message, "❌ No hay cliente seleccionado");

  chooseCustomerAndProduct();
  answerParamsVendedor(Reply::json(Json{{"success", false}}));
  EXPECT_FALSE(runTask(screen->guardarOrden()));
  EXPECT_EQ(notices->shown.back().message, "❌ Error al guardar la orden. Revise los logs.");
  EXPECT_FALSE(screen->isClosed());  // open to edits and another save
  EXPECT_EQ(order.lines().size(), 1u);
  EXPECT_TRUE(flow.clienteSeleccionado().has_value());
  EXPECT_TRUE(orders().empty());
}

// Each refused quantity says the rule it broke.
TEST_F(OrderScreenTest, TypedQuantitiesMustBePositiveNumbersWithinTheBound) {
  chooseCustomerAndProduct();
  const auto line = order.lines().at(0);
  const QString notPositive = "❌ Cantidad inválida. Debe ser un número mayor a 0.";
  const QString beyond = "❌ Cantidad inválida. Debe ser un número no mayor a 999,999,999.99.";
  const QString comma = "❌ Cantidad inválida. Escriba los decimales con punto, sin comas (10.5).";
  const std::pair<QString, QString> cases[] = {
      {"0", notPositive},     {"-1", notPositive},    {"abc", notPositive},   {"", notPositive},
      {"nan", notPositive},   {"-inf", notPositive},  {"-1e308", notPositive}, {"inf", beyond},
      {"1e15", beyond},       {"1e308", beyond},      {"1e400", beyond},      {"12345678901234567890", beyond},
      {"1000000000", beyond}, {QString(400, QLatin1Char('9')), beyond},
      {"10,5", comma},        {" 2,5 ", comma},       {"1,000", comma},       {"-1,5", comma},
      {",", notPositive},     {"abc,5", notPositive},
  };
  for (const auto& [bad, message] : cases) {
    EXPECT_FALSE(runTask(screen->procesarCambioCantidad(bad, line))) << bad.toStdString();
    EXPECT_EQ(notices->shown.back().message, message) << bad.toStdString();
    EXPECT_EQ(line->cantidad, 1);
  }
  EXPECT_TRUE(runTask(screen->procesarCambioCantidad("2.5", line)));
  EXPECT_EQ(line->cantidad, 2.5);
  EXPECT_TRUE(runTask(screen->procesarCambioCantidad("999999999.99", line)));
  EXPECT_EQ(line->cantidad, 999999999.99);
}

// The bonus and the manual discount take what a till takes, never a total
// discount past 100 %, and the order is stored (and so posted) with what they
// took.
TEST_F(OrderScreenTest, TypedBonusAndDiscountStayWithinTheBoundAndAHundredPercent) {
  setDiscountPermission("S");
  chooseCustomerAndProduct();  // A at 10
  runTask(screen->open());
  ASSERT_TRUE(order.permisosDescuentos());
  const auto line = order.lines().at(0);
  ASSERT_TRUE(runTask(screen->procesarCambioCantidad("10", line)));
  const QString bonusBeyond = "❌ Bonificación inválida. Debe ser un número no mayor a 999,999,999.99.";
  const QString bonusPast = "❌ Bonificación inválida. El descuento total de la línea no puede pasar de 100%.";
  const QString manualPast = "❌ Descuento inválido. El descuento total de la línea no puede pasar de 100%.";
  enum Field { bonus, manual };
  using Text = OrderScreenController::FieldText;
  struct Case {
    Field field;
    const char* typed;
    QString refusal;  // empty: taken
    double bonificacion, descuentoManual;
  };
  const Case cases[] = {
      {bonus, "2", "", 2, 0},  // 20 %
      {bonus, "1e308", bonusBeyond, 2, 0},
      {bonus, "1e306", bonusBeyond, 2, 0},
      {bonus, "1e400", bonusBeyond, 2, 0},
      {bonus, "inf", bonusBeyond, 2, 0},
      {bonus, "12345678901234567890", bonusBeyond, 2, 0},
      {bonus, "11", bonusPast, 2, 0},  // 110 %
      {bonus, "", "", 0, 0},           // an empty field is 0
      {bonus, "5", "", 5, 0},          // 50 %
      {manual, "60", manualPast, 5, 0},
      {manual, "1e308", manualPast, 5, 0},
      {manual, "inf", manualPast, 5, 0},
      {manual, "50", "", 5, 50},  // 100 % is the most
      {bonus, "5.5", bonusPast, 5, 50},
      {manual, " ", "", 5, 0},
      {manual, "-0", "", 5, 0},
      {manual, "40", "", 5, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field == bonus ? "bonus " : "manual ") + c.typed);
    const size_t before = notices->shown.size();
    const Text result = c.field == bonus ? screen->procesarBonificacion(c.typed, line)
                                         : screen->procesarDescuentoManual(c.typed, line);
    EXPECT_EQ(result, c.refusal.isEmpty() ? Text::taken : Text::refused);
    if (c.refusal.isEmpty()) {
      EXPECT_EQ(notices->shown.size(), before);
    } else {
      ASSERT_EQ(notices->shown.size(), before + 1);
      EXPECT_EQ(notices->shown.back().message, c.refusal);
    }
    EXPECT_EQ(line->bonificacion(), c.bonificacion);
    EXPECT_EQ(line->descuentoManual(), c.descuentoManual);
    EXPECT_FALSE(std::signbit(line->descuentoManual()));
  }
  EXPECT_DOUBLE_EQ(line->combinedPercentage(), 90);

  // Fewer units than the bonus pays for are refused by the same rule.
  EXPECT_FALSE(runTask(screen->procesarCambioCantidad("2", line)));
  EXPECT_EQ(notices->shown.back().message,
            "❌ Cantidad inválida. El descuento total de la línea no puede pasar de 100%.");
  EXPECT_EQ(line->cantidad, 10);
  EXPECT_EQ(screen->procesarDescuentoManual("10", line), Text::taken);
  EXPECT_EQ(screen->procesarBonificacion("1", line), Text::taken);
  ASSERT_TRUE(runTask(screen->procesarCambioCantidad("2", line)));  // 10 + 50 %

  ASSERT_TRUE(runTask(screen->guardarOrden()));
  ASSERT_EQ(orders().size(), 1u);
  const auto stored = orderLines(orders().back().id).at(0);
  EXPECT_EQ(stored.cantidad, 2);
  EXPECT_EQ(stored.bonificacion, 1);
  EXPECT_DOUBLE_EQ(stored.descuento, 60);
  EXPECT_DOUBLE_EQ(stored.total, 20 * 0.4 * 1.15);
}

// A text that is no number the line takes (a comma for the decimal point, a
// "%", a sign) changes nothing while it is typed, and is refused in the
// field's words once it is finished; the line keeps what it had.
TEST_F(OrderScreenTest, ADiscountTextThatIsNoNumberIsRefusedOnceFinished) {
  setDiscountPermission("S");
  chooseCustomerAndProduct();
  runTask(screen->open());
  const auto line = order.lines().at(0);
  ASSERT_TRUE(runTask(screen->procesarCambioCantidad("20", line)));
  using Text = OrderScreenController::FieldText;
  const QString commaRule = "Escriba los decimales con punto, sin comas (10.5).";
  const QString numberRule = "Debe ser un número mayor o igual a 0.";
  const std::pair<const char*, QString> cases[] = {
      {"10,5", commaRule},   {"99,99", commaRule},  {"1,", commaRule},      {",5", commaRule},
      {"5%", numberRule},    {"10 %", numberRule},  {"-5", numberRule},     {"-", numberRule},
      {".", numberRule},     {"abc", numberRule},   {"nan", numberRule},    {"-1e308", numberRule},
      {"-inf", numberRule},  {"1e", numberRule},
  };
  for (const bool bonus : {false, true}) {
    const auto take = [&](const QString& text, bool finished) {
      return bonus ? screen->procesarBonificacion(text, line, finished)
                   : screen->procesarDescuentoManual(text, line, finished);
    };
    const QString prefix = bonus ? "❌ Bonificación inválida. " : "❌ Descuento inválido. ";
    ASSERT_EQ(take("5", false), Text::taken);
    for (const auto& [typed, rule] : cases) {
      SCOPED_TRACE(std::string(bonus ? "bonus " : "manual ") + typed);
      const size_t before = notices->shown.size();
      EXPECT_EQ(take(typed, false), Text::unfinished);
      EXPECT_EQ(notices->shown.size(), before);
      EXPECT_EQ(take(typed, true), Text::refused);
      ASSERT_EQ(notices->shown.size(), before + 1);
      EXPECT_EQ(notices->shown.back().message, prefix + rule);
      EXPECT_EQ(bonus ? line->bonificacion() : line->descuentoManual(), 5);
    }
    // A finished number is taken as it would be while typed.
    EXPECT_EQ(take("7.5", true), Text::taken);
    EXPECT_EQ(bonus ? line->bonificacion() : line->descuentoManual(), 7.5);
  }

  // A line no longer in the order (its card on its way out) takes nothing and refuses nothing.
  order.removeProductFromOrder(line->product());
  const size_t before = notices->shown.size();
  EXPECT_EQ(screen->procesarDescuentoManual("10,5", line, true), Text::unfinished);
  EXPECT_EQ(screen->procesarBonificacion("3", line, true), Text::unfinished);
  EXPECT_EQ(notices->shown.size(), before);
  EXPECT_EQ(line->bonificacion(), 7.5);
}

TEST_F(OrderScreenTest, ATypedQuantityIsPricedByItsRangeAtOnce) {
  addRange("A", 10, 20, 8.5, 5);
  chooseCustomerAndProduct();
  const auto line = order.lines().at(0);
  EXPECT_EQ(line->precio, 10);
  ASSERT_TRUE(runTask(screen->procesarCambioCantidad("12", line)));
  EXPECT_EQ(line->precio, 8.5);
  EXPECT_EQ(line->porcentajeDescuento, 5);
  ASSERT_TRUE(runTask(screen->procesarCambioCantidad("30", line)));
  EXPECT_EQ(line->precio, 10);
  EXPECT_EQ(line->porcentajeDescuento, 0);
}

// A synchronisation cycle stores the chosen customer anew while its order is
// open: the screen shows the new record, its term and price type, and the
// lines keep their prices.
TEST_F(OrderScreenTest, AnOpenOrderShowsTheCustomersRecordReadAgainAfterACycle) {
  addProduct("A", 12, 0, "S", 10.0, "N", "02");  // A in the price list "02"
  database->upsert(database->terminos(), db::Termino{.empresaId = "001", .termino = "T60", .descripcion = "Crédito 60",
                                                     .cantdias = 60, .estado = "A",
                                                     .updatedAt = QDateTime::currentDateTime()}
                                             .toCompanion());
  chooseCustomerAndProduct();
  runTask(screen->open());
  ASSERT_EQ(screen->terminoDescripcion(), QString("Crédito"));
  int changes = 0;
  QObject::connect(screen.get(), &OrderScreenController::changed, [&] { ++changes; });

  database->rawExecute(
      "UPDATE clientes SET nombre_razonsocial = 'Cliente Nuevo', termino = 'T60', tipo_precio = '02' WHERE idt = '0911'");
  backend::SyncEvents::instance().announceCycleEnded("001", true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen->terminoDescripcion() == QString("Crédito 60"); }));
  EXPECT_EQ(flow.clienteSeleccionado()->nombreRazonsocial, "Cliente Nuevo");
  EXPECT_EQ(screen->tipoPrecioDescripcion(), QString("Tipo de Precio 02"));
  EXPECT_GE(changes, 1);
  EXPECT_EQ(order.lines().at(0)->precio, 10);

  // Another customer chosen is not a record read again: the screen's data stay.
  addCustomer("0922");
  runTask(flow.reloadClientes());
  for (const orders::ClienteInfo& c : flow.clientes()) {
    if (c.idt == "0922") runTask(flow.seleccionarCliente(c));
  }
  ASSERT_EQ(flow.clienteSeleccionado()->idt, "0922");
  QApplication::processEvents();
  EXPECT_EQ(screen->terminoDescripcion(), QString("Crédito 60"));
}

}  // namespace
}  // namespace orderstest
