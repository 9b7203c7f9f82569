// The product detail: price texts, the stock-by-warehouse panel and adding to the cart.
#include "products_fixture.h"

#include "backend/api_service.h"
#include "pos/cart_controller.h"
#include "till/products/single_product_controller.h"
#include "till/products/warehouse_stock.h"

#include <gtest/gtest.h>

namespace {

using producttest::Item;
using till::SingleProductController;
using till::WarehouseStockLine;

// These tests check the product detail at two levels. The free functions and static texts are fed
// hand-made products and JSON and compared as plain values. The controller is then run against the
// fixture's database, a fake backend and the shared cart. Products come from make() when only
// their numbers matter, or from stored() when the row has to exist in the database. Stock requests
// and the cart pulse finish later, so those tests wait for a state to change before they check it.
pos::Product make(double precio, double descto, double factor, double existencia = 5.0) {
  db::Producto row{.empresaId = "001", .producto = "P", .descripcion = "Prod", .clase = "C", .marca = "M",
                   .medida = "UNIDAD", .impuesto = "S", .factor = factor, .estado = "A"};
  return pos::Product::fromRows(row, db::Precio{"001", "P", "01", "", precio, descto, {}},
                                db::StockData{.existencia = existencia}, std::nullopt);
}

TEST(ProductDetailTexts, PriceFractionAndDiscount) {
  struct Case {
    double precio, descto, factor;
    const char* price;
    const char* fraction;
    const char* discount;
  };
  // The price has four decimals, the fraction two and the discount one. 10.25 with factor 12 gives
  // 0.854..., shown as $0.85. Factors 1 and 0 give no fraction text, so a zero factor must not be
  // divided by, and a zero discount gives an empty text.
  const Case cases[] = {
      {10.25, 0.0, 12.0, "$10.2500", " / $0.85 fracción", ""},
      {10.25, 12.5, 1.0, "$10.2500", "", "12.5%"},
      {3.0, 10.0, 0.0, "$3.0000", "", "10.0%"},
  };
  for (const Case& c : cases) {
    const pos::Product p = make(c.precio, c.descto, c.factor);
    EXPECT_EQ(SingleProductController::priceText(p), QString::fromUtf8(c.price));
    EXPECT_EQ(SingleProductController::fractionPriceText(p), QString::fromUtf8(c.fraction));
    EXPECT_EQ(SingleProductController::discountText(p), QString::fromUtf8(c.discount));
  }
}

TEST(ProductWarehouseStock, LinesLeaveOutTheTillsWarehouseAndReadOddValues) {
  // The rows cover padded texts, a numeric code, an empty description, stock sent as text, and an
  // element that is no object at all.
  const tilltest::Json answer = tilltest::Json::parse(R"([
    {"colcodigo": "B1", "coldescripcion": " Norte ", "colexistencia": 12.5, "colmedida": " UNI "},
    {"colcodigo": "B2", "coldescripcion": "Propia", "colexistencia": 3, "colmedida": "UNI"},
    {"colcodigo": 7, "coldescripcion": "", "colexistencia": "abc", "colmedida": ""},
    {"colcodigo": "B4", "coldescripcion": "Sur", "colexistencia": "-1.5", "colmedida": "CJ"},
    "not a map"
  ])");
  // Lines keep the order of the answer. An empty description becomes "Bodega", stock that cannot
  // be read becomes 0.00, and an empty unit leaves no trailing space. The flag is true for the
  // lines at zero or below. The bare string still yields a line, made of the defaults alone.
  const std::vector<WarehouseStockLine> filtered{{"Norte", "12.50 UNI", false},
                                                 {"Bodega", "0.00", true},
                                                 {"Sur", "-1.50 CJ", true},
                                                 {"Bodega", "0.00", true}};
  EXPECT_EQ(till::warehouseStockLines(answer, QStringLiteral("B2")), filtered);
  EXPECT_EQ(till::warehouseStockLines(answer, std::nullopt).size(), 5u);  // no till: every warehouse
  // An empty code filters nothing, just like a missing one.
  EXPECT_EQ(till::warehouseStockLines(answer, QString()).size(), 5u);
  // An answer that is not a list gives no lines.
  EXPECT_TRUE(till::warehouseStockLines(tilltest::Json::object(), std::nullopt).empty());
}

class ProductDetailTest : public producttest::ProductsTest {
 protected:
  // The controller gets the fixture's database and the backend service that the root container
  // provides.
  std::unique_ptr<SingleProductController> detail(const pos::Product& product) {
    auto api = platform::ProviderContainer::root().read(backend::apiServiceProvider);
    return std::make_unique<SingleProductController>(product, database(), api);
  }
  // Writes the item first and reads its row back, so the product matches what the database holds.
  // Passing nullopt as the price builds a product without a price row.
  pos::Product stored(const char* code, std::optional<double> precio = 10.0) {
    item({.code = code, .precio = precio}, "L2", "B2");
    const auto& t = database().productos();
    const auto row = database().select(t).where(t.producto.eq(QString::fromLatin1(code))).getSingle();
    return pos::Product::fromRows(row, precio ? std::optional(db::Precio{"001", row.producto, "L2", "", *precio, 0.0, {}}) : std::nullopt,
                                  std::nullopt, std::nullopt);
  }
};

TEST_F(ProductDetailTest, OtherWarehousesAreAskedOnceAndFilteredByTheTill) {
  user();
  till();
  // The B2 row is the till's own and must vanish. The B9 row has no unit, so its line is "4.00"
  // alone.
  fake.answer("GET", "/Invp08/CargaExistencias",
              tilltest::Reply::json(tilltest::Json::array({{{"colcodigo", "B2"}, {"colexistencia", 1}},
                                                           {{"colcodigo", "B9"}, {"coldescripcion", "Otra"}, {"colexistencia", 4}}})));
  auto c = detail(stored("A"));
  c->loadBodegaActual();
  EXPECT_EQ(c->bodegaActual(), QStringLiteral("B2"));
  c->toggleExistencias();
  EXPECT_TRUE(c->showExistencias());
  // The wait ends on success and on failure alike, which is why the state is asserted separately
  // afterwards.
  testsupport::waitUntil([&] { return c->existenciasState() != SingleProductController::ExistenciasState::Loading; });
  ASSERT_EQ(c->existenciasState(), SingleProductController::ExistenciasState::Loaded);
  EXPECT_EQ(c->existenciasLines(), (std::vector<WarehouseStockLine>{{"Otra", "4.00", false}}));
  // Closing and opening the panel again reuses the loaded lines, so the request count stays at
  // one.
  c->toggleExistencias();
  c->toggleExistencias();
  EXPECT_EQ(fake.requestsTo("/Invp08/CargaExistencias").size(), 1u);
}

// Neither user() nor till() is called, so there is no current warehouse, yet the panel still asks
// the backend and ends in Failed.
TEST_F(ProductDetailTest, FailedStockRequestLeavesThePanelEmpty) {
  fake.answer("GET", "/Invp08/CargaExistencias", tilltest::Reply::empty(500));
  auto c = detail(stored("A"));
  c->loadBodegaActual();
  EXPECT_FALSE(c->bodegaActual().has_value());
  c->toggleExistencias();
  testsupport::waitUntil([&] { return c->existenciasState() != SingleProductController::ExistenciasState::Loading; });
  EXPECT_EQ(c->existenciasState(), SingleProductController::ExistenciasState::Failed);
  EXPECT_TRUE(c->existenciasLines().empty());
}

TEST_F(ProductDetailTest, EachPressAddsOneToTheOpenSale) {
  user();
  till();
  auto c = detail(stored("A"));
  EXPECT_TRUE(c->addToCart());
  EXPECT_TRUE(c->addToCart());
  const auto& carts = pos::CartController::instance().carts();
  // The list is optional, so it must be there and hold one line before front() is read.
  ASSERT_TRUE(carts.has_value());
  ASSERT_EQ(carts->size(), 1u);
  // Two presses raise the quantity of one line to 2 instead of making two lines.
  EXPECT_DOUBLE_EQ(carts->front().quantity, 2.0);
  EXPECT_TRUE(carts->front().isFraccion());
  int added = 0;
  // Each match adds 1, so two presses must give two notices.
  for (const auto& n : notices->shown) added += n.message == QStringLiteral("Producto agregado al carrito");
  EXPECT_EQ(added, 2);
}

TEST_F(ProductDetailTest, RefusedProductShowsNoAddedNotice) {
  auto c = detail(stored("A", std::nullopt));
  EXPECT_FALSE(c->addToCart());
  EXPECT_FALSE(notices->any(QStringLiteral("Producto agregado al carrito")));
}

// The badge flag changes some time after the press, hence the waits. The first press turns it on
// and the second turns it off. What addToCart() returns is ignored, since only the pulse is tested
// here.
TEST_F(ProductDetailTest, CartPulseShowsTheBadgeAfterEveryOtherPress) {
  auto c = detail(stored("A"));
  c->addToCart();
  testsupport::waitUntil([&] { return c->addedToCart(); });
  EXPECT_TRUE(c->addedToCart());
  c->addToCart();
  testsupport::waitUntil([&] { return !c->addedToCart(); });
  EXPECT_FALSE(c->addedToCart());
  EXPECT_DOUBLE_EQ(c->cartIconSize(), 24.0);
}

}  // namespace
