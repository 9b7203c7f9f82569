/*
 * Reads and writes a company's `parametros` row through the application's database, when the
 * database layer has that table. Opening waits for the shared database and wraps it in a store
 * whose calls then run synchronously. Without the table's header the same opening function fails
 * instead, so callers compile either way.
 */
#include "company_parameters_store.h"

#if __has_include("db/company_parameters.h")
#include "db/company_parameters.h"
#include "db/db_instance.h"

#include <QDateTime>
#endif

#include <stdexcept>

namespace backend {

#if __has_include("db/company_parameters.h")
namespace {

// The rows of `parametros` in the application's database.
class DbCompanyParametersStore : public CompanyParametersStore {
 public:
  explicit DbCompanyParametersStore(std::shared_ptr<db::AppDatabase> database) : _db(std::move(database)) {}

  // The count comes back as one row even when no company matches: n = 0 gives false, n = 1 gives
  // true.
  bool exists(const QString& empresa) override {
    const auto& table = _db->parametros();
    // Counted, not read: a row whose logo column was added later holds NULL there and cannot be read whole.
    const auto row = _db->rawSelectSingle(
        QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\" WHERE empresa = ?").arg(QString::fromUtf8(table.aliasedNameUtf8())),
        {db::SqlValue(empresa)}, {&table});
    return row.read<qint64>(QStringLiteral("n")) > 0;
  }
  void insertDefault(const QString& empresa, const Json& companyData, const QString& desctosybonif,
                     const QByteArray& logo) override {
    // An upsert, so a row already stored under the same key does not make the write fail.
    _db->upsert(_db->parametros(), db::CompanyParameters::defaultRow(empresa, companyData, desctosybonif, logo,
                                                                     QDateTime::currentDateTime()));
  }
  void refreshIdentity(const QString& empresa, const Json& companyData, const QString& desctosybonif) override {
    const auto& table = _db->parametros();
    // An update only: a company without a row gets none here, so insertDefault() has to come
    // first.
    _db->update(table, table.empresa.eq(empresa),
                db::CompanyParameters::identityRefresh(companyData, desctosybonif, QDateTime::currentDateTime()));
  }
  void storeLogo(const QString& empresa, const QByteArray& logo) override {
    const auto& table = _db->parametros();
    db::ParametrosCompanion companion;
    // Only this field of the companion is set, which keeps the other columns out of the update.
    companion.imagenBlob = logo;
    _db->update(table, table.empresa.eq(empresa), companion);
  }

 private:
  std::shared_ptr<db::AppDatabase> _db;
};

}  // namespace

QCoro::Task<std::shared_ptr<CompanyParametersStore>> openCompanyParametersStore(platform::ProviderContainer& container) {
  // A failure to open the database surfaces here and passes to whoever awaits the task.
  std::shared_ptr<db::AppDatabase> database = co_await container.readAsync(db::appDatabaseProvider);
  co_return std::make_shared<DbCompanyParametersStore>(std::move(database));
}
#else
QCoro::Task<std::shared_ptr<CompanyParametersStore>> openCompanyParametersStore(platform::ProviderContainer&) {
  // The parameters table is not part of this build's database layer yet.
  throw std::runtime_error("la base de datos no está disponible");
  // The co_return makes this function a coroutine, so the exception above is kept in the task and
  // reaches the caller at its co_await, not at the call.
  co_return std::shared_ptr<CompanyParametersStore>();
}
#endif

}  // namespace backend
