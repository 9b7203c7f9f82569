#pragma once

#include "db/sql_value.h"
#include "orders/product.h"

#include <QString>

#include <optional>
#include <vector>

namespace db {
class AppDatabase;
}

namespace orders {

// What the products flow lists for the chosen customer: the products of the
// company with a price above 0 in the customer's price list that are services
// or have stock in the salesperson's warehouse, by product code.
struct ProductScope {
  QString empresa;
  QString tipoPrecio;
  QString bodega;
};

// One statement of the search with its bound arguments.
struct ProductQuery {
  QString sql;
  std::vector<db::SqlValue> args;
};

// The product search of the order area. Every search of the products list
// goes through `page`, so that a faster engine can take the place of its body.
// Rows come without pictures: a list reads them (`readPicture`) only for the
// rows it shows, on the worker that reads their page.
class ProductSearch {
 public:
  // The rows of a first page, and of each page more.
  static constexpr int kPageSize = 30;

  // `limit` products of the scope from `offset`, narrowed (when `text` is not
  // empty) to those whose code, description, brand, barcode, factory code or
  // count text holds `text` in any letter case.
  static std::vector<Product> page(db::AppDatabase& database, const ProductScope& scope, const QString& text,
                                   int limit, int offset);
  // The statement `page` runs (the search table is asked here which rows it starts from).
  static ProductQuery statement(db::AppDatabase& database, const ProductScope& scope, const QString& text, int limit,
                                int offset);
  // Reads the product's picture into `imagenBlob`, unless it holds one
  // already; a picture that cannot be read is logged and left out. A read
  // interrupted on a worker (its search superseded) is no such failure: it
  // is passed on (db::SqliteError with SQLITE_INTERRUPT).
  static void readPicture(db::AppDatabase& database, Product& product);
  // The first product of the scope (by code) whose code equals `code` or begins with it.
  static std::optional<Product> firstByCode(db::AppDatabase& database, const ProductScope& scope,
                                            const QString& code);
};

}  // namespace orders
