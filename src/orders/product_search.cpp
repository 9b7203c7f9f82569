#include "orders/product_search.h"

#include "backend/sync/sync_log.h"
#include "db/app_database.h"
#include "db/errors.h"
#include "db/product_text_search.h"
#include "platform/log.h"

#include <QDateTime>
#include <QStringList>

#include <sqlite3.h>

namespace orders {

namespace {

// The listing: the price of the scope's list, the stock of its warehouse.
const char* const kSelect[] = {
    "SELECT productos.*, precios.precio, precios.descto, precios.codigo,",
    "COALESCE((",
    "SELECT existencia FROM stock",
    "WHERE stock.empresa_id = productos.empresa_id",
    "AND stock.producto = productos.producto",
    "AND stock.bodega = ?",
    "), 0) AS cantidad_stock",
};

const char* const kJoin[] = {
    "INNER JOIN precios",
    "ON productos.empresa_id = precios.empresa_id",
    "AND productos.producto = precios.producto",
};

// Services, or goods with stock in the warehouse.
const char* const kSellable[] = {
    "AND (productos.servicio = 'S' OR COALESCE((",
    "SELECT existencia FROM stock",
    "WHERE stock.empresa_id = productos.empresa_id",
    "AND stock.producto = productos.producto",
    "AND stock.bodega = ?",
    "), 0) > 0)",
    "ORDER BY productos.producto ASC",
};

template <size_t N>
QStringList linesOf(const char* const (&lines)[N]) {
  QStringList out;
  for (const char* l : lines) out << QString::fromLatin1(l);
  return out;
}

// The statement over the scope with `extra` conditions (and their arguments)
// before the price condition, then LIMIT and OFFSET.
// The rows read start from `from` (with its arguments): `productos` itself, or
// the few products the search table found for a text.
ProductQuery build(const ProductScope& scope, const QStringList& extra, const std::vector<db::SqlValue>& extraArgs,
                   int limit, int offset, const db::ProductTextFilter& from = {}) {
  ProductQuery query;
  std::vector<db::SqlValue>& args = query.args;
  args.emplace_back(scope.bodega);
  args.insert(args.end(), from.fromArgs.begin(), from.fromArgs.end());
  args.emplace_back(scope.empresa);
  args.emplace_back(scope.tipoPrecio);
  QStringList conditions{QStringLiteral("productos.empresa_id = ?"), QStringLiteral("precios.codigo = ?")};
  conditions << extra;
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  conditions << QStringLiteral("precios.precio > 0");
  args.emplace_back(scope.bodega);
  args.emplace_back(qint64(limit));
  args.emplace_back(qint64(offset));
  QStringList sql = linesOf(kSelect);
  sql << QStringLiteral("FROM ") + from.from;
  sql << linesOf(kJoin);
  sql << QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
  sql << linesOf(kSellable);
  sql << QStringLiteral("LIMIT ? OFFSET ?");
  query.sql = sql.join(QLatin1Char('\n'));
  return query;
}

// A GLOB pattern for the texts that begin with `text`, every character of it
// taken as itself ("*", "?" and "[" each in brackets).
QString globPrefix(const QString& text) {
  QString pattern;
  pattern.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')) {
      pattern += QLatin1Char('[') + c + QLatin1Char(']');
    } else {
      pattern += c;
    }
  }
  return pattern + QLatin1Char('*');
}

// The products of the statement's rows, in their order.
std::vector<Product> productsOf(db::AppDatabase& database, const ProductScope& scope, const ProductQuery& query) {
  std::vector<Product> list;
  const auto rows =
      database.rawSelect(query.sql, query.args, {&database.productos(), &database.precios(), &database.stock()});
  list.reserve(rows.size());
  for (const auto& row : rows) {
    // A row that cannot be read is left out (and logged), not the whole result.
    const std::optional<db::Producto> read = database.productos().mapOrSkip(row);
    const std::optional<db::Precio> price = read ? database.precios().mapOrSkip(row) : std::nullopt;
    if (!price || !(price->precio > 0)) continue;
    const db::Producto& producto = *read;
    const db::Precio& precio = *price;
    const db::StockData stock{.empresaId = producto.empresaId,
                              .producto = producto.producto,
                              .bodega = scope.bodega,
                              .ubicacion = QString(),
                              .existencia = row.readNullable<double>(QStringLiteral("cantidad_stock")).value_or(0.0),
                              .comprometido = 0,
                              .pedidos = 0,
                              .costounit = 0,
                              .costototal = 0,
                              .fechacompra = QString(),
                              .updatedAt = QDateTime::currentDateTime()};
    list.push_back(Product::fromRows(producto, precio, stock, std::nullopt));
  }
  return list;
}

}  // namespace

ProductQuery ProductSearch::statement(db::AppDatabase& database, const ProductScope& scope, const QString& text,
                                      int limit, int offset) {
  // "%" and "_" in the text are LIKE wildcards here, as this search has always read them.
  const db::ProductTextFilter filter = db::ProductTextSearch::filter(database, text, db::SearchWildcards::Like);
  if (filter.condition.isEmpty()) return build(scope, {}, {}, limit, offset);
  return build(scope, {filter.condition}, filter.conditionArgs, limit, offset, filter);
}

std::vector<Product> ProductSearch::page(db::AppDatabase& database, const ProductScope& scope, const QString& text,
                                         int limit, int offset) {
  return productsOf(database, scope, statement(database, scope, text, limit, offset));
}

void ProductSearch::readPicture(db::AppDatabase& database, Product& product) {
  if (product.imagenBlob) return;
  const auto logFailure = [&product] {
    platform::logLine(QStringLiteral("No se pudo leer la imagen de ") + product.producto + QStringLiteral(": ") +
                      backend::failureText(std::current_exception()));
  };
  try {
    product.imagenBlob = Product::getImageBlob(database, product.empresaId, product.archivoImagen);
  } catch (const db::SqliteError& failure) {
    // A page's worker interrupted for a newer search: that page is never shown, and nothing failed.
    if (failure.code() == SQLITE_INTERRUPT) throw;
    logFailure();
  } catch (...) {
    logFailure();
  }
}

std::optional<Product> ProductSearch::firstByCode(db::AppDatabase& database, const ProductScope& scope,
                                                  const QString& code) {
  if (code.isEmpty()) return std::nullopt;
  // A GLOB with a fixed start reads only the codes that begin with it, through
  // the key's index, where comparing the start of every code reads them all.
  std::vector<Product> found =
      productsOf(database, scope, build(scope, {QStringLiteral("productos.producto GLOB ?")}, {globPrefix(code)}, 1, 0));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

}  // namespace orders
