/*
 * Turns the back end's summary answer into groups with running totals, and picks a colour for each
 * state. Malformed parts never stop the reading: an answer of the wrong shape gives no groups, and
 * entries that are not objects are skipped.
 */
#include "orders/order_summary.h"

#include "orders/status_colors.h"

#include <algorithm>
#include <cmath>

namespace orders {
namespace {

QString textOr(const backend::Json& item, const char* key, const char* fallback) {
  const auto it = item.find(key);
  if (it == item.end() || it->is_null()) return QString::fromUtf8(fallback);
  return backend::jsonText(*it);
}

// A number sent as text, such as "12", counts as 0 too; nothing is parsed.
double numberOr0(const backend::Json& item, const char* key) {
  const auto it = item.find(key);
  return (it != item.end() && it->is_number()) ? it->get<double>() : 0.0;
}

}  // namespace

std::vector<ResumenGrupo> groupResumen(const backend::Json& resumen) {
  std::vector<ResumenGrupo> groups;
  if (!resumen.is_object()) return groups;
  const auto registros = resumen.find("registros");
  if (registros == resumen.end() || !registros->is_array()) return groups;
  for (const auto& item : *registros) {
    if (!item.is_object()) continue;
    const QString tag = textOr(item, "tag", "Sin periodo");
    auto group = std::find_if(groups.begin(), groups.end(), [&](const ResumenGrupo& g) { return g.tag == tag; });
    if (group == groups.end()) {
      groups.push_back(ResumenGrupo{.tag = tag});
      // push_back may move the vector's storage and invalidate `group`, so it is taken again.
      group = groups.end() - 1;
    }
    const double count = numberOr0(item, "numordenes");
    // The cast is undefined for an infinite or NaN value, hence the check.
    const ResumenItem entry{.estado = textOr(item, "estado", "Sin estado"),
                            .numordenes = std::isfinite(count) ? static_cast<qint64>(std::trunc(count)) : 0,
                            .valor = numberOr0(item, "valor")};
    // Sums the cut counts, so the total matches the items: 2.7 and 1.6 give 2 + 1 = 3.
    group->numordenes += entry.numordenes;
    group->valor += entry.valor;
    group->items.push_back(entry);
  }
  return groups;
}

QColor resumenEstadoColor(const QString& estado) {
  const QString name = estado.toLower();
  if (name == QLatin1String("autorizadas")) return statusColors::blue();
  if (name == QLatin1String("procesadas")) return statusColors::green();
  if (name == QLatin1String("pendientes")) return statusColors::orange();
  if (name == QLatin1String("anuladas")) return statusColors::red();
  return statusColors::grey();
}

}  // namespace orders
