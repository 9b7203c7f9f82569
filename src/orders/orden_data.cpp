/*
 * Colours a dashboard row and builds one from a back-end JSON object; fromJson leaves isLocal
 * false, so its rows are coloured by the back end's own status words.
 */
#include "orders/orden_data.h"

#include "orders/status_colors.h"

#include <stdexcept>

namespace orders {
namespace {

QString textEntry(const backend::Json& map, const char* key) {
  const auto it = map.find(key);
  // A missing key and a JSON null both give a null QString, which equals an empty one; only a
  // wrong type throws.
  if (it == map.end() || it->is_null()) return QString();
  if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" no es un texto");
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

QColor OrdenData::statusColor() const {
  if (isLocal) return estado == QLatin1String("ENVIANDO") ? statusColors::orange() : statusColors::blue();
  if (estado == QLatin1String("Procesado")) return statusColors::green();
  if (estado == QLatin1String("Autorizado")) return statusColors::teal();
  return statusColors::orange();
}

OrdenData OrdenData::fromJson(const backend::Json& map) {
  if (!map.is_object()) throw std::runtime_error("la orden no es un mapa");
  OrdenData d;
  d.colnoorden = textEntry(map, "colnoorden");
  d.colclinombre = textEntry(map, "colclinombre");
  d.estado = textEntry(map, "estado");
  d.colfecha = textEntry(map, "colfecha");
  const auto neto = map.find("colneto");
  if (neto != map.end() && !neto->is_null()) {
    // Integers pass as well as floats, so 5 and 5.0 read alike, while "5" in quotes throws.
    if (!neto->is_number()) throw std::runtime_error("\"colneto\" no es un número");
    d.colneto = neto->get<double>();
  }
  return d;
}

}  // namespace orders
