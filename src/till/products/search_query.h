#pragma once

#include "db/sql_value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace till {

// The filters of the product search.
struct SearchFilters {
  QString searchText;
  QStringList selectedChoices;
  double priceFrom = 0.0;
  double priceTo = 800.0;
};

// The one statement of the filtered product search: products of the company
// with their price in one price list and their stock in one warehouse. Every
// value, the search text included, is a bound argument; the "%" and "_" of
// the search text match themselves.
struct SearchQuery {
  static constexpr int kLimit = 20;
  static constexpr const char* kAllClasses = "All";

  QString sql;
  std::vector<db::SqlValue> args;

  static SearchQuery build(const SearchFilters& filters, const QString& empresa, const QString& priceList,
                           const QString& warehouse);

  // "%text%" with the LIKE wildcards and the escape character escaped by "\".
  static QString containsPattern(const QString& text);
};

}  // namespace till
