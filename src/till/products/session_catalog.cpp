/*
 * Each load replaces its list and returns the new size. Nothing is awaited, so the read finishes
 * within the call; if it throws, the earlier list stays.
 */
#include "till/products/session_catalog.h"

#include "till/products/product_lists.h"

namespace till {

QCoro::Task<int> SessionCatalog::loadProducts(db::AppDatabase& database) {
  _products = ProductLists::getListFromDatabase(database);
  co_return int(_products.size());
}

QCoro::Task<int> SessionCatalog::loadCategories(db::AppDatabase& database) {
  _categories = Category::getFromDatabase(database);
  co_return int(_categories.size());
}

QCoro::Task<int> SessionCatalog::loadCart(db::AppDatabase& database) {
  _carts = pos::Cart::getFromDatabase(database);
  co_return int(_carts.size());
}

}  // namespace till
