/*
 * Builds the FROM and WHERE pieces of a product search. The LIKE condition from plain decides
 * which products match; filter may add a start from the full-text table, which only proposes
 * candidates. Text and wildcard mode must be the same for both, or the candidates could miss rows
 * that the condition accepts.
 */
#include "db/product_text_search.h"

#include "db/database.h"
#include "db/search_schema.h"

#include <QRegularExpression>
#include <QStringList>

namespace db {

namespace {

const char* const kTextColumns[] = {"producto", "descripcion", "marca", "codbarra", "codfabrica", "conteo"};

QString normalized(const QString& text) { return text.toLower().trimmed(); }

QString searchTable() { return QString::fromLatin1(SearchSchema::kSearchTable); }

}  // namespace

QString ProductTextSearch::containsPattern(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar c : text) {
    // The backslash is escaped too, since it is the escape character itself: "5%\a" becomes
    // "%5\%\\a%".
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

ProductTextFilter ProductTextSearch::plain(const QString& text, SearchWildcards wildcards) {
  ProductTextFilter f;
  const QString t = normalized(text);
  if (t.isEmpty()) return f;
  const bool literal = wildcards == SearchWildcards::Literal;
  const QString pattern = literal ? containsPattern(t) : QLatin1Char('%') + t + QLatin1Char('%');
  QStringList alternatives;
  for (const char* column : kTextColumns) {
    alternatives << QStringLiteral("LOWER(productos.%1) LIKE ?").arg(QLatin1String(column)) +
                        (literal ? QStringLiteral(" ESCAPE '\\'") : QString());
    // One argument for each placeholder, so the pattern is repeated per column.
    f.conditionArgs.emplace_back(pattern);
  }
  f.condition = QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  return f;
}

QString ProductTextSearch::trigramQuery(const QString& text, SearchWildcards wildcards) {
  QStringList pieces{text};
  if (wildcards == SearchWildcards::Like) {
    // A wildcard can stand for other characters, so no trigram may span it: "ab%cdef" gives only
    // "cde" and "def".
    pieces = text.split(QRegularExpression(QStringLiteral("[%_]")), Qt::SkipEmptyParts);
  }
  QStringList trigrams;
  for (const QString& piece : pieces) {
    // Code points, not UTF-16 units, so that a character stored as a surrogate pair counts as one.
    const QList<uint> points = piece.toUcs4();
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
      // Leaving a trigram out only widens the candidates; the LIKE condition still rejects the
      // extra rows.
      if (points[i] == 0 || points[i + 1] == 0 || points[i + 2] == 0) continue;
      const QString trigram = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
      QString quoted = trigram;
      // Quoting makes the trigram a plain string in the query syntax, where a quote inside is
      // doubled. Each stands alone because an index with detail=none cannot answer phrases of
      // several tokens.
      quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
      if (!trigrams.contains(quoted)) trigrams << quoted;
    }
  }
  return trigrams.join(QStringLiteral(" AND "));
}

ProductTextFilter ProductTextSearch::filter(Database& database, const QString& text, SearchWildcards wildcards) {
  ProductTextFilter f = plain(text, wildcards);
  const QString query = trigramQuery(normalized(text), wildcards);
  if (query.isEmpty()) return f;
  const QString table = searchTable();
  try {
    // The inner LIMIT stops counting at 2001 rows, enough to tell that there are too many; exactly
    // 2000 still narrows.
    const std::vector<ResultRow> counted = database.rawSelect(
        QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT 1 FROM \"%1\" WHERE \"%1\" MATCH ? LIMIT ?)").arg(table),
        {query, kNarrowLimit + 1});
    if (counted.front().read<qint64>(QStringLiteral("n")) > kNarrowLimit) return f;
  } catch (const DbError&) {
    return f;  // no search table in this file: the plain statement
  }
  // The search table's rows first, then each product by its row id; the
  // statement's other tables and conditions follow.
  f.from = QStringLiteral("(SELECT rowid AS hit FROM \"%1\" WHERE \"%1\" MATCH ?) AS hits CROSS JOIN productos ON "
                          "productos.rowid = hits.hit")
               .arg(table);
  // This placeholder stands in FROM, ahead of those in WHERE, so fromArgs bind before
  // conditionArgs.
  f.fromArgs.emplace_back(query);
  return f;
}

}  // namespace db
