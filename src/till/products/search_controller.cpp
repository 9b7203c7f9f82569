/*
 * Keeps the cards, classes and filters of the search tab by running reads as jobs on one
 * LatestSearch and storing their results after the wait. onInit asks for the first page; a filter
 * change goes through applyFilters, which sets _filtered for good, so a first page that arrives
 * later no longer replaces the cards. A synchronisation cycle that stored catalogue rows repeats
 * whichever of the two reads is in use. The jobs call static functions with copies of the session
 * values and filters, so they use no member of the controller. New cards raise _productsVersion
 * before `changed` is emitted.
 */
#include "till/products/search_controller.h"

#include "backend/sync/sync_events.h"
#include "db/app_database.h"
#include "db/latest_search.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "pos/sale_session.h"
#include "till/products/category.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

#include <qcorofuture.h>

#include <exception>

namespace till {

namespace {

constexpr int kFadeMs = 2000;

void logFailure(const char* operation, const std::exception& e) {
  // Both texts go in with one arg call, so a "%1" inside the error text is not taken for a
  // placeholder.
  platform::logLine(QStringLiteral("SearchController.%1 error: %2").arg(QLatin1String(operation), QString::fromUtf8(e.what())));
}

// The stock value the search builds in memory from a read quantity.
db::StockData stockOf(const db::Producto& producto, const QString& warehouse, double existencia) {
  db::StockData s;
  s.empresaId = producto.empresaId;
  s.producto = producto.producto;
  s.bodega = warehouse;
  s.existencia = existencia;
  // The time of the read, not of the stock row: the callers have only the quantity at hand.
  s.updatedAt = QDateTime::currentDateTime();
  return s;
}

}  // namespace

SearchController::SearchController(db::AppDatabase& database, QObject* parent)
    : QObject(parent), _db(database), _reads(std::make_unique<db::LatestSearch>(database)) {}

SearchController::~SearchController() = default;

void SearchController::onInit() {
  _fade = new QVariantAnimation(this);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  _fade->setDuration(kFadeMs);
  _fade->setEasingCurve(QEasingCurve::InCubic);
  // UniqueConnection keeps a second onInit from connecting the slot twice, which would double the
  // reads after each cycle.
  connect(&backend::SyncEvents::instance(), &backend::SyncEvents::cycleEnded, this, &SearchController::onCycleEnded,
          Qt::UniqueConnection);
  fetchData();
  // The task of fetchData is not awaited, so the fade runs by its own clock and does not wait for
  // the first page.
  _fade->start();
}

void SearchController::onCycleEnded(const QString& company, bool, bool catalogueStored) {
  // Both codes are trimmed, so blanks around one of them do not hide a match. A cycle that stored
  // only customers changes nothing here.
  if (!catalogueStored || company.trimmed() != pos::SaleSession::empresa().trimmed()) return;
  // One change of the tab: the classes come with the cards, in one job.
  if (!_filtered) {
    fetchData();
    return;
  }
  // Must be set before applyFilters, which looks at the flag when it starts to decide whether its
  // job also reads the classes.
  _classesStale = true;
  applyFilters();
}

double SearchController::fadeValue() const {
  // Fully opaque before onInit and once the animation has ended, so cards that come later are not
  // faded. The curve is cubic: halfway, at 1000 ms, the value is 0.5 * 0.5 * 0.5 = 0.125.
  if (!_fade || _fade->state() != QAbstractAnimation::Running) return 1.0;
  return _fade->currentValue().toDouble();
}

void SearchController::setProducts(std::optional<std::vector<pos::Product>> products) {
  // _filtered and _isLoading stay as they are, so a first page still on its way can replace these
  // cards while no filtered search has been run.
  _products = std::move(products);
  ++_productsVersion;
  emit changed();
}

SearchController::SearchTill SearchController::_resolveTill(db::AppDatabase& database, const QString& empresa,
                                                            const QString& login) {
  // The user and till rows are looked up anew for each job, so a changed till, price list or
  // warehouse counts from the next read on.
  SearchTill t;
  t.empresa = empresa;
  const db::UsuariosTable& usuarios = database.usuarios();
  const auto user =
      database.select(usuarios).where(usuarios.empresaId.eq(empresa) && usuarios.login.eq(login)).getFirstOrNull();
  const QString caja = user ? user->caja : QString();
  const db::CajasTable& cajas = database.cajas();
  const auto till = database.select(cajas).where(cajas.empresaId.eq(empresa) && cajas.caja.eq(caja)).getFirstOrNull();
  t.priceList = db::SessionTill::priceListOf(till);
  t.warehouse = db::SessionTill::warehouseOf(till);
  return t;
}

QCoro::Task<void> SearchController::fetchData() {
  // The controller can be destroyed while the read is on its way; this pointer then turns null,
  // and it is tested before any member is used.
  QPointer<SearchController> self(this);
  const QString empresa = pos::SaleSession::empresa();
  const QString login = pos::SaleSession::login();
  // The session values are copied into the job, which runs on the worker and must not read the
  // session itself.
  auto pending = _reads->run([empresa, login](db::AppDatabase& database) {
    return _readFirstPage(database, empresa, login);
  });
  std::optional<FirstPage> page;
  try {
    auto read = co_await pending;
    page = std::move(read);
  } catch (const std::exception& e) {
    logFailure("fetchData", e);
  }
  // After a failed read `page` is empty: the old classes and cards stay, the loading flag stays
  // set and `changed` is not emitted.
  if (!self || !page) co_return;
  // The classes are taken even when a filtered search already owns the cards, since that search
  // may not have read them.
  _categories = std::move(page->categories);
  // The worker reads in order: a search typed meanwhile comes after this
  // page, and shows its own cards.
  if (!_filtered) {
    _products = std::move(page->products);
    ++_productsVersion;
  }
  _isLoading = false;
  emit changed();
}

SearchController::FirstPage SearchController::_readFirstPage(db::AppDatabase& database, const QString& empresa,
                                                             const QString& login) {
  const SearchTill till = _resolveTill(database, empresa, login);
  FirstPage page;
  page.categories = _readClasses(database, till.empresa);

  const db::ProductosTable& productos = database.productos();
  // The limit applies before the price test below: if 3 of the 20 newest products have no positive
  // price, the page has 17 cards.
  const auto rows = database.select(productos)
                        .where(productos.empresaId.eq(till.empresa))
                        .orderBy({productos.updatedAt.desc()})
                        .limit(SearchQuery::kLimit)
                        .get();
  const db::PreciosTable& precios = database.precios();
  for (const db::Producto& producto : rows) {
    const auto price = database.select(precios)
                           .where(precios.empresaId.eq(till.empresa) && precios.producto.eq(producto.producto) &&
                                  precios.codigo.eq(till.priceList) && precios.precio.gt(0.0))
                           .getFirstOrNull();
    if (!price) continue;
    const auto stockRow = database.rawSelectSingleOrNull(
        QStringLiteral("SELECT existencia FROM stock WHERE empresa_id = ? AND producto = ? AND bodega = ?"),
        {db::SqlValue(till.empresa), db::SqlValue(producto.producto), db::SqlValue(till.warehouse)},
        {&database.stock()});
    // Stays empty without a stock row or with a null quantity, whereas the filtered search gives
    // such a product a stock of 0.
    std::optional<db::StockData> stock;
    if (stockRow) {
      if (auto existencia = stockRow->readNullable<double>(QStringLiteral("existencia"))) {
        stock = stockOf(producto, till.warehouse, *existencia);
      }
    }
    page.products.push_back(pos::Product::fromRows(
        producto, price, stock, pos::Product::getImageBlob(database, till.empresa, producto.archivoImagen)));
  }
  return page;
}

QStringList SearchController::_readClasses(db::AppDatabase& database, const QString& empresa) {
  return QStringList{QString::fromLatin1(SearchQuery::kAllClasses)} + Category::clases(database, empresa);
}

QCoro::Task<void> SearchController::applyFilters() {
  // Both flags are set before the first wait, so they already hold when the caller gets control
  // back, and a first page still being read leaves the cards alone.
  _searching = true;
  _filtered = true;
  const QString empresa = pos::SaleSession::empresa();
  const QString login = pos::SaleSession::login();
  // A newer search that supersedes this one reads the classes in its place.
  const bool withClasses = _classesStale;
  // The filters are copied as they stand now; later typing changes _filters without touching a job
  // that is already running.
  auto searching = _reads->newest(this, [filters = _filters, empresa, login, withClasses](db::AppDatabase& database) {
    Found found;
    found.till = _resolveTill(database, empresa, login);
    if (withClasses) found.categories = _readClasses(database, found.till.empresa);
    found.products = search(database, filters, found.till.empresa, found.till.priceList, found.till.warehouse);
    return found;
  });
  std::optional<Found> found;
  try {
    auto result = co_await std::move(searching);
    found = std::move(result);
  } catch (const std::exception& e) {
    _searching = false;
    logFailure("applyFilters", e);
    co_return;
  }
  // Only the newest search is shown; an older one (dropped, interrupted or
  // just slower) changes nothing.
  if (!found) co_return;
  _searching = false;
  platform::logLine(QStringLiteral("bodega: ") + found->till.warehouse + QStringLiteral(", precioLista: ") +
                    found->till.priceList);
  // The stale flag falls only when classes have really arrived. After a failed or superseded
  // search it stays set, and the next search reads them.
  if (found->categories) {
    _categories = std::move(*found->categories);
    _classesStale = false;
  }
  _products = std::move(found->products);
  ++_productsVersion;
  emit changed();
}

std::vector<pos::Product> SearchController::_readProducts(db::AppDatabase& database, const QString& sql,
                                                          const std::vector<db::SqlValue>& args,
                                                          const QString& empresa, const QString& warehouse) {
  const auto rows = database.rawSelect(sql, args, {&database.productos(), &database.precios(), &database.stock()});
  std::vector<pos::Product> products;
  products.reserve(rows.size());
  for (const db::ResultRow& row : rows) {
    // A row that cannot be read is left out (and logged), not the whole result.
    const std::optional<db::Producto> producto = database.productos().mapOrSkip(row);
    // The price is mapped only if the product could be read; a row lacking either one is skipped
    // by the next test.
    const std::optional<db::Precio> precio = producto ? database.precios().mapOrSkip(row) : std::nullopt;
    if (!precio || !(precio->precio > 0)) continue;
    // A null quantity counts as 0, so the product still appears, with a stock value of 0.
    const double existencia = row.readNullable<double>(QStringLiteral("cantidad_stock")).value_or(0.0);
    products.push_back(pos::Product::fromRows(*producto, *precio, stockOf(*producto, warehouse, existencia),
                                              pos::Product::getImageBlob(database, empresa, producto->archivoImagen)));
  }
  return products;
}

std::vector<pos::Product> SearchController::search(db::AppDatabase& database, const SearchFilters& filters,
                                                   const QString& empresa, const QString& priceList,
                                                   const QString& warehouse) {
  // The text filter needs the database, the statement does not, so the filter is made first and
  // handed to build.
  const db::ProductTextFilter text =
      db::ProductTextSearch::filter(database, filters.searchText, db::SearchWildcards::Literal);
  const SearchQuery query = SearchQuery::build(filters, empresa, priceList, warehouse, text);
  return _readProducts(database, query.sql, query.args, empresa, warehouse);
}

std::vector<pos::Product> SearchController::searchPlain(db::AppDatabase& database, const SearchFilters& filters,
                                                        const QString& empresa, const QString& priceList,
                                                        const QString& warehouse) {
  // No text filter is passed here; that argument is the only difference from search, which makes
  // the two results comparable.
  const SearchQuery query = SearchQuery::build(filters, empresa, priceList, warehouse);
  return _readProducts(database, query.sql, query.args, empresa, warehouse);
}

void SearchController::onSearchChanged(const QString& text) {
  _filters.searchText = text;
  // The returned task is dropped on purpose: a QCoro task starts at the call and runs on without
  // being awaited, here and in the other filter methods.
  applyFilters();
}

void SearchController::addChoice(const QString& clase) {
  // Added without a look for duplicates; removeChoice takes out one entry per call, so a class
  // added twice needs two removals.
  _filters.selectedChoices.append(clase);
  applyFilters();
}

void SearchController::removeChoice(const QString& clase) {
  _filters.selectedChoices.removeOne(clase);
  applyFilters();
}

void SearchController::clearChoices() {
  _filters.selectedChoices.clear();
  applyFilters();
}

void SearchController::onChangePriceRange(double from, double to) {
  // Both bounds are set before the search starts, so moving the range costs one search and none
  // sees a half-changed range.
  _filters.priceFrom = from;
  _filters.priceTo = to;
  applyFilters();
}

void SearchController::openEndDrawer() {
  // Returning early when nothing changes keeps `changed` to real openings; closeEndDrawer does the
  // same for closings.
  if (_drawerOpen) return;
  _drawerOpen = true;
  emit changed();
}

void SearchController::closeEndDrawer() {
  if (!_drawerOpen) return;
  _drawerOpen = false;
  emit changed();
}

void SearchController::goToProductScreen(const pos::Product& product) {
  // Does nothing until the screen has set an opener; an empty std::function would throw when
  // called.
  if (_opener) _opener(product);
}

}  // namespace till
