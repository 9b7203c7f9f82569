#pragma once

#include <QString>

#include <vector>

namespace db {

// The result of a table's integrity check: the failed columns, in
// declaration order, each with its field name and reason.
class IntegrityReport {
 public:
  struct Failure {
    QString field;
    QString reason;
  };

  static inline const QString kRequired = QStringLiteral("This value was required, but isn't present");
  static inline const QString kNotNullable = QStringLiteral(
      "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");

  void add(QString field, QString reason) { _failures.push_back({std::move(field), std::move(reason)}); }
  bool isValid() const { return _failures.empty(); }
  const std::vector<Failure>& failures() const { return _failures; }

  // "Sorry, <record> cannot be used for that because: \n• field: reason\n..."
  QString message(const QString& recordText) const {
    QString m = QStringLiteral("Sorry, ") + recordText + QStringLiteral(" cannot be used for that because: \n");
    for (const auto& f : _failures) m += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.reason + QLatin1Char('\n');
    return m;
  }

 private:
  std::vector<Failure> _failures;
};

}  // namespace db
