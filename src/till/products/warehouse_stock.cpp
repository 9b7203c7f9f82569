/*
 * Turns the back end's JSON answer into display lines in the order received, falling back to
 * defaults for fields that are absent or of another type. One pass over the list reads the texts
 * through textOf() and the amount through quantityOf().
 */
#include "till/products/warehouse_stock.h"

#include <cmath>

namespace till {

namespace {

// An absent or null field gives the empty text. Numbers become text, so a code sent as 5 still
// matches the warehouse "5".
QString textOf(const backend::Json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  if (it->is_number()) return QString::number(it->get<double>());
  return QString::fromStdString(it->dump());
}

double quantityOf(const backend::Json& entry) {
  const auto it = entry.find("colexistencia");
  if (it == entry.end()) return 0.0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    bool ok = false;
    const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
  }
  return 0.0;
}

}  // namespace

std::vector<WarehouseStockLine> warehouseStockLines(const backend::Json& answer,
                                                    const std::optional<QString>& bodegaActual) {
  std::vector<WarehouseStockLine> lines;
  if (!answer.is_array()) return lines;
  // An empty code must switch the filter off, or it would match and drop each entry that has no
  // code.
  const bool filter = bodegaActual && !bodegaActual->isEmpty();
  for (const backend::Json& item : answer) {
    const backend::Json entry = item.is_object() ? item : backend::Json::object();
    if (filter && textOf(entry, "colcodigo") == *bodegaActual) continue;
    WarehouseStockLine line;
    line.bodega = textOf(entry, "coldescripcion").trimmed();
    if (line.bodega.isEmpty()) line.bodega = QStringLiteral("Bodega");
    const double quantity = quantityOf(entry);
    // The outer trim removes the joining blank when there is no unit: 3 without a unit gives
    // "3.00".
    line.cantidad = (QString::number(quantity, 'f', 2) + QLatin1Char(' ') + textOf(entry, "colmedida").trimmed()).trimmed();
    line.sinStock = !(quantity > 0);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace till
