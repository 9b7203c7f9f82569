// The product search: its statement, its first page and its filters.
#include "products_fixture.h"

#include "till/products/search_controller.h"
#include "till/products/search_query.h"

#include "backend/sync/sync_events.h"
#include "db/latest_search.h"
#include "db/product_text_search.h"
#include "support/worker_hold.h"

#include <gtest/gtest.h>

namespace {

using producttest::Item;
using till::SearchController;
using till::SearchFilters;
using till::SearchQuery;

// Checks the product search from the statement outwards: the SQL and arguments built from the
// filters, then the rows the static searches return, then what the controller shows as filters
// change, keystrokes overtake each other, synchronisation cycles end or a read fails. The
// controller reads on a worker, so the tests look at results through shown(), which waits for the
// last search, and use settle() to prove that nothing more is coming. Rows must be stored before
// the first call of controller() if the first page is to contain them. The function below turns
// bound arguments into text so that a case can list them as strings.
QStringList textArgs(const SearchQuery& q) {
  QStringList out;
  for (const auto& a : q.args) out << (a.isText() ? a.text() : QString::number(a.real()));
  return out;
}

// The arguments come in a fixed order: warehouse, company and price list, then the text six times
// or the chosen classes, then the two price bounds. "All" among the classes drops the class
// condition altogether.
TEST(SearchQueryTest, ConditionsAndArgumentsFollowTheFilters) {
  struct Case {
    const char* name;
    SearchFilters filters;
    QStringList args;
    bool hasText;
    const char* classCondition;  // nullptr: none
  };
  // In the wildcard case each percent sign, underscore and backslash gets a backslash in front,
  // and the whole is put between percent signs, so the typed characters match only themselves.
  const Case cases[] = {
      {"defaults", {}, {"B2", "001", "L2", "0", "800"}, false, nullptr},
      {"blank text", {.searchText = "   "}, {"B2", "001", "L2", "0", "800"}, false, nullptr},
      {"text trimmed and lower-cased", {.searchText = " Leche "},
       {"B2", "001", "L2", "%leche%", "%leche%", "%leche%", "%leche%", "%leche%", "%leche%", "0", "800"}, true, nullptr},
      {"wildcards match themselves", {.searchText = "50%_a\\b"},
       {"B2", "001", "L2", "%50\\%\\_a\\\\b%", "%50\\%\\_a\\\\b%", "%50\\%\\_a\\\\b%", "%50\\%\\_a\\\\b%",
        "%50\\%\\_a\\\\b%", "%50\\%\\_a\\\\b%", "0", "800"},
       true, nullptr},
      {"one class", {.selectedChoices = {"X"}, .priceFrom = 5, .priceTo = 5}, {"B2", "001", "L2", "X", "5", "5"}, false,
       "productos.clase IN (?)"},
      {"two classes", {.selectedChoices = {"X", "Y"}}, {"B2", "001", "L2", "X", "Y", "0", "800"}, false,
       "productos.clase IN (?,?)"},
      {"All with others", {.selectedChoices = {"X", "All"}}, {"B2", "001", "L2", "0", "800"}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchQuery q = SearchQuery::build(c.filters, "001", "L2", "B2");
    EXPECT_EQ(textArgs(q), c.args);
    // One placeholder per argument; a mismatch would shift each later value into the wrong
    // condition.
    EXPECT_EQ(q.sql.count(QLatin1Char('?')), int(q.args.size()));
    EXPECT_EQ(q.sql.contains(QLatin1String("LIKE ? ESCAPE")), c.hasText);
    EXPECT_EQ(q.sql.contains(QLatin1String("productos.clase IN")), c.classCondition != nullptr);
    if (c.classCondition) {
      EXPECT_TRUE(q.sql.contains(QLatin1String(c.classCondition)));
    }
    // A piece of the typed "Leche" must not turn up in the SQL, since user text is passed as an
    // argument.
    EXPECT_FALSE(q.sql.contains(QLatin1String("eche")));
    // The product code breaks ties between equal descriptions, which keeps the order, and the cut
    // at 20 rows, the same from run to run.
    EXPECT_TRUE(q.sql.endsWith(QLatin1String("ORDER BY productos.descripcion DESC, productos.producto DESC\nLIMIT 20")));
  }
}

class SearchControllerTest : public producttest::ProductsTest {
 protected:
  // The controller once its first page is in.
  SearchController& controller() {
    // Built on the first call and not in SetUp(), so each test can store its user, till and
    // products first.
    if (!_controller) {
      _controller = std::make_shared<SearchController>(database());
      platform::ServiceLocator::instance().put<SearchController>(_controller, {.tag = SearchController::kTag});
      EXPECT_TRUE(testsupport::waitUntil([&] { return !_controller->isLoading(); }));
    }
    return *_controller;
  }
  // The cards once the last search is in.
  QStringList shown() {
    // controller() has already waited for the first page, so this covers the searches started
    // after it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !controller().isSearching(); }));
    return codes(*controller().products());
  }
  // Returns once the reads given to the controller's worker before it are
  // answered (the worker answers in order).
  void settle() {
    // The reads are passed as a parameter because a coroutine keeps its parameters in its own
    // frame, while captures stay in the lambda object. The answer itself is not used.
    testsupport::runTask([](db::LatestSearch& reads) -> QCoro::Task<void> {
      co_await reads.run([](db::AppDatabase&) { return true; });
    }(controller().searches()));
  }
  // The classes of the drawer, those after "All" sorted (they come in the database's order).
  QStringList classes() {
    // The first entry is left where it is, so a list that did not start with "All" would still
    // fail the comparison.
    QStringList rest = controller().categories().mid(1);
    rest.sort();
    return controller().categories().mid(0, 1) + rest;
  }
  // What each change of the controller showed.
  std::vector<QStringList> seen;
  void record() {
    // Calling controller() waits for the first page, so its arrival is not recorded, only the
    // changes after it.
    QObject::connect(&controller(), &SearchController::changed, [this] { seen.push_back(codes(*controller().products())); });
  }

 private:
  std::shared_ptr<SearchController> _controller;
};

// There are 25 products. The newest 20 are the five named ones and Z0 to Z14; NOPRICE is among
// them and falls out for want of a price, which leaves 19 and is not made up with Z15.
TEST_F(SearchControllerTest, FirstPageIsTheNewestPricedProductsWhateverTheirState) {
  user();
  till();
  item({.code = "OLD", .clase = "X", .age = 30});
  item({.code = "NEW", .clase = "Y", .age = 0});
  item({.code = "MID", .clase = "X", .age = 10, .estado = "I"});
  item({.code = "NOPRICE", .precio = std::nullopt, .age = 1});
  item({.code = "NOSTOCK", .stock = std::nullopt, .age = 20});
  for (int i = 0; i < 20; ++i) {  // older than the 20 newest
    // A named variable, because Item keeps just the pointer and the text must live until item()
    // has stored it.
    const QByteArray code = "Z" + QByteArray::number(i);
    item({.code = code.constData(), .age = 100 + i});
  }
  controller();
  EXPECT_FALSE(controller().isLoading());
  EXPECT_EQ(shown().mid(0, 4), (QStringList{"NEW", "MID", "NOSTOCK", "OLD"}));
  EXPECT_EQ(shown().size(), 19);  // 20 newest, one without a price
  EXPECT_EQ(controller().categories().first(), QStringLiteral("All"));
  EXPECT_EQ(controller().categories().size(), 4);  // All, X, Y, C
  // Index 2 is NOSTOCK: a product without a stock row is still listed, with a quantity of 0.
  const auto& noStock = (*controller().products())[2];
  EXPECT_DOUBLE_EQ(noStock.existencia(), 0.0);
}

TEST_F(SearchControllerTest, UserRowOfAnotherCompanyLeavesTheDefaultTill) {
  // The user's row belongs to company "999" and the login to "001", so till "002" is not used. The
  // search falls back to list "01" and warehouse "01", where A is priced and B is not.
  user("002", "999");
  till();
  item({.code = "A"}, "01", "01");
  item({.code = "B"}, "L2", "B2");
  controller();
  EXPECT_EQ(shown(), QStringList{"A"});
}

TEST_F(SearchControllerTest, FiltersNarrowTheGridAndMatchUserTextLiterally) {
  user();
  till();
  item({.code = "P1", .descripcion = "Leche entera", .clase = "LAC", .precio = 3.5, .stock = 30.0, .factor = 12.0});
  item({.code = "P2", .descripcion = "Yogur 50% menos", .clase = "LAC", .precio = 5.0});
  item({.code = "P3", .descripcion = "Pan", .clase = "PAN", .precio = 900.0, .codbarra = "7861234"});
  item({.code = "P4", .descripcion = "Queso_fresco", .clase = "LAC", .precio = 5.0});
  // Priced at 0 and expected in no step, even though the lower bound of the range is 0.
  item({.code = "P5", .descripcion = "Queso añejo", .clase = "LAC", .precio = 0.0});
  auto& c = controller();

  // The steps share one controller and build on each other. The barcode step finds nothing because
  // P3 costs 900 and the range ends at 800; the next step widens the range and P3 appears.
  struct Step {
    const char* name;
    std::function<void()> run;
    QStringList expected;
  };
  // Descending description order: Yogur, Queso_fresco, Pan, Leche.
  const Step steps[] = {
      {"default range leaves out 900", [&] { c.applyFilters(); }, {"P2", "P4", "P1"}},
      {"text is trimmed and case-blind", [&] { c.onSearchChanged(" LECHE "); }, {"P1"}},
      {"percent is literal", [&] { c.onSearchChanged("50%"); }, {"P2"}},
      {"underscore is literal", [&] { c.onSearchChanged("o_f"); }, {"P4"}},
      {"quote cannot end the text", [&] { c.onSearchChanged("' OR 1=1 --"); }, {}},
      {"barcode column", [&] { c.onSearchChanged("78612"); }, {}},
      {"barcode with a wide range", [&] { c.onChangePriceRange(0, 10000); }, {"P3"}},
      {"class chosen", [&] { c.onSearchChanged(""); c.addChoice("PAN"); }, {"P3"}},
      {"All among the classes", [&] { c.addChoice("All"); }, {"P2", "P4", "P3", "P1"}},
      {"class removed", [&] { c.removeChoice("All"); c.removeChoice("PAN"); c.addChoice("LAC"); }, {"P2", "P4", "P1"}},
      {"equal bounds", [&] { c.onChangePriceRange(5, 5); }, {"P2", "P4"}},
      {"count tap empties the classes", [&] { c.clearChoices(); c.onChangePriceRange(0, 800); }, {"P2", "P4", "P1"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.run();
    EXPECT_EQ(shown(), s.expected);
  }
  EXPECT_TRUE(c.selectedChoices().isEmpty());
  EXPECT_TRUE(home.logged("bodega: B2, precioLista: L2"));
  // All five products are still stored after the step with the quote.
  EXPECT_EQ(database().select(database().productos()).get().size(), 5u);

  c.onSearchChanged("leche");
  ASSERT_EQ(shown(), QStringList{"P1"});
  const auto& leche = c.products()->front();
  // 30 in stock with a factor of 12 makes 2 whole units and 6 left over.
  EXPECT_EQ(leche.stockDescripcion(), QStringLiteral("2 Uni y 6 Fr"));
  EXPECT_DOUBLE_EQ(leche.precio(), 3.5);
}

// search() may narrow the rows through the text search table, while searchPlain() does without it.
// Both must give the same rows in the same order for 15 terms and 3 sets of filters, 45
// comparisons in all.
TEST_F(SearchControllerTest, SearchTableGivesThePlainStatementsRows) {
  user();
  till();
  item({.code = "P1", .descripcion = "Café molido", .codbarra = "7861234567890", .marca = "Andino"});
  item({.code = "P2", .descripcion = "CAFÉ INSTANTÁNEO", .marca = "Andino"});
  item({.code = "P3", .descripcion = "Yogur 50% menos", .clase = "LAC"});
  item({.code = "P4", .descripcion = "Yogur 50 gramos", .clase = "LAC", .precio = 900.0});
  item({.code = "P5", .descripcion = "Queso_fresco", .clase = "LAC"});
  item({.code = "P6", .descripcion = "Queso fresco", .clase = "LAC", .stock = std::nullopt});
  item({.code = "P7", .descripcion = "Pan", .precio = 0.0});
  item({.code = "P8", .descripcion = "Pan"});
  item({.code = "P9", .descripcion = "Pan"});
  item({.code = "PA", .descripcion = "Pan"}, "01");  // priced in another list
  item({.code = "PB", .descripcion = "Café de otra empresa"}, "L2", "B2", "002");
  const auto key = [](const std::vector<pos::Product>& products) {
    QStringList out;
    // Stock and price are part of the key, so a row joined to the wrong list or warehouse is
    // noticed even when the codes agree.
    for (const auto& p : products) out << p.producto() + QLatin1Char('/') + p.stockDescripcion() + QLatin1Char('/') + QString::number(p.precio());
    return out;
  };
  const char* const terms[] = {"", "café", "CAFÉ", " Café Molido ", "50%", "o_f", "_", "%", "7861234", "p1",
                               "pan", "andino", "xyz", "é", "eso fr"};
  const SearchFilters shapes[] = {{}, {.selectedChoices = {"LAC"}}, {.priceFrom = 0, .priceTo = 10000}};
  for (const char* term : terms) {
    // Taken by value, so the term written into the filters does not stay in the table of shapes.
    for (SearchFilters filters : shapes) {
      filters.searchText = QString::fromUtf8(term);
      SCOPED_TRACE(term);
      EXPECT_EQ(key(SearchController::search(database(), filters, "001", "L2", "B2")),
                key(SearchController::searchPlain(database(), filters, "001", "L2", "B2")));
    }
  }
  // Shows that the table really narrows a term; otherwise the two searches could agree without it
  // being used at all.
  EXPECT_TRUE(db::ProductTextSearch::filter(database(), QStringLiteral("andino"), db::SearchWildcards::Literal).narrowed());
  // P7 costs 0 and PA has its price in another list. P8 and P9 have the same description, so the
  // code decides, highest first.
  EXPECT_EQ(codes(SearchController::search(database(), {.searchText = "pan"}, "001", "L2", "B2")),
            (QStringList{"P9", "P8"}));
}

TEST_F(SearchControllerTest, OnlyTheNewestSearchIsShown) {
  user();
  till();
  item({.code = "P1", .descripcion = "Leche entera"});
  item({.code = "P2", .descripcion = "Lenteja"});
  item({.code = "P3", .descripcion = "Pan"});
  auto& c = controller();
  std::vector<QStringList> seen;
  QObject::connect(&c, &SearchController::changed, [&] { seen.push_back(codes(*c.products())); });
  // Keystrokes faster than the searches: each one supersedes the one before.
  // The worker is held until the last one, so that no search can come back
  // before the next keystroke, however fast it is.
  testsupport::WorkerHold hold(c.searches());
  for (const char* text : {"l", "le", "lec", "lech", "leche"}) c.onSearchChanged(QString::fromLatin1(text));
  // Must come before shown(), which would otherwise wait for a search the held worker cannot run.
  hold.release();
  EXPECT_EQ(shown(), QStringList{"P1"});
  // A single change for five keystrokes: none of the four earlier searches reached the cards.
  EXPECT_EQ(seen, std::vector<QStringList>{QStringList{"P1"}});
}

TEST_F(SearchControllerTest, ACycleThatStoredTheCatalogueShowsItOnTheFirstPage) {
  user();
  till();
  // A first login: the catalogue comes with the synchronisation, after the tab was built.
  ASSERT_EQ(shown(), QStringList{});
  record();
  item({.code = "P1", .clase = "X"});
  item({.code = "P2", .clase = "Y", .age = 1});
  // Another company's cycle, and one of this company that stored no catalogue rows.
  backend::SyncEvents::instance().announceCycleEnded("002", false, true);
  backend::SyncEvents::instance().announceCycleEnded("001", true, false);
  // Any read the two announcements had started would be answered by now, so an empty record means
  // they were ignored and not merely slow.
  settle();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(classes(), QStringList{"All"});

  backend::SyncEvents::instance().announceCycleEnded("001", false, true);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !seen.empty(); }));
  // Newest first, as on the first page: P2 is a minute older. A search would order these equal
  // descriptions by code and put P2 in front.
  EXPECT_EQ(seen, std::vector<QStringList>{(QStringList{"P1", "P2"})});
  EXPECT_EQ(classes(), (QStringList{"All", "X", "Y"}));
}

TEST_F(SearchControllerTest, ACycleThatStoredTheCatalogueRunsTheTypedSearchAgainAndChangesTheTabOnce) {
  user();
  till();
  auto& c = controller();
  c.onSearchChanged("leche");
  ASSERT_EQ(shown(), QStringList{});
  record();
  item({.code = "P1", .descripcion = "Leche entera", .clase = "LAC"});
  item({.code = "P2", .descripcion = "Pan", .clase = "PAN"});
  backend::SyncEvents::instance().announceCycleEnded("001", false, true);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !seen.empty() && !c.isSearching(); }));
  // Gives a second change time to arrive, so the check for exactly one is not made too early.
  settle();
  // The classes and the cards in one change; the first page is never shown over the search.
  EXPECT_EQ(seen, std::vector<QStringList>{QStringList{"P1"}});
  EXPECT_EQ(c.searchText(), QStringLiteral("leche"));
  EXPECT_EQ(classes(), (QStringList{"All", "LAC", "PAN"}));

  // A keystroke that supersedes the cycle's search reads the new classes in its place.
  seen.clear();
  // A product in a new class, so the class list shows whether the classes were read again too.
  item({.code = "P3", .descripcion = "Leche de soya", .clase = "SOY"});
  {
    // With the worker held, the cycle's search is still waiting when the keystroke replaces it.
    // The keystroke must then bring the new class SOY as well as its own card.
    testsupport::WorkerHold hold(c.searches());
    backend::SyncEvents::instance().announceCycleEnded("001", false, true);
    c.onSearchChanged("leche d");
  }
  EXPECT_EQ(shown(), QStringList{"P3"});
  settle();
  // "leche d" matches P3 alone, and it arrives in one change; the replaced search leaves no trace.
  EXPECT_EQ(seen, std::vector<QStringList>{QStringList{"P3"}});
  EXPECT_EQ(classes(), (QStringList{"All", "LAC", "PAN", "SOY"}));
}

TEST_F(SearchControllerTest, FailedSearchKeepsTheShownCards) {
  item({.code = "A"}, "01", "01");
  auto& c = controller();
  ASSERT_EQ(shown(), QStringList{"A"});
  // Without the price table the next search fails. It is dropped after the first page is in, so
  // there are cards to keep.
  database().rawExecute(QStringLiteral("DROP TABLE precios"));
  c.onSearchChanged("a");
  // shown() returning at all means that the search flag is cleared after a failure too.
  EXPECT_EQ(shown(), QStringList{"A"});
  EXPECT_TRUE(home.logged("SearchController.applyFilters error: "));
}

TEST_F(SearchControllerTest, AProductThatCannotBeReadIsLeftOutNotTheWholeCatalogue) {
  item({.code = "A", .descripcion = "Arroz"}, "01", "01");
  item({.code = "B", .descripcion = "Azucar"}, "01", "01");
  item({.code = "C", .descripcion = "Avena"}, "01", "01");
  // A factor written as text by another program.
  database().rawExecute(QStringLiteral("UPDATE productos SET factor = 'doce' WHERE producto = 'B'"));
  auto& c = controller();
  // The first page leaves out B and keeps the other two.
  EXPECT_EQ(shown().size(), 2);
  EXPECT_FALSE(shown().contains("B"));
  // The letter is in all three descriptions, so B would match; this puts the typed search through
  // the same unreadable row as the first page.
  c.onSearchChanged("a");
  EXPECT_EQ(shown().size(), 2);
  EXPECT_FALSE(shown().contains("B"));
  EXPECT_TRUE(home.logged(QStringLiteral("Row of \"productos\" (empresa_id 001, producto B) cannot be read")));
}

TEST_F(SearchControllerTest, DrawerAndCardHandlers) {
  item({.code = "A"}, "01", "01");
  auto& c = controller();
  QStringList opened;
  // Takes the place of opening a page, so the test needs no navigator and just notes which product
  // was asked for.
  c.setProductOpener([&](const pos::Product& p) { opened << p.producto(); });
  c.openEndDrawer();
  EXPECT_TRUE(c.isDrawerOpen());
  c.closeEndDrawer();
  EXPECT_FALSE(c.isDrawerOpen());
  c.goToProductScreen(c.products()->front());
  EXPECT_EQ(opened, QStringList{"A"});
  // For a width of 1280 this is 1222 halved to 611, then divided by 255, about 2.396.
  EXPECT_NEAR(SearchController::findAspectRatio(1280), (1280 - 58) / 2.0 / 255.0, 1e-12);
}

}  // namespace
