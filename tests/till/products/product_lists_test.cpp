// The till's first page, similar products and categories.
#include "products_fixture.h"

#include "till/products/category.h"
#include "till/products/product_lists.h"
#include "till/products/session_catalog.h"

#include <gtest/gtest.h>

namespace {

using producttest::Item;
using till::ProductLists;

// Checks which products and categories the till reads from its database for the current session.
// Tests seed rows with item(), and add user() and till() when the session's own price list and
// warehouse should apply; without those two rows, list and warehouse "01" are used. The results
// are compared by product code or class, and the last test reads the same data through
// SessionCatalog.
class ProductListsTest : public producttest::ProductsTest {};

TEST_F(ProductListsTest, FirstPageKeepsActivePricedProductsOfTheSessionTill) {
  user();
  till();
  item({.code = "A"});
  item({.code = "B", .stock = std::nullopt});         // no stock row: stock 0
  item({.code = "C", .precio = 0.0});                 // priced 0: left out
  item({.code = "D", .precio = std::nullopt});        // no price in the till's list: left out
  item({.code = "E", .estado = "I"});                 // inactive: left out
  item({.code = "F"}, "01", "01");                    // priced only in list "01": left out
  item({.code = "G"}, "L2", "B2", "999");             // another company: left out
  const auto list = ProductLists::getListFromDatabase(database());
  // The codes are compared in order, which also makes the indexes below safe to use. B stays in
  // although it has no stock row: here a missing stock only reads as 0, while similar products
  // leave such an item out.
  ASSERT_EQ(codes(list), (QStringList{"A", "B"}));
  EXPECT_DOUBLE_EQ(list[0].precio(), 10.0);
  EXPECT_DOUBLE_EQ(list[0].existencia(), 5.0);
  EXPECT_DOUBLE_EQ(list[1].existencia(), 0.0);
}

TEST_F(ProductListsTest, WithoutUserOrTillRowsPriceListAndWarehouseAre01) {
  item({.code = "A", .stock = 3.0}, "01", "01");
  item({.code = "B"}, "L2", "B2");
  const auto list = ProductLists::getListFromDatabase(database());
  ASSERT_EQ(codes(list), QStringList{"A"});
  EXPECT_DOUBLE_EQ(list[0].existencia(), 3.0);
}

TEST_F(ProductListsTest, FirstPageStopsAtTwenty) {
  for (int i = 0; i < 25; ++i) {
    // Kept in a named variable because item() is given a bare pointer into it, which must stay
    // valid during the call.
    const QByteArray code = "P" + QByteArray::number(i);
    item({.code = code.constData()}, "01", "01");
  }
  EXPECT_EQ(ProductLists::getListFromDatabase(database()).size(), 20u);
}

TEST_F(ProductListsTest, SimilarProductsShareTheClassHaveStockAndLeaveOutTheShownOne) {
  user();
  till();
  item({.code = "A", .clase = "X"});
  item({.code = "B", .clase = "X"});
  item({.code = "C", .clase = "X", .stock = 0.0});
  item({.code = "D", .clase = "X", .stock = std::nullopt});
  item({.code = "E", .clase = "Y"});
  item({.code = "F", .clase = "X", .estado = "I"});
  // A is the product being shown, C has stock 0, D has no stock row, E is of class Y and F is
  // inactive, which leaves B.
  EXPECT_EQ(codes(ProductLists::getSimilarProducts(database(), "A", "X")), QStringList{"B"});
}

TEST_F(ProductListsTest, SimilarProductsFailureGivesAnEmptyListAndALogLine) {
  item({.code = "A", .clase = "X"}, "01", "01");
  item({.code = "B", .clase = "X"}, "01", "01");
  // B would be a match for A, so the empty list below comes from the failed query and not from a
  // lack of similar products.
  database().rawExecute(QStringLiteral("DROP TABLE stock"));
  EXPECT_TRUE(ProductLists::getSimilarProducts(database(), "A", "X").empty());
  EXPECT_TRUE(home.logged("Error obteniendo productos similares: "));
}

TEST_F(ProductListsTest, CategoriesAreTheCompanysDistinctClasses) {
  item({.code = "A", .clase = "X"});
  item({.code = "B", .clase = "X"});
  item({.code = "C", .clase = "Y"});
  item({.code = "D", .clase = "Z"}, "L2", "B2", "999");
  QStringList clases;
  for (const auto& c : till::Category::getFromDatabase(database())) clases << c.clase();
  // Sorted so that the check does not depend on the order the classes are read in. X is held by
  // both A and B but must appear once, and Z belongs to another company.
  clases.sort();
  EXPECT_EQ(clases, (QStringList{"X", "Y"}));

  backend::AuthStorage::setUserData(tilltest::Json::object());  // no company: "000"
  EXPECT_TRUE(till::Category::getFromDatabase(database()).empty());
}

TEST_F(ProductListsTest, SessionCatalogKeepsWhatTheDataLoadingStepRead) {
  item({.code = "A", .clase = "X"}, "01", "01");
  item({.code = "B", .clase = "Y"}, "01", "01");
  till::SessionCatalog catalog;
  // Each load gives back the number of rows it read, and runTask finishes it before the catalog's
  // lists are looked at. No cart rows were added, so the cart load gives 0.
  EXPECT_EQ(tilltest::runTask(catalog.loadProducts(database())), 2);
  EXPECT_EQ(tilltest::runTask(catalog.loadCategories(database())), 2);
  EXPECT_EQ(tilltest::runTask(catalog.loadCart(database())), 0);
  EXPECT_EQ(catalog.products().size(), 2u);
  EXPECT_TRUE(catalog.carts().empty());
}

}  // namespace
