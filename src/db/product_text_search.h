#pragma once

#include "db/sql_value.h"

#include <QString>

#include <vector>

namespace db {

class Database;

// How the "%" and "_" of a search text read.
enum class SearchWildcards {
  Literal,  // they match themselves (the till's search)
  Like,     // LIKE wildcards, as the order area's search has always read them
};

// What a product search statement puts after FROM and into its WHERE for a
// search text: the text condition over the six searched columns (the
// lower-cased column LIKE "%text%", any of the six), and the rows to read.
struct ProductTextFilter {
  QString from = QStringLiteral("productos");
  std::vector<SqlValue> fromArgs;
  QString condition;  // empty without a text
  std::vector<SqlValue> conditionArgs;

  // True when the statement starts from the rows the search table found.
  bool narrowed() const { return !fromArgs.empty(); }
};

// The product search of the till and of the order area. The text condition
// is always the same; the search table (SearchSchema) only chooses where the
// statement starts: from the few products that can match, or, when many can
// (or the text is too short for trigrams), from `productos` itself, where the
// statement's order is read from an index and the first matches end it. The
// rows, their order and the limit are those of the plain statement.
class ProductTextSearch {
 public:
  // Above this many possible matches the statement reads `productos` in its order.
  static constexpr int kNarrowLimit = 2000;

  // The text condition of `text` (lower-cased and trimmed here) over every product.
  static ProductTextFilter plain(const QString& text, SearchWildcards wildcards);
  // The same condition, started from the search table's rows when they are few.
  static ProductTextFilter filter(Database& database, const QString& text, SearchWildcards wildcards);

  // "%text%" with "\", "%" and "_" escaped by "\".
  static QString containsPattern(const QString& text);
  // The search table's query for the rows that can match `text` (lower-cased
  // and trimmed): every trigram of its literal pieces; empty when no piece has
  // three characters.
  static QString trigramQuery(const QString& text, SearchWildcards wildcards);
};

}  // namespace db
