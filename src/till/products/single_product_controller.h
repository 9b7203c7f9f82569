#pragma once

#include "pos/product.h"
#include "till/products/warehouse_stock.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace backend {
class ApiService;
}
namespace db {
class AppDatabase;
}

namespace till {

// The product detail's state: the product, the till's warehouse, the
// stock-by-warehouse panel (asked of the back end once per screen), the cart
// pulse and the similar products.
class SingleProductController : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kTag = "single_product_controller";
  enum class ExistenciasState { NotAsked, Loading, Failed, Loaded };

  SingleProductController(pos::Product product, db::AppDatabase& database,
                          std::shared_ptr<backend::ApiService> api, QObject* parent = nullptr);

  const pos::Product& product() const { return _product; }

  // The warehouse of the session till (none without a till row).
  void loadBodegaActual();
  const std::optional<QString>& bodegaActual() const { return _bodegaActual; }

  // Opens or closes the panel; the first opening asks the back end.
  void toggleExistencias();
  bool showExistencias() const { return _showExistencias; }
  ExistenciasState existenciasState() const { return _existenciasState; }
  // The panel's lines without the till's own warehouse.
  std::vector<WarehouseStockLine> existenciasLines() const;

  // Adds one of the product to the open sale ("Fracción" for a new line)
  // and runs the cart pulse. Whether it was added; a refused or failed add
  // shows no "added" notice.
  bool addToCart();
  bool addedToCart() const { return _addedToCart; }
  // The cart icon's size and padding over one pulse.
  double cartIconSize() const;
  double cartIconPadding() const;

  std::vector<pos::Product> similarProducts();

  // "$10.2500", " / $0.85 fracción" when factor > 1, and the discount "12.5%"
  // when above 0 (empty otherwise).
  static QString priceText(const pos::Product& product);
  static QString fractionPriceText(const pos::Product& product);
  static QString discountText(const pos::Product& product);

 signals:
  void changed();
  // Each frame of the cart pulse.
  void pulseChanged();

 private:
  QCoro::Task<void> _fetchExistencias();

  pos::Product _product;
  db::AppDatabase& _db;
  std::shared_ptr<backend::ApiService> _api;
  std::optional<QString> _bodegaActual;
  bool _showExistencias = false;
  ExistenciasState _existenciasState = ExistenciasState::NotAsked;
  backend::Json _existencias;
  QVariantAnimation* _pulse = nullptr;
  bool _addedToCart = false;
};

}  // namespace till
