#pragma once

#include "backend/json_text.h"

#include <QString>

#include <optional>
#include <vector>

namespace till {

// One line of the stock-by-warehouse panel of the product detail.
struct WarehouseStockLine {
  QString bodega;       // the warehouse name, "Bodega" when empty
  QString cantidad;     // quantity with two decimals and the unit
  bool sinStock = false;  // the quantity is not above 0

  bool operator==(const WarehouseStockLine&) const = default;
};

// The lines of the back end's stock-by-warehouse answer (a list of maps),
// leaving out the till's own warehouse `bodegaActual` when it is set.
// Entries that are not maps, and quantities that are not numbers, read as
// empty and 0.
std::vector<WarehouseStockLine> warehouseStockLines(const backend::Json& answer,
                                                    const std::optional<QString>& bodegaActual);

}  // namespace till
