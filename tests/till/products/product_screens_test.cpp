// The search tab and the product detail driven as a cashier would.
#include "products_fixture.h"

#include "support/worker_hold.h"

#include "backend/sync/sync_events.h"
#include "db/latest_search.h"
#include "db/product_image.h"
#include "platform/navigator.h"
#include "pos/cart_controller.h"
#include "till/full_app.h"
#include "till/products/product_pages.h"
#include "till/products/search_controller.h"
#include "till/products/search_screen.h"
#include "till/products/session_catalog.h"
#include "till/products/single_product_controller.h"
#include "till/products/single_product_screen.h"
#include "ui/picture_view.h"
#include "ui/product_pictures.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

using producttest::Item;

// Runs the search tab and the product detail through their real widgets: typing, clicking,
// pressing and toggling controls found by object name, then checking the cards, the navigator and
// the cart. The base fixture seeds two products, and cards() is the common way to read a screen,
// since it waits for the controller's reads and for the cards before it lists them.
// SearchCardsTest adds a screen that lives for the whole test, a counter of cards put into the
// grid and a record of the threads that decode pictures. Its tests change the database first and
// then call cycle(), which announces the change to the tab.
class ProductScreensTest : public producttest::ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    user();
    till();
    // Both products are stored before a screen exists, so the first load finds them. Their classes
    // differ, which lets one class chip tell them apart.
    item({.code = "P1", .descripcion = "Leche entera", .clase = "LAC"});
    item({.code = "P2", .descripcion = "Pan", .clase = "PAN"});
  }

  // The cards shown once the search tab's reads (on their worker) are in.
  static QStringList cards(const QWidget& screen, const char* prefix = "productCard_") {
    // Other screens, such as the product detail, fail this cast and are read at once, without a
    // wait.
    if (const auto* search = qobject_cast<const till::SearchScreen*>(&screen); search && search->controller()) {
      const till::SearchController* c = search->controller();
      EXPECT_TRUE(testsupport::waitUntil([c] { return !c->isLoading() && !c->isSearching(); }));
      EXPECT_TRUE(testsupport::waitUntil([search] { return !search->isBuilding(); }));
    }
    QStringList out;
    for (auto* b : screen.findChildren<QAbstractButton*>()) {
      // isHidden() looks at the button's own state, so a card inside a window that is not shown
      // still counts. The prefix is cut off: "productCard_P1" gives "P1".
      if (b->objectName().startsWith(QLatin1String(prefix)) && !b->isHidden()) out << b->objectName().mid(int(strlen(prefix)));
    }
    // Sorted by code, so callers compare which cards are there and not the order on screen.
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
  // Without this the text would still apply when PAN is chosen below, and "lech" does not match
  // P2, whose description is "Pan".
  screen.findChild<QLineEdit*>("searchField")->clear();

  auto* drawer = screen.findChild<QWidget*>("searchFilterDrawer");
  EXPECT_FALSE(drawer->isVisible());
  screen.findChild<QAbstractButton*>("searchFilterButton")->click();
  EXPECT_TRUE(drawer->isVisible());
  screen.findChild<QAbstractButton*>("classChip_PAN")->click();
  EXPECT_EQ(cards(screen), QStringList{"P2"});
  // The label counts the chosen classes, here the single PAN.
  EXPECT_EQ(screen.findChild<QAbstractButton*>("searchClearClasses")->text(), QStringLiteral("1 Seleccionadas"));
  expectNamed(screen);
  screen.findChild<QAbstractButton*>("searchDrawerApply")->click();
  EXPECT_FALSE(drawer->isVisible());
  // Applying closes the drawer but keeps the choice, so P2 is still the card to click.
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
    // Chips from an earlier build can still be children of the screen under the same name, so a
    // plain findChild() might return one that is no longer shown.
    for (auto* b : screen.findChildren<QAbstractButton*>("classChip_PAN")) {
      if (b->isVisible()) chip = b;
    }
    // A fatal assertion in here leaves the lambda and not the test; the wait after each toggle()
    // then fails as well.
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
  // The screen's destructor ran at the closing brace, and the controller's registration must have
  // gone with it.
  EXPECT_FALSE(platform::ServiceLocator::instance().isRegistered<till::SearchController>(till::SearchController::kTag));
}

TEST_F(ProductScreensTest, DetailAddsToTheCartAndShowsSimilarProducts) {
  // Shares class LAC with P1, while P2 is in PAN; that makes P3 the one similar card expected,
  // with P1 itself left out.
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
  // The panel does not exist until the toggle is clicked, so the test looks for a null pointer and
  // not for a hidden widget.
  EXPECT_EQ(screen.findChild<QWidget*>("existenciasPanel"), nullptr);
  screen.findChild<QAbstractButton*>("existenciasToggle")->click();
  EXPECT_NE(screen.findChild<QWidget*>("existenciasPanel"), nullptr);
}

TEST_F(ProductScreensTest, PagesAndTheSessionLoaderAreRegistered) {
  till::registerProductPages(*navigator);
  // The page is created without being shown by the navigator, so the test owns it and deletes it.
  std::unique_ptr<QWidget> search(navigator->createPage(till::FullApp::tabRoute(1)));
  EXPECT_NE(qobject_cast<till::SearchScreen*>(search.get()), nullptr);
  auto* loader = platform::ServiceLocator::instance().tryFind<till::SessionDataLoader>();
  // The loader is found under its interface type; the cast checks which class was registered
  // behind it.
  ASSERT_NE(dynamic_cast<till::SessionCatalog*>(loader), nullptr);
}

// The search tab's cards as the catalogue changes under them: built once per
// change, never while the tab is hidden, their pictures decoded off the UI
// thread at their boxes' size.
class SearchCardsTest : public ProductScreensTest {
 protected:
  void SetUp() override {
    ProductScreensTest::SetUp();
    // The cache is emptied and the hook set before the screen is built, so that no picture comes
    // from an earlier test and no decode goes unrecorded.
    ui::ProductPictures::clearCache();
    ui::ProductPictures::setDecodeHook([this] {
      // Decodes run on other threads, so the list is written under the same lock that decoders()
      // takes to read it.
      const std::lock_guard<std::mutex> locked(_lock);
      _decoders.push_back(QThread::currentThread());
    });
    made = std::make_unique<till::SearchScreen>();
    made->resize(1280, 720);
    made->show();
    EXPECT_EQ(cards(screen()), (QStringList{"P1", "P2"}));
    // Installed once the first two cards are in, so the count starts at 0 for the test's own
    // changes. It relies on the results area keeping this same content widget.
    screen().findChild<QScrollArea*>("searchResults")->widget()->installEventFilter(&built);
  }
  void TearDown() override {
    // The screen goes first so that it asks for no more pictures. Decodes still running are then
    // waited for, because the hook uses this fixture; only after that is the hook taken away, and
    // the base fixture ends last.
    made.reset();
    ui::ProductPictures::waitForDecodes();
    ui::ProductPictures::setDecodeHook({});
    ui::ProductPictures::clearCache();
    ProductScreensTest::TearDown();
  }

  // Counts the cards put into the grid.
  struct CardsBuilt : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      // The name is read at the moment the card gets its parent, so a card named after it was put
      // into the grid would not be counted. Returning false lets the event go on.
      if (event->type() == QEvent::ChildAdded &&
          static_cast<QChildEvent*>(event)->child()->objectName().startsWith(QLatin1String("productCard_"))) {
        ++count;
      }
      return false;
    }
  } built;

  // A synchronisation cycle that stored the catalogue, once the tab's
  // controller has its answer (the screen may wait to show it).
  void cycle() {
    // Read before the announcement: the version moving on is what tells the new answer from the
    // old one, and it works for a hidden tab too.
    const quint64 before = screen().controller()->productsVersion();
    backend::SyncEvents::instance().announceCycleEnded("001", false, true);
    ASSERT_TRUE(testsupport::waitUntil([&] {
      return screen().controller()->productsVersion() != before && !screen().controller()->isSearching();
    }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen().isBuilding(); }));
    // Cards that were replaced with deleteLater() are deleted here, so that a later search by name
    // does not find them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void setPicture(const char* code, qint64 number, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    database().upsert(database().archivo(), db::ProductImage::companion("001", number, bytes));
    // The product is pointed at the picture directly in the database, so the screen learns of it
    // at the next cycle().
    database().rawExecute("UPDATE productos SET archivo_imagen = ? WHERE producto = ?",
                          {number, QString::fromLatin1(code)});
  }
  std::vector<QThread*> decoders() {
    const std::lock_guard<std::mutex> locked(_lock);
    // A copy is returned, so the caller can go through it after the lock is released.
    return _decoders;
  }
  ui::PictureView* picture(const char* card) {
    auto* button = screen().findChild<QAbstractButton*>(QStringLiteral("productCard_") + QLatin1String(card));
    // Null when there is no such card, so callers check before use.
    return button ? button->findChild<ui::PictureView*>() : nullptr;
  }

  std::unique_ptr<till::SearchScreen> made;  // after the fixture's database
  till::SearchScreen& screen() { return *made; }

 private:
  std::mutex _lock;
  std::vector<QThread*> _decoders;
};

TEST_F(SearchCardsTest, CardsAreBuiltOncePerChangeAndAHiddenTabBuildsThemWhenItShows) {
  // A typed search, each keystroke superseding the one before.
  {
    // The worker is held while all four letters are typed and let go at the end of the block, so
    // the searches cannot finish between keystrokes.
    testsupport::WorkerHold hold(screen().controller()->searches());
    QTest::keyClicks(screen().findChild<QLineEdit*>("searchField"), "lech");
  }
  EXPECT_EQ(cards(screen()), QStringList{"P1"});
  // One card, P1, for four keystrokes: the searches that were superseded built nothing.
  EXPECT_EQ(built.count, 1);
  // The drawer opened and closed: the same cards.
  screen().findChild<QAbstractButton*>("searchFilterButton")->click();
  screen().findChild<QAbstractButton*>("searchDrawerClose")->click();
  EXPECT_EQ(built.count, 1);
  // A cycle that stored the catalogue: the classes and the typed search read
  // again, the cards built once.
  item({.code = "P3", .descripcion = "Leche light", .clase = "LAC"});
  cycle();
  EXPECT_EQ(cards(screen()), (QStringList{"P1", "P3"}));
  // One from the typed search plus two now, as P1 is built again beside P3.
  EXPECT_EQ(built.count, 3);

  // Another tab in view: a cycle changes nothing on this one until it shows.
  screen().hide();
  item({.code = "P4", .descripcion = "Leche de soya", .clase = "LAC"});
  cycle();
  // cycle() has already seen the controller's new answer, so an unchanged count means the hidden
  // screen held its cards back.
  EXPECT_EQ(built.count, 3);
  screen().show();
  EXPECT_EQ(cards(screen()), (QStringList{"P1", "P3", "P4"}));
  // The three before plus P1, P3 and P4, built once when the tab shows again.
  EXPECT_EQ(built.count, 6);
}

TEST_F(SearchCardsTest, ACardPressedAsNewCardsComeOpensItsProduct) {
  // The pointer turns null if the card is deleted, which is how the test notices a card lost while
  // it is held down.
  QPointer<QAbstractButton> card = screen().findChild<QAbstractButton*>("productCard_P2");
  ASSERT_TRUE(card);
  // Pressed and not released: the new cards arrive in the middle of the click.
  QTest::mousePress(card, Qt::LeftButton);
  item({.code = "P3", .descripcion = "Arroz"});
  cycle();
  QCoreApplication::processEvents();
  ASSERT_TRUE(card) << "the card held down went with the reload";
  QTest::mouseRelease(card, Qt::LeftButton);
  ASSERT_EQ(navigator->depth(), 1);
  auto* detail = qobject_cast<till::SingleProductScreen*>(navigator->currentPage());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->controller().product().producto(), QStringLiteral("P2"));
  // Then the new cards.
  EXPECT_TRUE(testsupport::waitUntil([&] { return cards(screen()).contains("P3"); }));
}

TEST_F(SearchCardsTest, PicturesOfTwelveMegapixelsAreDecodedOffTheUiThreadAtTheirBoxesSize) {
  // 4000 by 3000 is 12 million pixels, far more than a card's box, so a picture kept at full size
  // would fail the size check below.
  QImage photo(4000, 3000, QImage::Format_RGB32);
  photo.fill(Qt::darkGreen);
  setPicture("P1", 7, photo);
  photo.fill(Qt::darkBlue);
  setPicture("P2", 8, photo);
  // The reload after a cycle: the cards come at once, their pictures after.
  cycle();
  QCoreApplication::processEvents();
  for (const char* code : {"P1", "P2"}) {
    ui::PictureView* view = picture(code);
    ASSERT_NE(view, nullptr) << code;
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->hasPicture(); })) << code;
    const qreal ratio = view->devicePixelRatioF();
    // The box is measured in device pixels and rounded up: a width of 101 at a ratio of 1.5 gives
    // 151.5, so 152.
    EXPECT_EQ(view->pictureSize(), QSize(int(std::ceil(view->width() * ratio)), int(std::ceil(view->height() * ratio))))
        << code;
  }
  // One decode for each of the two pictures; a second decode of either would show up here.
  ASSERT_EQ(decoders().size(), 2u);
  for (QThread* thread : decoders()) EXPECT_NE(thread, QCoreApplication::instance()->thread());
}

}  // namespace
