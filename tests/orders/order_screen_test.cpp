// The order screen around the order model: opening, typed quantities and the save.
#include "orders_fixture.h"

#include "orders/dashboard_controller.h"
#include "orders/order_screen_controller.h"
#include "orders/products_flow_controller.h"
#include "platform/service_locator.h"

#include <QWidget>

#include <gtest/gtest.h>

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

TEST_F(OrderScreenTest, TypedQuantitiesMustBePositiveNumbers) {
  chooseCustomerAndProduct();
  const auto line = order.lines().at(0);
  for (const char* bad : {"0", "-1", "abc", "", "inf", "nan", "1e15", "1e308", "12345678901234567890"}) {
    EXPECT_FALSE(runTask(screen->procesarCambioCantidad(bad, line))) << bad;
    EXPECT_EQ(notices->shown.back().message, "❌ Cantidad inválida. Debe ser un número mayor a 0.");
    EXPECT_EQ(line->cantidad, 1);
  }
  EXPECT_TRUE(runTask(screen->procesarCambioCantidad("2.5", line)));
  EXPECT_EQ(line->cantidad, 2.5);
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

}  // namespace
}  // namespace orderstest
