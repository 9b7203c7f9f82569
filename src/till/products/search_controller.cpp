#include "till/products/search_controller.h"

#include "db/app_database.h"
#include "db/session_till.h"
#include "platform/log.h"
#include "pos/sale_session.h"
#include "till/products/category.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QVariantAnimation>

#include <exception>

namespace till {

namespace {

constexpr int kFadeMs = 2000;

void logFailure(const char* operation, const std::exception& e) {
  platform::logLine(QStringLiteral("SearchController.%1 error: %2").arg(QLatin1String(operation), QString::fromUtf8(e.what())));
}

// The stock value the search builds in memory from a read quantity.
db::StockData stockOf(const db::Producto& producto, const QString& warehouse, double existencia) {
  db::StockData s;
  s.empresaId = producto.empresaId;
  s.producto = producto.producto;
  s.bodega = warehouse;
  s.existencia = existencia;
  s.updatedAt = QDateTime::currentDateTime();
  return s;
}

}  // namespace

SearchController::SearchController(db::AppDatabase& database, QObject* parent) : QObject(parent), _db(database) {}

void SearchController::onInit() {
  _fade = new QVariantAnimation(this);
  _fade->setStartValue(0.0);
  _fade->setEndValue(1.0);
  _fade->setDuration(kFadeMs);
  _fade->setEasingCurve(QEasingCurve::InCubic);
  fetchData();
  _fade->start();
}

double SearchController::fadeValue() const {
  if (!_fade || _fade->state() != QAbstractAnimation::Running) return 1.0;
  return _fade->currentValue().toDouble();
}

void SearchController::setProducts(std::optional<std::vector<pos::Product>> products) {
  _products = std::move(products);
  emit changed();
}

SearchController::SearchTill SearchController::_resolveTill() {
  SearchTill t;
  t.empresa = pos::SaleSession::empresa();
  const QString login = pos::SaleSession::login();
  const db::UsuariosTable& usuarios = _db.usuarios();
  const auto user =
      _db.select(usuarios).where(usuarios.empresaId.eq(t.empresa) && usuarios.login.eq(login)).getFirstOrNull();
  const QString caja = user ? user->caja : QString();
  const db::CajasTable& cajas = _db.cajas();
  const auto till = _db.select(cajas).where(cajas.empresaId.eq(t.empresa) && cajas.caja.eq(caja)).getFirstOrNull();
  t.priceList = db::SessionTill::priceListOf(till);
  t.warehouse = db::SessionTill::warehouseOf(till);
  return t;
}

void SearchController::fetchData() {
  try {
    _readFirstPage();
  } catch (const std::exception& e) {
    logFailure("fetchData", e);
  }
}

void SearchController::_readFirstPage() {
  const SearchTill till = _resolveTill();
  QStringList categories{QString::fromLatin1(SearchQuery::kAllClasses)};
  categories << Category::clases(_db, till.empresa);

  const db::ProductosTable& productos = _db.productos();
  const auto page = _db.select(productos)
                        .where(productos.empresaId.eq(till.empresa))
                        .orderBy({productos.updatedAt.desc()})
                        .limit(SearchQuery::kLimit)
                        .get();
  std::vector<pos::Product> products;
  const db::PreciosTable& precios = _db.precios();
  for (const db::Producto& producto : page) {
    const auto price = _db.select(precios)
                           .where(precios.empresaId.eq(till.empresa) && precios.producto.eq(producto.producto) &&
                                  precios.codigo.eq(till.priceList) && precios.precio.gt(0.0))
                           .getFirstOrNull();
    if (!price) continue;
    const auto stockRow = _db.rawSelectSingleOrNull(
        QStringLiteral("SELECT existencia FROM stock WHERE empresa_id = ? AND producto = ? AND bodega = ?"),
        {db::SqlValue(till.empresa), db::SqlValue(producto.producto), db::SqlValue(till.warehouse)},
        {&_db.stock()});
    std::optional<db::StockData> stock;
    if (stockRow) {
      if (auto existencia = stockRow->readNullable<double>(QStringLiteral("existencia"))) {
        stock = stockOf(producto, till.warehouse, *existencia);
      }
    }
    products.push_back(pos::Product::fromRows(producto, price, stock,
                                              pos::Product::getImageBlob(_db, till.empresa, producto.archivoImagen)));
  }
  _categories = categories;
  _products = std::move(products);
  _isLoading = false;
  emit changed();
}

void SearchController::applyFilters() {
  try {
    _runSearch();
  } catch (const std::exception& e) {
    logFailure("applyFilters", e);
  }
}

void SearchController::_runSearch() {
  const SearchTill till = _resolveTill();
  platform::logLine(QStringLiteral("bodega: ") + till.warehouse + QStringLiteral(", precioLista: ") + till.priceList);
  _products = search(_db, _filters, till.empresa, till.priceList, till.warehouse);
  emit changed();
}

std::vector<pos::Product> SearchController::search(db::AppDatabase& database, const SearchFilters& filters,
                                                   const QString& empresa, const QString& priceList,
                                                   const QString& warehouse) {
  const SearchQuery query = SearchQuery::build(filters, empresa, priceList, warehouse);
  const auto rows = database.rawSelect(query.sql, query.args, {&database.productos(), &database.precios(), &database.stock()});
  std::vector<pos::Product> products;
  products.reserve(rows.size());
  for (const db::ResultRow& row : rows) {
    // A row that cannot be read is left out (and logged), not the whole result.
    const std::optional<db::Producto> producto = database.productos().mapOrSkip(row);
    const std::optional<db::Precio> precio = producto ? database.precios().mapOrSkip(row) : std::nullopt;
    if (!precio || !(precio->precio > 0)) continue;
    const double existencia = row.readNullable<double>(QStringLiteral("cantidad_stock")).value_or(0.0);
    products.push_back(pos::Product::fromRows(*producto, *precio, stockOf(*producto, warehouse, existencia),
                                              pos::Product::getImageBlob(database, empresa, producto->archivoImagen)));
  }
  return products;
}

void SearchController::onSearchChanged(const QString& text) {
  _filters.searchText = text;
  applyFilters();
}

void SearchController::addChoice(const QString& clase) {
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
  _filters.priceFrom = from;
  _filters.priceTo = to;
  applyFilters();
}

void SearchController::openEndDrawer() {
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
  if (_opener) _opener(product);
}

}  // namespace till
