#pragma once

#include "db/product_text_search.h"
#include "db/sql_value.h"

#include <QString>
#include <QStringList>

#include <optional>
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
// with their price in one price list and their stock in one warehouse, in
// descending order of description (then of code, so that equal descriptions
// keep one order). Every value, the search text included, is a bound
// argument; the "%" and "_" of the search text match themselves.
struct SearchQuery {
  static constexpr int kLimit = 20;
  static constexpr const char* kAllClasses = "All";

  QString sql;
  std::vector<db::SqlValue> args;

  // `text` is where the statement starts and its text condition; none: the
  // plain statement over every product of the company.
  static SearchQuery build(const SearchFilters& filters, const QString& empresa, const QString& priceList,
                           const QString& warehouse, std::optional<db::ProductTextFilter> text = std::nullopt);
};

}  // namespace till
