// The order area's product detail: its texts, the similar products, adding
// to the order and the back step.
#include "orders_fixture.h"

#include "backend/auth_storage.h"
#include "orders/full_app_controller.h"
#include "orders/order_controller.h"
#include "orders/single_product_controller.h"
#include "platform/service_locator.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace orderstest {
namespace {

using orders::Product;
using orders::SingleProductController;

// Builds a product in memory, with no database behind it, so the text checks can vary one amount
// at a time. The caller gives stock and factor; price and discount have defaults, so a call such
// as product(0, 1, 1, 10) sets a 10 % discount.
Product product(double existencia, double factor, double precio = 12.5, double descto = 0) {
  Product p;
  p.producto = "A";
  p.descripcion = "Agua";
  p.existencia = existencia;
  p.factor = factor;
  p.medida = "UND";
  p.precio = precio;
  p.descto = descto;
  return p;
}

TEST(SingleProductTexts, StockPriceFractionAndDiscount) {
  struct Stock {
    double existencia, factor;
    const char* text;
  };
  // 29 units at factor 12 are 2 whole units and 5 left over, while 24 leave no remainder and the
  // fraction part goes. Stock equal to the factor, as in 12 and 12, is not split and shows as a
  // plain number with one decimal. The last row keeps a factor of 0 from being used as a divisor.
  const Stock stock[] = {{29, 12, "Stock: 2 u. y 5 fracción (UND)"},
                         {24, 12, "Stock: 2 u. (UND)"},
                         {12, 12, "Stock: 12.0 (UND)"},
                         {3.5, 1, "Stock: 3.5 (UND)"},
                         {0, 0, "Stock: 0.0 (UND)"}};
  for (const Stock& s : stock) EXPECT_EQ(product(s.existencia, s.factor).stockText(), s.text) << s.existencia;

  EXPECT_EQ(SingleProductController::precioText(product(0, 12)), "$12.5000");
  // The price of one fraction is price over factor: 12.5 / 12 = 1.0417, shown as 1.04 with two
  // decimals, whereas the full price has four. A factor of 1 or 0 has no fraction to price, so the
  // text is empty.
  EXPECT_EQ(SingleProductController::fraccionText(product(0, 12)), " / $1.04 fracción");
  EXPECT_EQ(SingleProductController::fraccionText(product(0, 1)), "");
  EXPECT_EQ(SingleProductController::fraccionText(product(0, 0)), "");
  EXPECT_EQ(SingleProductController::descuentoText(product(0, 1, 1, 10)), " - 10.0%");
  EXPECT_EQ(SingleProductController::descuentoText(product(0, 1, 1, 2.5)), " - 2.5%");
  EXPECT_EQ(SingleProductController::descuentoText(product(0, 1, 1, 0)), "");
}

class SingleProductTest : public OrdersTest {
 protected:
  void SetUp() override {
    OrdersTest::SetUp();
    auto& order = orders::OrderController::registered();
    // The detail adds to the registered order controller, not to one handed to it, so that
    // controller must work on this test's database.
    order.setDb(database);
    navigator = std::make_shared<testsupport::RecordingNavigator>();
    platform::ServiceLocator::instance().put<platform::Navigator>(navigator);
    // Class BEB: the shown product A, B priced without stock, C with only a zero price, D priced in list 02.
    addProduct("A", 1);
    addProduct("B", 2, 0, "S", std::nullopt);
    addProduct("C", 0);
    addProduct("D", 3, 0, "S", 4.0, "N", "02");
    // There is no WHERE clause, so all four products share the class and only price, list and
    // stock can tell them apart below.
    database->rawExecute("UPDATE productos SET clase = 'BEB'");
  }
  // Writes each product as code=stock, so that one comparison checks which products came back,
  // their order and the stock shown.
  QStringList codes(const std::vector<Product>& list) {
    QStringList out;
    for (const auto& p : list) out << p.producto + "=" + QString::number(p.existencia);
    return out;
  }
  std::shared_ptr<testsupport::RecordingNavigator> navigator;
};

TEST_F(SingleProductTest, SimilarProductsOfTheClassWithAPrice) {
  // In list 01 A drops out as the product being shown, C for its zero price and D because its
  // price is in list 02. B stays although it has no stock, which reads as 0.
  EXPECT_EQ(codes(Product::getSimilarProducts(*database, "A", "BEB", QString("01"))), QStringList{"B=0"});
  EXPECT_EQ(codes(Product::getSimilarProducts(*database, "A", "BEB", std::nullopt)), (QStringList{"B=0", "D=4"}));  // warehouse "01" without a user row

  // The user's till names the warehouse whose stock is shown.
  addUser("Vendedor1", "V01");
  // The lookup takes three steps: the user's row names till 007, the till's row names warehouse
  // B2, and the stock row there gives D 9 units. D therefore changes from 4 to 9 below, and B,
  // with no row in B2, stays at 0.
  database->rawExecute("UPDATE usuarios SET caja = '007'");
  database->upsert(database->cajas(), db::Caja{.empresaId = "001", .caja = "007", .bodega = "B2",
                                               .updatedAt = QDateTime::currentDateTime()}
                                          .toCompanion());
  database->upsert(database->stock(), db::StockData{.empresaId = "001", .producto = "D", .bodega = "B2",
                                                    .existencia = 9, .updatedAt = QDateTime::currentDateTime()}
                                          .toCompanion());
  EXPECT_EQ(Product::resolveBodega(*database, "001"), "B2");
  EXPECT_EQ(codes(Product::getSimilarProducts(*database, "A", "BEB", QString())), (QStringList{"B=0", "D=9"}));

  backend::AuthStorage::clearAll();  // no session: company "000"
  EXPECT_TRUE(Product::getSimilarProducts(*database, "A", "BEB", std::nullopt).empty());
}

TEST_F(SingleProductTest, AddingShowsTheNoticeAndBackFallsBackToTheShell) {
  Product shown = product(3, 1);
  shown.producto = "B";
  shown.descripcion = "Producto B";
  SingleProductController detail(shown, [] { return new QWidget; });
  EXPECT_EQ(SingleProductController::tagFor(shown), "single_product_controller_B");
  EXPECT_TRUE(runTask(detail.addToOrder(shown)));
  ASSERT_EQ(orders::OrderController::registered().lines().size(), 1u);
  EXPECT_EQ(notices->shown.back().title, "Orden");
  EXPECT_EQ(notices->shown.back().message, "'Producto B' agregado.");
  EXPECT_EQ(notices->shown.back().durationMs, 1500);

  // Without an order to add to, nothing is said to be added.
  platform::ServiceLocator::instance().remove<orders::OrderController>({}, true);
  // The notice of the successful add has to go first, or the check for silence would find it.
  notices->shown.clear();
  EXPECT_FALSE(runTask(detail.addToOrder(shown)));
  EXPECT_TRUE(notices->shown.empty());

  // With two pages on the stack the first back step pops the detail, which leaves the single page
  // that the second back step needs.
  auto products = navigator->push(new QWidget, "products");
  auto details = navigator->push(new QWidget, "detail");
  detail.handleBack();
  EXPECT_EQ(navigator->history.back(), "pop");

  auto shell = std::make_shared<orders::FullAppController>();
  // The shell is registered before the back step so that its tab can be read afterwards from this
  // same object.
  platform::ServiceLocator::instance().put<orders::FullAppController>(shell, {.tag = orders::FullAppController::kTag});
  detail.handleBack();  // one page left: a new shell on the products tab
  EXPECT_EQ(navigator->history.back(), "replaceAll:/shopping-manager-full-app");
  EXPECT_EQ(shell->tabIndex(), orders::FullAppController::Products);
}

// One more unit that takes its line into a quantity range whose discount,
// with the line's manual discount, passes 100 %: nothing is added, and the
// seller is told why.
TEST_F(SingleProductTest, AddingAUnitPastAHundredPercentIsRefusedInWords) {
  // The range covers 2 to 9 units at 60 %, so the first unit is still outside it.
  addRange("B", 2, 9, 12.5, 60);
  Product shown = product(3, 1);
  shown.producto = "B";
  shown.descripcion = "Producto B";
  SingleProductController detail(shown, [] { return new QWidget; });
  ASSERT_TRUE(runTask(detail.addToOrder(shown)));
  // The line is held across the refused add, so the quantity checked afterwards is that of the
  // same line.
  const auto line = orders::OrderController::registered().lines().at(0);
  // At one unit the 50 % stands alone and is accepted. A second unit would bring in the range's 60
  // %, and 50 + 60 = 110 passes the limit.
  line->setDescuentoManual(50);

  EXPECT_FALSE(runTask(detail.addToOrder(shown)));
  EXPECT_EQ(line->cantidad, 1);
  EXPECT_EQ(notices->shown.back().message,
            "❌ No se agregó 'Producto B'. El descuento total de la línea no puede pasar de 100%.");
}

}  // namespace
}  // namespace orderstest
