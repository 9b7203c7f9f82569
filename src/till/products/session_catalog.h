#pragma once

#include "pos/cart.h"
#include "pos/product.h"
#include "till/products/category.h"
#include "till/session_data_loader.h"

#include <vector>

namespace till {

// What the data-loading step keeps for the session: the first page of
// products, the categories and the lines of the cashier's open sale, each
// replaced on every run.
class SessionCatalog : public SessionDataLoader {
 public:
  QCoro::Task<int> loadProducts(db::AppDatabase& database) override;
  QCoro::Task<int> loadCategories(db::AppDatabase& database) override;
  QCoro::Task<int> loadCart(db::AppDatabase& database) override;

  const std::vector<pos::Product>& products() const { return _products; }
  const std::vector<Category>& categories() const { return _categories; }
  const std::vector<pos::Cart>& carts() const { return _carts; }

 private:
  std::vector<pos::Product> _products;
  std::vector<Category> _categories;
  std::vector<pos::Cart> _carts;
};

}  // namespace till
