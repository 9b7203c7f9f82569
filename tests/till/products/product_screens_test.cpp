// The search tab and the product detail driven as a cashier would.
#include "products_fixture.h"

#include "platform/navigator.h"
#include "pos/cart_controller.h"
#include "till/full_app.h"
#include "till/products/product_pages.h"
#include "till/products/search_controller.h"
#include "till/products/search_screen.h"
#include "till/products/session_catalog.h"
#include "till/products/single_product_controller.h"
#include "till/products/single_product_screen.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using producttest::Item;

class ProductScreensTest : public producttest::ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    user();
    till();
    item({.code = "P1", .descripcion = "Leche entera", .clase = "LAC"});
    item({.code = "P2", .descripcion = "Pan", .clase = "PAN"});
  }

  // The cards shown once the search tab's reads (on their worker) are in.
  static QStringList cards(const QWidget& screen, const char* prefix = "productCard_") {
    if (const auto* search = qobject_cast<const till::SearchScreen*>(&screen); search && search->controller()) {
      const till::SearchController* c = search->controller();
      EXPECT_TRUE(testsupport::waitUntil([c] { return !c->isLoading() && !c->isSearching(); }));
    }
    QStringList out;
    for (auto* b : screen.findChildren<QAbstractButton*>()) {
      if (b->objectName().startsWith(QLatin1String(prefix)) && !b->isHidden()) out << b->objectName().mid(int(strlen(prefix)));
    }
    out.sort();
    return out;
  }

  // Every button and field the cashier can act on has a name for tools.
  static void expectNamed(const QWidget& screen) {
    for (auto* b : screen.findChildren<QAbstractButton*>()) {
      // The field's own icon button is part of the field for assistive tools.
      if (b->isHidden() || qobject_cast<QLineEdit*>(b->parentWidget())) continue;
      EXPECT_FALSE(b->objectName().isEmpty()) << b->text().toStdString();
      EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
    }
    for (auto* f : screen.findChildren<QLineEdit*>()) EXPECT_FALSE(f->accessibleName().isEmpty());
  }
};

TEST_F(ProductScreensTest, SearchTabTypesFiltersAndOpensTheDetail) {
  till::SearchScreen screen;
  screen.resize(1280, 720);
  screen.show();
  EXPECT_EQ(cards(screen), (QStringList{"P1", "P2"}));
  ASSERT_TRUE(platform::ServiceLocator::instance().isRegistered<till::SearchController>(till::SearchController::kTag));
  expectNamed(screen);

  QTest::keyClicks(screen.findChild<QLineEdit*>("searchField"), "lech");
  EXPECT_EQ(cards(screen), QStringList{"P1"});
  screen.findChild<QLineEdit*>("searchField")->clear();

  auto* drawer = screen.findChild<QWidget*>("searchFilterDrawer");
  EXPECT_FALSE(drawer->isVisible());
  screen.findChild<QAbstractButton*>("searchFilterButton")->click();
  EXPECT_TRUE(drawer->isVisible());
  screen.findChild<QAbstractButton*>("classChip_PAN")->click();
  EXPECT_EQ(cards(screen), QStringList{"P2"});
  EXPECT_EQ(screen.findChild<QAbstractButton*>("searchClearClasses")->text(), QStringLiteral("1 Seleccionadas"));
  expectNamed(screen);
  screen.findChild<QAbstractButton*>("searchDrawerApply")->click();
  EXPECT_FALSE(drawer->isVisible());
  EXPECT_EQ(screen.controller()->selectedChoices(), QStringList{"PAN"});

  screen.findChild<QAbstractButton*>("productCard_P2")->click();
  ASSERT_EQ(navigator->depth(), 1);
  auto* detail = qobject_cast<till::SingleProductScreen*>(navigator->currentPage());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->controller().product().producto(), QStringLiteral("P2"));
}

// A class chip toggled through the accessibility interface (the action a
// checkable button offers there) filters as a click does, and toggled again
// lets every class in.
TEST_F(ProductScreensTest, AClassChipToggledThroughAccessibilityFiltersAsAClickDoes) {
  till::SearchScreen screen;
  screen.resize(1280, 720);
  screen.show();
  ASSERT_EQ(cards(screen), (QStringList{"P1", "P2"}));
  screen.findChild<QAbstractButton*>("searchFilterButton")->click();
  const auto toggle = [&] {
    // The drawer is built anew on every change: the chip shown now.
    QAbstractButton* chip = nullptr;
    for (auto* b : screen.findChildren<QAbstractButton*>("classChip_PAN")) {
      if (b->isVisible()) chip = b;
    }
    ASSERT_NE(chip, nullptr);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->actionInterface(), nullptr);
    ASSERT_TRUE(shown->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    shown->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  };
  toggle();
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen.controller()->selectedChoices() == QStringList{"PAN"}; }));
  EXPECT_EQ(cards(screen), QStringList{"P2"});
  EXPECT_EQ(screen.findChild<QAbstractButton*>("searchClearClasses")->text(), QStringLiteral("1 Seleccionadas"));
  toggle();
  ASSERT_TRUE(testsupport::waitUntil([&] { return screen.controller()->selectedChoices().isEmpty(); }));
  EXPECT_EQ(cards(screen), (QStringList{"P1", "P2"}));
}

TEST_F(ProductScreensTest, ClosingTheSearchTabReleasesItsController) {
  {
    till::SearchScreen screen;
    EXPECT_TRUE(platform::ServiceLocator::instance().isRegistered<till::SearchController>(till::SearchController::kTag));
  }
  EXPECT_FALSE(platform::ServiceLocator::instance().isRegistered<till::SearchController>(till::SearchController::kTag));
}

TEST_F(ProductScreensTest, DetailAddsToTheCartAndShowsSimilarProducts) {
  item({.code = "P3", .descripcion = "Leche light", .clase = "LAC"});
  const auto& t = database().productos();
  const auto row = database().select(t).where(t.producto.eq(QStringLiteral("P1"))).getSingle();
  till::SingleProductScreen screen(
      pos::Product::fromRows(row, db::Precio{"001", "P1", "L2", "", 10.0, 0.0, {}}, std::nullopt, std::nullopt));
  screen.resize(1280, 720);
  screen.show();
  expectNamed(screen);
  EXPECT_EQ(cards(screen, "similarCard_"), QStringList{"P3"});
  screen.findChild<QAbstractButton*>("addToCartButton")->click();
  const auto& carts = pos::CartController::instance().carts();
  ASSERT_TRUE(carts && carts->size() == 1);
  EXPECT_EQ(carts->front().product.producto(), QStringLiteral("P1"));
  EXPECT_EQ(screen.findChild<QWidget*>("existenciasPanel"), nullptr);
  screen.findChild<QAbstractButton*>("existenciasToggle")->click();
  EXPECT_NE(screen.findChild<QWidget*>("existenciasPanel"), nullptr);
}

TEST_F(ProductScreensTest, PagesAndTheSessionLoaderAreRegistered) {
  till::registerProductPages(*navigator);
  std::unique_ptr<QWidget> search(navigator->createPage(till::FullApp::tabRoute(1)));
  EXPECT_NE(qobject_cast<till::SearchScreen*>(search.get()), nullptr);
  auto* loader = platform::ServiceLocator::instance().tryFind<till::SessionDataLoader>();
  ASSERT_NE(dynamic_cast<till::SessionCatalog*>(loader), nullptr);
}

}  // namespace
