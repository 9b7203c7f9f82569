/*
 * Assembles the SQL text and its positional arguments side by side. Conditions collect in a list
 * that is joined with AND, while their values go to args in the same order, so the two must grow
 * together. The FROM part and the text condition come from the caller's filter, or from a plain
 * one made here out of the search text.
 */
#include "till/products/search_query.h"

namespace till {

SearchQuery SearchQuery::build(const SearchFilters& filters, const QString& empresa, const QString& priceList,
                               const QString& warehouse, std::optional<db::ProductTextFilter> text) {
  if (!text) text = db::ProductTextSearch::plain(filters.searchText, db::SearchWildcards::Literal);
  SearchQuery q;
  QStringList conditions;
  // The warehouse goes first because its placeholder sits in the stock subquery of the SELECT
  // list, ahead of FROM and WHERE.
  q.args.emplace_back(warehouse);
  q.args.insert(q.args.end(), text->fromArgs.begin(), text->fromArgs.end());

  conditions << QStringLiteral("productos.empresa_id = ?");
  q.args.emplace_back(empresa);
  conditions << QStringLiteral("precios.codigo = ?");
  q.args.emplace_back(priceList);

  if (!text->condition.isEmpty()) {
    conditions << text->condition;
    q.args.insert(q.args.end(), text->conditionArgs.begin(), text->conditionArgs.end());
  }

  const QStringList& chosen = filters.selectedChoices;
  // An empty choice, or "All" among the chosen, adds no class condition; two classes give "IN
  // (?,?)" and two arguments.
  if (!chosen.isEmpty() && !chosen.contains(QLatin1String(kAllClasses))) {
    QStringList marks;
    for (const QString& clase : chosen) {
      marks << QStringLiteral("?");
      q.args.emplace_back(clase);
    }
    conditions << QStringLiteral("productos.clase IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
  }

  // The first test drops zero prices even when priceFrom is 0.
  conditions << QStringLiteral("(precios.precio > 0 AND precios.precio >= ? AND precios.precio <= ?)");
  q.args.emplace_back(filters.priceFrom);
  q.args.emplace_back(filters.priceTo);

  q.sql = QStringLiteral(
              "SELECT productos.*, precios.precio, precios.descto, precios.codigo,\n"
              "COALESCE((\n"
              "  SELECT existencia FROM stock\n"
              "  WHERE stock.empresa_id = productos.empresa_id\n"
              "  AND stock.producto = productos.producto\n"
              "  AND stock.bodega = ?\n"
              "), 0) AS cantidad_stock\n"
              "FROM ") +
          text->from +
          QStringLiteral(
              "\n"
              "INNER JOIN precios\n"
              "ON productos.empresa_id = precios.empresa_id\n"
              "AND productos.producto = precios.producto\n"
              "WHERE ") +
          conditions.join(QStringLiteral(" AND ")) +
          QStringLiteral("\nORDER BY productos.descripcion DESC, productos.producto DESC\nLIMIT %1").arg(kLimit);
  return q;
}

}  // namespace till
