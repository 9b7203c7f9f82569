#pragma once

#include <QString>

#include <vector>

namespace db {
class AppDatabase;
}

namespace till {

// One distinct product class (`productos.clase`) of the session's company.
class Category {
 public:
  explicit Category(QString clase) : _clase(std::move(clase)) {}

  const QString& clase() const { return _clase; }

  // The company's distinct classes, in the database's order.
  static std::vector<Category> getFromDatabase(db::AppDatabase& database);
  // The same classes as texts.
  static QStringList clases(db::AppDatabase& database, const QString& empresa);

 private:
  QString _clase;
};

}  // namespace till
