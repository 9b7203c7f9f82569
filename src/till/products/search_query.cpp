#include "till/products/search_query.h"

namespace till {

namespace {

const char* const kTextColumns[] = {"producto", "descripcion", "marca", "codbarra", "codfabrica", "conteo"};

}  // namespace

QString SearchQuery::containsPattern(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar c : text) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

SearchQuery SearchQuery::build(const SearchFilters& filters, const QString& empresa, const QString& priceList,
                               const QString& warehouse) {
  SearchQuery q;
  QStringList conditions;
  q.args.emplace_back(warehouse);

  conditions << QStringLiteral("productos.empresa_id = ?");
  q.args.emplace_back(empresa);
  conditions << QStringLiteral("precios.codigo = ?");
  q.args.emplace_back(priceList);

  const QString text = filters.searchText.toLower().trimmed();
  if (!text.isEmpty()) {
    QStringList alternatives;
    const QString pattern = containsPattern(text);
    for (const char* column : kTextColumns) {
      alternatives << QStringLiteral("LOWER(productos.%1) LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
      q.args.emplace_back(pattern);
    }
    conditions << QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  }

  const QStringList& chosen = filters.selectedChoices;
  if (!chosen.isEmpty() && !chosen.contains(QLatin1String(kAllClasses))) {
    QStringList marks;
    for (const QString& clase : chosen) {
      marks << QStringLiteral("?");
      q.args.emplace_back(clase);
    }
    conditions << QStringLiteral("productos.clase IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
  }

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
              "FROM productos\n"
              "INNER JOIN precios\n"
              "ON productos.empresa_id = precios.empresa_id\n"
              "AND productos.producto = precios.producto\n"
              "WHERE ") +
          conditions.join(QStringLiteral(" AND ")) +
          QStringLiteral("\nORDER BY productos.descripcion DESC\nLIMIT %1").arg(kLimit);
  return q;
}

}  // namespace till
